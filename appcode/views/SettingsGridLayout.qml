import QtQuick
import Zeltamar

// The tab's grid: its column count follows the window's width; tiles are square and take their
// places left to right, top to bottom.
Item {
    id: grid
    readonly property int cols: rule.cols
    // The window's width, at construction and at every resize.
    property real window_width: 0
    readonly property real spacing: 5
    readonly property real tile_size: Math.max(0, Math.floor((width - (cols - 1) * spacing) / cols))
    property int count: 10
    implicitHeight: Math.ceil(count / cols) * (tile_size + spacing) - spacing

    function tile_x(index) { return (index % cols) * (tile_size + spacing) }
    function tile_y(index) { return Math.floor(index / cols) * (tile_size + spacing) }

    function recalculate_tiles_size(window, width, height) { rule.recalculate_tiles_size(width) }

    SettingsGridRule { id: rule; objectName: "settings_grid_rule" }
    onWindow_widthChanged: recalculate_tiles_size(null, window_width, 0)
    Component.onCompleted: recalculate_tiles_size(null, window_width, 0)
}
