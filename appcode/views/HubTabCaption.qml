import QtQuick
import QtQuick.Controls
import Zeltamar

// What a tab shows until its own controls are in place: its glyph and caption, large and calm.
Rectangle {
    id: caption
    property string icon
    property string label
    color: "#111214"

    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: caption.icon
            font.family: IconFont.family
            font.pixelSize: Math.min(caption.height * 0.35, 96)
            color: "#d0d0d0"
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: caption.label
            textFormat: Text.PlainText
            font.pixelSize: Math.min(caption.height * 0.14, 40)
            color: "#a8acb2"
        }
    }
}
