import QtQuick
import QtQuick.Controls
import Zeltamar

// The foot of a popup form: Close on the left, Save on the right, each a third of the width.
ActionRowBase {
    id: root
    implicitWidth: 300
    implicitHeight: 42

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 42

        ActionButton {
            id: close_button
            objectName: "close_button"
            anchors.left: parent.left
            width: parent.width / 3
            height: 42
            text: root.close_button_text
            onClicked: root.close_released()
        }
        ActionButton {
            id: save_button
            objectName: "save_button"
            anchors.right: parent.right
            width: parent.width / 3
            height: 42
            text: root.save_button_text
            onClicked: root.save_released()
        }
    }
}
