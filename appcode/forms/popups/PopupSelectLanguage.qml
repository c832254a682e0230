import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The interface language: English, Polski, Deutsch, then Close and Save.
PopupSelectLanguageBase {
    id: root
    objectName: "popup_select_language"
    selector: popup_language_form_selector_layout

    FormModalView {
        id: popup_select_language_form
        objectName: "popup_select_language_form"
        form: root
        background: Rectangle { color: Qt.rgba(0.15, 0.15, 0.15, 1) }

        ColumnLayout {
            id: popup_language_form_layout
            objectName: "popup_language_form_layout"
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10

            LabelFormHeader {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                text: root.title
            }
            ColumnLayout {
                id: popup_language_form_selector_layout
                objectName: "popup_language_form_selector_layout"
                Layout.fillWidth: true
                spacing: 0

                Repeater {
                    model: root.choices
                    delegate: SelectRow {
                        required property var modelData
                        objectName: "language_row_" + modelData[1]
                        Layout.fillWidth: true
                        Layout.preferredHeight: 50
                        label: modelData[0]
                        value: modelData[1]
                        selected: modelData[1] === root.selected_key
                    }
                }
            }
            Item { Layout.fillHeight: true }
            ActionRow {
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                w_root: root
            }
        }
    }
}
