import QtQuick
import Zeltamar

// What a captioned icon button draws and where it is pressed: the icon (in the button's colour)
// and, with captions on, the grey caption under it; the button passes presses on as its own signals.
PressButton {
    id: face
    required property SymbolLabelButtonBase button
    required property int font_size
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: face.down ? "#4a4f57" : "#2b2f36"
        border.width: 1
        border.color: "#3a3f47"
    }
    Text {
        anchors.fill: parent
        anchors.margins: 2
        text: face.button.rich_text
        textFormat: Text.RichText
        font.pixelSize: face.font_size
        color: face.button.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // A caption wider than the button (German on a 60 px button) shrinks with its icon
        // instead of running over the edges.
        scale: contentWidth > width ? width / contentWidth : 1
    }
}
