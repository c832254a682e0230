import Zeltamar

PalletButton {
    pallet_colour: "green"
}
