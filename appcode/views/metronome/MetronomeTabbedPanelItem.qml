import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The metronome tab: the dots of the bar, minus and plus around the three setting fields, and the
// footer of icon buttons. Every release on it ends a held minus or plus (the tab sees to that).
MetronomeTabbedPanelItemBase {
    id: root
    icon: "\uf04b"
    label: MainApp.trans.get("Metronome")

    // An icon button with its caption under the icon, as the kit's captioned buttons show it.
    component FooterButton: Button {
        id: footer_button
        property string icon_text
        property color icon_color: "#ffffff"
        property string caption
        // The kit's toggles keep their state here; their owner sets it.
        property bool toggled: false
        readonly property bool show_caption: MainApp.preferences["show_labels_on_icons"] !== false
        padding: 2
        background: Rectangle {
            radius: 4
            color: footer_button.down ? "#4a4f57" : "#2b2f36"
            border.width: 1
            border.color: "#3a3f47"
        }
        contentItem: Column {
            spacing: 2
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: footer_button.icon_text
                textFormat: Text.PlainText
                font.family: "vevadod"
                font.pixelSize: 25
                color: footer_button.icon_color
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, footer_button.availableWidth)
                visible: footer_button.show_caption
                text: footer_button.caption
                textFormat: Text.PlainText
                font.pixelSize: 11
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                color: "#cccccc"
            }
        }
    }

    component StepButton: Button {
        id: step_button
        font.pixelSize: 64
        background: Rectangle {
            radius: 6
            color: step_button.down ? "#30343b" : "#1b1d21"
            border.width: 1
            border.color: "#262a30"
        }
        contentItem: Text {
            text: step_button.text
            font: step_button.font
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
                    width: layout_metronome_flashing_points.slot
                    height: layout_metronome_flashing_points.height
                    playing: root.playing
                    index: model.index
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

        RowLayout {
            id: layout_metronome_footer
            objectName: "layout_metronome_footer"
            y: layout_metronome_controls.y + layout_metronome_controls.height + 12
            width: parent.width
            height: parent.rows_height * 0.23
            spacing: 12
            readonly property real button_size: Math.min(60, height)

            FooterButton {
                id: button_metronome_lock
                objectName: "button_metronome_lock"
                Layout.preferredWidth: parent.button_size
                Layout.preferredHeight: parent.button_size
                toggled: root.locked
                icon_text: "\uf023"
                icon_color: toggled ? "#ff0000" : "#ffffff"
                caption: MainApp.trans.get("lock")
                onReleased: root.lock_toggle()
            }
            FooterButton {
                id: button_metronome_tap_tempo
                objectName: "button_metronome_tap_tempo"
                Layout.preferredWidth: parent.button_size
                Layout.preferredHeight: parent.button_size
                icon_text: "\uf0a6"
                icon_color: root.taptempo.tap_tempo_button_color
                caption: MainApp.trans.get("tap tempo")
                onReleased: root.tap_tempo_button()
            }
            FooterButton {
                id: button_metronome_favorite
                objectName: "button_metronome_favorite"
                Layout.preferredWidth: parent.button_size
                Layout.preferredHeight: parent.button_size
                toggled: root.favorites.in_favorite
                // Between a removal and the fresh list the star takes no press.
                enabled: !root.favorites.busy
                icon_text: "\uf005"
                icon_color: toggled ? "#ff0000" : "#ffffff"
                caption: MainApp.trans.get("favorite")
                onReleased: root.toggle_favorite()
            }
            FooterButton {
                id: button_metronome_change_by
                objectName: "button_metronome_change_by"
                Layout.preferredWidth: parent.button_size
                Layout.preferredHeight: parent.button_size
                toggled: root.change_by === 5
                icon_text: toggled ? "\u00b15" : "\u00b11"
                icon_color: toggled ? "#ff0000" : "#ffffff"
                caption: MainApp.trans.get("change by")
                onReleased: root.change_by_toggle()
            }
            Item { Layout.fillWidth: true }
            FooterButton {
                id: button_metronome_play_pause
                objectName: "button_metronome_play_pause"
                Layout.preferredWidth: parent.button_size
                Layout.preferredHeight: parent.button_size
                toggled: root.play
                icon_text: toggled ? "\uf04c" : "\uf04b"
                icon_color: toggled ? "#ff0000" : "#ffffff"
                caption: MainApp.trans.get("play")
                // Acts on press: the click starts as the finger lands.
                onPressed: root.play_pause()
            }
        }
    }

    PopupConfigureTrainingMode {
        logic: root.training.training_popup
    }
}
