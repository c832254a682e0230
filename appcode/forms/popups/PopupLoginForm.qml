import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

PopupLoginFormBase {
    id: root
    objectName: "popup_online_account_login_form"
    server_api: MainApp.server_api

    FormModalView {
        form: root
        background: Rectangle { color: Qt.rgba(0.15, 0.15, 0.15, 1) }

        ColumnLayout {
            id: popup_online_account_login_form_layout
            objectName: "popup_online_account_login_form_layout"
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4

            LabelFormHeader {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                text: root.title
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("username"); required: true }
                FormTextInput {
                    id: form_input__online_account_login__username
                    objectName: "form_input__online_account_login__username"
                    Layout.fillWidth: true
                    name: "username"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("password"); required: true }
                FormTextInput {
                    id: form_input__online_account_login__password
                    objectName: "form_input__online_account_login__password"
                    Layout.fillWidth: true
                    name: "password"
                    password: true
                }
            }
            IfBlock {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                should_display: !MainApp.feature_disabled("register")
                HyperlinkLabel {
                    objectName: "register_link"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: "[ref=url][u]" + MainApp.trans.get("Create account") + "[/u][/ref]"
                    url: root.register_url
                    font.pixelSize: 18
                }
            }
            Item { Layout.fillHeight: true }
            ActionRow {
                Layout.fillWidth: true
                w_root: root
                save_button_text: MainApp.trans.get("Log in")
            }
        }
    }

    onDraw_form_requested: inputs = [
        {name: "username", type: "str", input: form_input__online_account_login__username, required: true},
        {name: "password", type: "str", input: form_input__online_account_login__password, required: true}
    ]
}
