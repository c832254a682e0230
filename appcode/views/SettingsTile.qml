import QtQuick
import QtQuick.Controls
import Zeltamar

// A square tile of the settings grid: the glyph, and below it the caption while
// "show_labels_on_icons" is on. Disabled, it is greyed and takes no touch.
AbstractButton {
    id: tile
    property string glyph
    property string label
    readonly property bool show_label: {
        const value = MainApp.preferences["show_labels_on_icons"]
        return value === undefined ? true : value
    }
    implicitWidth: 60
    implicitHeight: 60
    opacity: enabled ? 1 : 0.35

    background: Rectangle {
        color: tile.down ? "#3a3f47" : "#23262b"
        radius: 4
        border.width: 1
        border.color: "#3a3f47"
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 6
            spacing: Math.max(2, tile.height * 0.04)
            Label {
                objectName: "tile_icon"
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.glyph
                font.family: "vevadod"
                font.pixelSize: Math.max(30, tile.height * 0.34)
                color: "#ffffff"
            }
            Label {
                objectName: "tile_caption"
                visible: tile.show_label
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.label
                textFormat: Text.PlainText
                // Long captions shrink to the tile rather than being cut.
                font.pixelSize: Math.max(11, Math.min(16, tile.height * 0.13))
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                color: "#CCCCCC"
            }
        }
    }
}
