import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The layout of the song form and of its quick edit: name and cover, the two tempos, the count
// and division drop-downs, the accent dots and the action row. The drop-downs and the action row
// are built when the form opens, from the stored song.
Rectangle {
    id: body
    required property PopupSongFormBase form
    property alias name_input: form_input__songs__name
    property alias cover_input: form_input__songs__cover
    property alias tempo_normal_input: form_input__songs__tempo_normal
    property alias tempo_concert_input: form_input__songs__tempo_concert
    property alias count_to_selector: count_to_loader.item
    property alias division_selector: division_loader.item
    color: Qt.rgba(0.15, 0.15, 0.15, 1)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 0

        LabelFormHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            text: body.form.title
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        ColumnLayout {
            id: popup_song_form_layout
            objectName: "popup_song_form_layout"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                spacing: 25
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("name"); required: true }
                    FormTextInput {
                        id: form_input__songs__name
                        objectName: "form_input__songs__name"
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    Layout.preferredWidth: 80
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("cover") }
                    FormCheckboxInput {
                        id: form_input__songs__cover
                        objectName: "form_input__songs__cover"
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                spacing: 15
                ColumnLayout {
                    Layout.preferredWidth: 95
                    Layout.fillWidth: true
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("normal"); required: true }
                    FormNumberInput {
                        id: form_input__songs__tempo_normal
                        objectName: "form_input__songs__tempo_normal"
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    Layout.preferredWidth: 95
                    Layout.fillWidth: true
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("concert"); required: true }
                    FormNumberInput {
                        id: form_input__songs__tempo_concert
                        objectName: "form_input__songs__tempo_concert"
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    id: count_to_selector_parent
                    objectName: "count_to_selector_parent"
                    Layout.preferredWidth: 95
                    Layout.fillWidth: true
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("count to"); required: true }
                    Loader {
                        id: count_to_loader
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        active: body.form.opened
                        sourceComponent: FormDropDownTrigger {
                            objectName: "count_to_selector_input"
                            name: "count_to_selector_input"
                            choices: body.form.count_to_choices
                            initial: body.form.initial_count_to
                        }
                    }
                }
                ColumnLayout {
                    id: division_selector_parent
                    objectName: "division_selector_parent"
                    Layout.preferredWidth: 95
                    Layout.fillWidth: true
                    spacing: 0
                    FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("division"); required: true }
                    Loader {
                        id: division_loader
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        active: body.form.opened
                        sourceComponent: FormDropDownTrigger {
                            objectName: "division_selector_input"
                            name: "division_selector_input"
                            choices: body.form.division_choices
                            initial: body.form.initial_division
                        }
                    }
                }
            }
            RowLayout {
                id: layout_edit_song_flashing_points
                objectName: "layout_edit_song_flashing_points"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                Layout.maximumHeight: 72
                spacing: 0
                Repeater {
                    model: body.form.clicks_params
                    FlashingPointLabel {
                        // The dot's own index is the Repeater's.
                        required index
                        required property int modelData
                        objectName: "song_dot_" + index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        strength: modelData
                        clickable: true
                        onStrengthChanged: if (strength !== modelData) body.form.set_click_at(index, strength)
                    }
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                active: body.form.opened
                sourceComponent: body.form.with_delete ? row_with_delete : row_plain
            }
        }
    }
    Component {
        id: row_with_delete
        ActionWithDeleteRow { w_root: body.form }
    }
    Component {
        id: row_plain
        ActionRow { w_root: body.form }
    }
}
