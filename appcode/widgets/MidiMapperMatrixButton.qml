import QtQuick
import QtQuick.Controls
import Zeltamar

// One cell of the mapping grid: its name, the function triangles beneath the text and a grey
// outline shared with its neighbours. Only a tap picks it: a drag belongs to the scrolling grid.
MidiMapperMatrixButtonBase {
    id: root
    property alias text: label.text
    signal tapped()
    implicitHeight: 40

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 2
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 14
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Rectangle {
        anchors.fill: parent
        color: touch.pressed ? Qt.rgba(1, 1, 1, 0.15) : "transparent"
        border.color: Qt.rgba(0.5, 0.5, 0.5, 1)
        border.width: 1
    }
    // Each finger on its own, so a hand resting elsewhere on the glass takes no tap from the cell.
    TapHandler {
        id: touch
        longPressThreshold: 3600  // a slow tap is a tap
        onTapped: root.tapped()
    }
}
