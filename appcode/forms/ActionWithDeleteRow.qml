import QtQuick
import QtQuick.Controls
import Zeltamar

// The foot of a form that edits a stored object: Close, a red delete icon in the middle, Save.
ActionWithDeleteRowBase {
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
        SymbolButton {
            id: delete_me_button
            objectName: "delete_me_button"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 42
            height: 42
            enabled: root.delete_enabled
            text: "\uf1f8"
            font.pixelSize: 20
            color: Qt.rgba(1, 0, 0, 1)
            onClicked: root.delete_released()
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
