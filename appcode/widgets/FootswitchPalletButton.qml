import QtQuick
import QtQuick.Controls
import Zeltamar

// A text button on one colour of the application's palette (red, yellow or green), toned down so
// white text reads on it; acts on press.
Button {
    id: root
    property var pallet: MainApp.color_pallet
    property string pallet_colour
    readonly property color face: (pallet && pallet[pallet_colour] !== undefined) ? pallet[pallet_colour] : "#3a3f47"
    implicitHeight: 42
    padding: 6
    font.pixelSize: 16

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: root.enabled ? "#ffffff" : "#8c9096"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 4
        color: root.down ? Qt.darker(root.face, 2.2) : Qt.darker(root.face, 1.6)
        opacity: root.enabled ? 1 : 0.4
        border.width: 1
        border.color: Qt.lighter(Qt.darker(root.face, 1.6), 1.4)
    }
}
