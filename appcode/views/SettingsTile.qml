import QtQuick
import Zeltamar

// The kit's square settings button at its place in the tab's grid. The grid places each tile
// itself: tiles in a layout inside the tab's Flickable came out zero high.
SettingsButton {
    required property SettingsGridLayout grid
    required property int index
    width: grid.tile_size
    x: grid.tile_x(index)
    y: grid.tile_y(index)
    // Disabled (the footswitch tile where the feature is), it is greyed and takes no touch.
    opacity: enabled ? 1 : 0.35
}
