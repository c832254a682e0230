import QtQuick
import QtQuick.Controls
import Zeltamar

// A button whose whole text is an icon of the icon font; the layout gives the icon, size and colour.
Button {
    id: root
    property color color: "#ffffff"
    padding: 0
    font.family: IconFont.family
    font.pixelSize: 24

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: root.enabled ? root.color : Qt.rgba(root.color.r, root.color.g, root.color.b, 0.4)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 4
        color: root.down ? "#4a4f57" : "#2b2f36"
        border.width: 1
        border.color: "#3a3f47"
    }
}
