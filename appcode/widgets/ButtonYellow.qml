import Zeltamar

PalletButton {
    pallet_colour: "yellow"
}
