import QtQuick
import QtQuick.Layouts
import Zeltamar

// The metronome tab: the dots of the bar, minus and plus around the three setting fields, and the
// footer of icon buttons. Every release on it ends a held minus or plus (the tab sees to that).
MetronomeTabbedPanelItemBase {
    id: root
    icon: "\uf04b"
    label: MainApp.trans.get("Metronome")

    component StepButton: PressButton {
        id: step_button
        property string text
        readonly property Item contentItem: step_text
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: step_button.down ? "#30343b" : "#1b1d21"
            border.width: 1
            border.color: "#262a30"
        }
        Text {
            id: step_text
            anchors.fill: parent
            text: step_button.text
            font.pixelSize: 50
            color: "#e6e6e6"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Item {
        id: layout_metronome_content
        objectName: "layout_metronome_content"
        anchors.fill: parent
        anchors.margins: 4
        readonly property real rows_height: Math.max(0, height - 2 * 12)

        // One dot per beat, from the pattern as last drawn; a tap on a dot cycles its accent.
        Row {
            id: layout_metronome_flashing_points
            objectName: "layout_metronome_flashing_points"
            width: parent.width
            height: parent.rows_height * 0.2
            readonly property real slot: width / Math.max(1, root.flashing_points.length)

            Repeater {
                model: root.flashing_points
                FlashingPointLabel {
                    // The dot's own index is the Repeater's.
                    required index
                    required property int modelData
                    width: layout_metronome_flashing_points.slot
                    height: layout_metronome_flashing_points.height
                    playing: root.playing
                    strength: modelData
                    clickable: true
                    // Twelve dots on the small unit's screen are narrower than the glyph.
                    scale: Math.min(1, (width - 2) / Math.max(1, implicitWidth), height / Math.max(1, implicitHeight))
                }
            }
        }

        Row {
            id: layout_metronome_controls
            objectName: "layout_metronome_controls"
            y: layout_metronome_flashing_points.height + 12
            width: parent.width
            height: parent.rows_height * 0.57
            spacing: 2
            readonly property real quarter: (width - 2 * spacing) * 0.25

            StepButton {
                id: button_metronome_minus
                objectName: "button_metronome_minus"
                width: parent.quarter
                height: parent.height
                text: "-"
                onPressed: root.button_minus()
                onReleased: root.stop_hold_button()
                onCanceled: root.stop_hold_button()
            }

            Item {
                id: layout_metronome_fields
                objectName: "layout_metronome_fields"
                width: parent.quarter * 2
                height: parent.height

                TriangleButton {
                    id: label_metronome_current_count_to
                    objectName: "label_metronome_current_count_to"
                    width: parent.width * 0.5
                    height: parent.height
                    group: "metronome_radio"
                    w_root: root
                    left_side: true
                    mode: "count_to"
                    text: root.playing.count_to
                }
                TriangleButton {
                    id: label_metronome_current_division
                    objectName: "label_metronome_current_division"
                    width: parent.width * 0.5
                    height: parent.height
                    group: "metronome_radio"
                    w_root: root
                    left_side: false
                    mode: "division"
                    text: root.playing.division_label
                }
                LabelMetronomeTempo {
                    id: label_metronome_current_tempo
                    objectName: "label_metronome_current_tempo"
                    x: parent.width - width
                    width: parent.width * 0.5
                    height: parent.height
                    group: "metronome_radio"
                    w_root: root
                    mode: "tempo"
                    enabled: true
                    is_dragable: true
                    text: root.playing.current_tempo
                }
            }

            StepButton {
                id: button_metronome_plus
                objectName: "button_metronome_plus"
                width: parent.quarter
                height: parent.height
                text: "+"
                onPressed: root.button_plus()
                onReleased: root.stop_hold_button()
                onCanceled: root.stop_hold_button()
            }
        }

        PlayingTabFooter {
            id: layout_metronome_footer
            objectName: "layout_metronome_footer"
            y: layout_metronome_controls.y + layout_metronome_controls.height + 12
            width: parent.width
            height: parent.rows_height * 0.23
            tab: "metronome"
            locked: root.locked
            play: root.play
            onLock_released: root.lock_toggle()
            onPlay_pressed: root.play_pause()

            SymbolLabelButton {
                id: button_metronome_tap_tempo
                objectName: "button_metronome_tap_tempo"
                Layout.preferredWidth: layout_metronome_footer.button_size
                Layout.preferredHeight: layout_metronome_footer.button_size
                icon: "\uf0a6"
                // Red while a run of taps is open.
                color: root.taptempo.tap_tempo_button_color
                label: MainApp.trans.get("tap tempo")
                onReleased: root.tap_tempo_button()
            }
            SymbolLabelToggleButton {
                id: button_metronome_favorite
                objectName: "button_metronome_favorite"
                Layout.preferredWidth: layout_metronome_footer.button_size
                Layout.preferredHeight: layout_metronome_footer.button_size
                values: [["\uf005", [1, 1, 1, 1]], ["\uf005", [1, 0, 0, 1]]]
                enabled: root.favorites.in_favorite
                label: MainApp.trans.get("favorite")
                onReleased: root.toggle_favorite()
            }
            SymbolLabelToggleButton {
                id: button_metronome_change_by
                objectName: "button_metronome_change_by"
                Layout.preferredWidth: layout_metronome_footer.button_size
                Layout.preferredHeight: layout_metronome_footer.button_size
                values: [["\u00b11", [1, 1, 1, 1]], ["\u00b15", [1, 0, 0, 1]]]
                enabled: root.change_by === 5
                label: MainApp.trans.get("change by")
                onReleased: root.change_by_toggle()
            }
            Spacer {}
        }
    }

    // The training popup is read and made the first time its state opens it (nothing on the tab
    // does), so start-up neither compiles nor makes it; from then on it follows that state.
    property QtObject training_view: null
    Connections {
        target: root.training.training_popup
        function onIs_openChanged() {
            if (!root.training_view && root.training.training_popup.is_open)
                root.training_view = Qt.createComponent("../../forms/popups/PopupConfigureTrainingMode.qml")
                    .createObject(root, { logic: root.training.training_popup })
        }
    }
}
