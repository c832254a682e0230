import QtQuick
import QtQuick.Controls
import Zeltamar

// Arms the capture of the next pedal message. Whether a footswitch is connected is read once, when
// the button is made: a button made while none was connected stays disabled.
Button {
    id: root
    property var pallet: MainApp.color_pallet
    // The indicator's state at the button's making: none, false or true.
    property var connected
    property bool built_connected: false
    property string caption
    property string not_connected_text
    checkable: true
    enabled: built_connected
    implicitHeight: 56
    padding: 4
    Component.onCompleted: built_connected = (connected === true)

    contentItem: Item {
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 2
            Text {
                width: parent.width
                text: root.caption
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: root.enabled ? "#ffffff" : "#c8c8c8"
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
            }
            Text {
                objectName: "capture_midi_subtext"
                visible: !root.built_connected
                width: parent.width
                text: "(" + root.not_connected_text + ")"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "#c8c8c8"
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
            }
        }
    }
    background: Rectangle {
        readonly property color face: (root.pallet && root.pallet["yellow"] !== undefined) ? root.pallet["yellow"] : "#cccc00"
        radius: 4
        color: root.checked ? Qt.darker(face, 1.1) : Qt.darker(face, 1.8)
        opacity: root.enabled ? 1 : 0.45
        border.width: root.checked ? 3 : 1
        border.color: root.checked ? "#ffffff" : Qt.lighter(Qt.darker(face, 1.8), 1.4)
    }
}
