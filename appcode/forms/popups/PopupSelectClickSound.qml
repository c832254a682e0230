import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The click-sound choice: one row per sound set with its three previews (strong, accent,
// normal), then Close and Save.
PopupSelectClickSoundBase {
    id: root
    objectName: "popup_select_click_sound"
    selector: popup_click_sound_form_selector_layout

    FormModalView {
        id: popup_select_click_sound_form
        objectName: "popup_select_click_sound_form"
        form: root
        background: Rectangle { color: Qt.rgba(0.15, 0.15, 0.15, 1) }

        ColumnLayout {
            id: popup_click_sound_form_layout
            objectName: "popup_click_sound_form_layout"
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10

            LabelFormHeader {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                text: root.title
            }
            GridLayout {
                id: popup_click_sound_form_selector_layout
                objectName: "popup_click_sound_form_selector_layout"
                Layout.fillWidth: true
                columns: 4
                rowSpacing: 10
                columnSpacing: 10

                Repeater {
                    model: root.choices
                    delegate: SelectRow {
                        required property var modelData
                        required property int index
                        objectName: "sound_row_" + modelData[1]
                        Layout.row: index
                        Layout.column: 0
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        label: modelData[0]
                        value: modelData[1]
                        selected: modelData[1] === root.selected_key
                    }
                }
                // Strong, accent and normal previews beside each row, in that order.
                Repeater {
                    model: root.choices.length * 3
                    delegate: PlaySoundButton {
                        required property int index
                        strength: 3 - index % 3
                        sound: root.choices[Math.floor(index / 3)][1]
                        objectName: "preview_" + sound + "_" + strength
                        Layout.row: Math.floor(index / 3)
                        Layout.column: 1 + index % 3
                        Layout.preferredWidth: 50
                        Layout.preferredHeight: 50
                    }
                }
            }
            // Why the previews stay silent: their module is not beside the program. In the room
            // below the rows, so Close and Save keep their place on the small screen.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Label {
                    id: label_previews_not_installed
                    objectName: "label_previews_not_installed"
                    visible: root.missing_module !== ""
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: MainApp.trans.get("Not installed") + ": " + root.missing_module
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: "#ffb4a8"
                    elide: Text.ElideMiddle
                }
            }
            ActionRow {
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                w_root: root
            }
        }
    }
}
