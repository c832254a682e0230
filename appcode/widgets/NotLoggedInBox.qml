import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

NotLoggedInBoxBase {
    id: root

    Connections {
        target: root
        function onOpen_requested() { login_required_popup.open() }
        function onDismiss_requested() { login_required_popup.close() }
    }

    TitledPopup {
        id: login_required_popup
        objectName: "login_required_popup"
        title: MainApp.trans.get("Warning")
        onClosed: root.after_dismiss()

        NumberAnimation on opacity {
            running: root.closing
            to: 0
            duration: 200
            onFinished: root.after_close()
        }

        ColumnLayout {
            id: login_required_popup_container
            objectName: "login_required_popup_container"
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10

            Label {
                objectName: "login_required_message"
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: root.text
                textFormat: Text.PlainText
                font.pixelSize: 20
                // A long server message shrinks to fit rather than run under the button.
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
                color: "#ffffff"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Button {
                id: login_button
                objectName: "login_button"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: login_required_popup.width - 60
                Layout.preferredHeight: 42
                text: root.action_text
                font.pixelSize: 14
                onClicked: root.open_login_popup()
            }
            Button {
                id: login_close_button
                objectName: "login_close_button"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: login_required_popup.width - 60
                Layout.preferredHeight: 42
                text: root.ok_text
                font.pixelSize: 14
                onClicked: root.close()
            }
        }
    }
}
