import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The mapping popup over the whole window: the four functions, the grid of notes and controllers
// with each function's triangle, and on the right the selection, capture, clear, save and close.
PopupMidiMappingBase {
    id: root
    footswitch_host: MainApp.footswitch_host

    Connections {
        target: root
        function onOpen_requested() { popup_midi_mapping.open() }
        function onDismiss_requested() { popup_midi_mapping.close() }
    }

    Popup {
        id: popup_midi_mapping
        objectName: "popup_midi_mapping"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 10
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
        onClosed: root.dismissed()
        background: Rectangle { color: Qt.rgba(0.15, 0.15, 0.15, 1) }

        contentItem: ColumnLayout {
            spacing: 6
            // Escape belongs to the popup while it is open, not to the window's quit key.
            Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)

            LabelFormHeader {
                id: header
                objectName: "header"
                Layout.fillWidth: true
                Layout.preferredHeight: popup_midi_mapping.height < 340 ? 32 : 40
                text: root.title
                color: "#ffffff"
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                ColumnLayout {
                    Layout.preferredWidth: 80
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 4

                    Flickable {
                        id: functions_strip
                        Layout.fillWidth: true
                        Layout.preferredHeight: 42
                        contentWidth: footswitch_mapping_functions.implicitWidth
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true
                        ScrollBar.horizontal: ScrollBar { height: 8 }
                        ButtonGroup { id: midi_mapper_functions }
                        Row {
                            id: footswitch_mapping_functions
                            objectName: "footswitch_mapping_functions"
                            height: parent.height
                            Repeater {
                                model: [["f_play", "Play / Pause"], ["f_minus", "Minus"], ["f_plus", "Plus"],
                                        ["f_tap_tempo", "TAP tempo"]]
                                MidiMapperFunctionButton {
                                    required property var modelData
                                    required property int index
                                    objectName: "function_" + modelData[0]
                                    f_: modelData[0]
                                    text: MainApp.trans.get(modelData[1])
                                    bar_color: root.function_colour(modelData[0])
                                    width: Math.max(60, functions_strip.width / 4)
                                    height: 42
                                    ButtonGroup.group: midi_mapper_functions
                                    checked: index === 0
                                    onSelected: (f) => root.set_current_function(f)
                                }
                            }
                        }
                    }

                    Flickable {
                        id: grid_area
                        objectName: "grid_area"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentHeight: midi_grid.height
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        ScrollBar.vertical: ScrollBar { width: 8 }
                        Grid {
                            id: midi_grid
                            objectName: "midi_grid"
                            columns: 12
                            width: grid_area.width
                            leftPadding: 2
                            topPadding: 8
                            rightPadding: 2
                            bottomPadding: 2
                            Repeater {
                                model: root.midi_grid
                                delegate: Loader {
                                    id: cell
                                    required property string text
                                    required property int note
                                    required property bool filler
                                    required property var strip_list
                                    width: (midi_grid.width - 4) / 12
                                    height: 40
                                    sourceComponent: filler ? filler_cell : note_cell
                                    Component {
                                        id: note_cell
                                        MidiMapperMatrixButton {
                                            objectName: "cell_" + note
                                            text: cell.text
                                            note: cell.note
                                            strip_list: cell.strip_list
                                            onTapped: root.select_note(note)
                                        }
                                    }
                                    Component {
                                        id: filler_cell
                                        MidiMapperMatrixFiller {}
                                    }
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.preferredWidth: 20
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.max(90, parent.width * 0.2)
                    Layout.fillHeight: true
                    spacing: popup_midi_mapping.height < 340 ? 4 : 6

                    Label {
                        Layout.fillWidth: true
                        text: MainApp.trans.get("Selected note")
                        textFormat: Text.PlainText
                        color: "#c8c8c8"
                        font.pixelSize: 14
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Label {
                        id: selected_note
                        objectName: "selected_note"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 26
                        text: root.selected_note_text
                        textFormat: Text.PlainText
                        color: "#ffffff"
                        font.pixelSize: 20
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    CaptureMidiButton {
                        id: capture_midi
                        objectName: "capture_midi"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 1
                        Layout.minimumHeight: 34
                        Layout.maximumHeight: 80
                        connected: MainApp.footswitch_state
                        caption: MainApp.trans.get("Capture MIDI")
                        not_connected_text: MainApp.trans.get("not connected")
                        onToggled: root.capturing = checked
                        // A capture that took its note releases the button.
                        Connections {
                            target: root
                            function onCapturing_changed() { capture_midi.checked = root.capturing }
                        }
                    }
                    ButtonRed {
                        objectName: "clear_button"
                        padding: 4
                        font.pixelSize: popup_midi_mapping.width < 600 ? 14 : 18
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 1
                        Layout.minimumHeight: 34
                        Layout.maximumHeight: 56
                        text: MainApp.trans.get("Clear")
                        onPressed: root.clear_note()
                    }
                    ButtonGreen {
                        objectName: "save_button"
                        padding: 4
                        font.pixelSize: popup_midi_mapping.width < 600 ? 14 : 18
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 1
                        Layout.minimumHeight: 34
                        Layout.maximumHeight: 56
                        text: MainApp.trans.get("Save")
                        onPressed: root.save_mapping()
                    }
                    Button {
                        id: close_button
                        objectName: "close_button"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 1
                        Layout.minimumHeight: 34
                        Layout.maximumHeight: 56
                        text: MainApp.trans.get("Close")
                        padding: 4
                        font.pixelSize: popup_midi_mapping.width < 600 ? 14 : 16
                        onPressed: root.dismiss()
                    }
                }
            }
        }
    }
}
