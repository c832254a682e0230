import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

PopupOnlineAccountBase {
    id: root
    objectName: "popup_online_account"
    server_api: MainApp.server_api

    FormModalView {
        id: view
        form: root
        background: Rectangle { color: Qt.rgba(0.15, 0.15, 0.15, 1) }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 0

            LabelFormHeader {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                text: root.title
            }
            Label {
                objectName: "account_line"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 1
                // The name is the service's: plain text.
                text: MainApp.trans.get("logged in as") + ": " + root.username
                textFormat: Text.PlainText
                font.pixelSize: 20
                color: "#ffffff"
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 1
                Button {
                    objectName: "close_button"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: view.width / 3
                    height: 42
                    font.pixelSize: 14
                    text: MainApp.trans.get("Close")
                    onClicked: root.dismiss()
                }
                Button {
                    objectName: "logout_button"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: view.width / 3
                    height: 42
                    font.pixelSize: 14
                    text: MainApp.trans.get("Logout")
                    onReleased: root._logout()
                }
            }
        }
    }
}
