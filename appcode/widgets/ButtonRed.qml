import Zeltamar

PalletButton {
    pallet_colour: "red"
}
