import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The concert tab: the beat dot, tempo, division and counter over the song's name between the two
// step buttons, and the footer of icon buttons. The playlist selector is laid over all of it.
ConcertTabbedPanelItemBase {
    id: root
    icon: "\uf008"
    label: MainApp.trans.get("Concert")

    onPlaylist_popup_requested: (top_elements, elements) => {
        root.open_popup = selector.createObject(layout_concert_mainlayout,
                                                { w_root: root, top_elements: top_elements, elements: elements })
    }
    onQuick_edit_requested: (title, data) => quick_edit.createObject(root, { w_root: root, title: title, form_data: data }).open()

    Component {
        id: selector
        PlaylistSelectorBox {}
    }
    Component {
        id: quick_edit
        PopupSongQuickEditForm {}
    }

    // A header or body text: large, and smaller rather than cut when it does not fit its cell.
    component ConcertLabel: Text {
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 40
        fontSizeMode: Text.Fit
        minimumPixelSize: 12
        verticalAlignment: Text.AlignVCenter
        leftPadding: 20
        rightPadding: 20
    }

    Item {
        id: layout_concert_mainlayout
        objectName: "layout_concert_mainlayout"
        anchors.fill: parent

        Item {
            id: layout_concert_grid
            anchors.fill: parent
            anchors.margins: 4
            readonly property real rows_height: Math.max(0, height - 2 * 12)

            Row {
                id: layout_concert_header
                objectName: "layout_concert_header"
                width: parent.width
                height: parent.rows_height * 0.2
                readonly property real cell: width * 0.25

                Item {
                    width: parent.cell
                    height: parent.height
                    // One dot that blinks on every beat in the beat's own strength.
                    FlashingPointLabel {
                        id: layout_concert_flashing_point
                        objectName: "layout_concert_flashing_point"
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        strength: 0
                        transformOrigin: Item.Left
                        scale: Math.min(1, parent.height / Math.max(1, implicitHeight), (parent.width - 40) / Math.max(1, implicitWidth))
                    }
                }
                ConcertLabel {
                    id: label_concert_current_tempo
                    objectName: "label_concert_current_tempo"
                    width: parent.cell
                    height: parent.height
                    horizontalAlignment: Text.AlignLeft
                    text: root.label_tempo
                }
                ConcertLabel {
                    id: label_concert_current_division
                    objectName: "label_concert_current_division"
                    width: parent.cell
                    height: parent.height
                    horizontalAlignment: Text.AlignRight
                    text: root.label_division
                }
                ConcertLabel {
                    id: label_concert_song_counter
                    objectName: "label_concert_song_counter"
                    width: parent.cell
                    height: parent.height
                    horizontalAlignment: Text.AlignRight
                    rightPadding: 0
                    color: Qt.rgba(0.7, 0.7, 0.7, 1)
                    text: root.label_counter
                }
            }

            Row {
                id: layout_concert_body
                objectName: "layout_concert_body"
                y: layout_concert_header.height + 12
                width: parent.width
                height: parent.rows_height * 0.57

                SymbolButton {
                    id: button_concert_minus
                    objectName: "button_concert_minus"
                    width: parent.width * 0.25
                    height: parent.height
                    text: "\uf049"
                    font.pixelSize: 50
                    onReleased: root.button_minus()
                }
                ConcertLabel {
                    id: label_concert_song_name
                    objectName: "label_concert_song_name"
                    width: parent.width * 0.5
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    // Lines break between words only; a word too long for the cell shrinks the text.
                    wrapMode: Text.WordWrap
                    text: root.label_song_name
                }
                SymbolButton {
                    id: button_concert_plus
                    objectName: "button_concert_plus"
                    width: parent.width * 0.25
                    height: parent.height
                    text: "\uf050"
                    font.pixelSize: 50
                    onReleased: root.button_plus()
                }
            }

            PlayingTabFooter {
                id: layout_concert_footer
                objectName: "layout_concert_footer"
                y: layout_concert_body.y + layout_concert_body.height + 12
                width: parent.width
                height: parent.rows_height * 0.23
                tab: "concert"
                locked: root.locked
                play: root.play
                onLock_released: root.lock_toggle()
                onPlay_pressed: root.play_pause()

                SymbolLabelButton {
                    id: button_concert_load_playlist
                    objectName: "button_concert_load_playlist"
                    Layout.preferredWidth: layout_concert_footer.button_size
                    Layout.preferredHeight: layout_concert_footer.button_size
                    icon: "\uf093"
                    label: MainApp.trans.get("load")
                    onReleased: root.open_playlist_popup()
                }
                // White for the normal tempo, red for the concert tempo.
                SymbolLabelMultiToggleButton {
                    id: button_concert_toggle_tempo_type
                    objectName: "button_concert_toggle_tempo_type"
                    Layout.preferredWidth: layout_concert_footer.button_size
                    Layout.preferredHeight: layout_concert_footer.button_size
                    values: [["\uf005", [1, 1, 1, 1]], ["\uf005", [1, 0, 0, 1]]]
                    label: MainApp.trans.get("alt. tempo")
                    onReleased: root.toggle_tempo_mode()
                }
                Spacer {}
                SymbolLabelButton {
                    id: button_concert_quick_edit
                    objectName: "button_concert_quick_edit"
                    Layout.preferredWidth: layout_concert_footer.button_size
                    Layout.preferredHeight: layout_concert_footer.button_size
                    icon: "\uf040"
                    label: MainApp.trans.get("adjust")
                    enabled: !root.is_fav_playlist && root.has_song
                    opacity: enabled ? 1 : 0.4
                    onReleased: root.quick_edit_button()
                }
                Spacer {}
            }
        }
    }

    // The tempo-type button steps on with every change of the mode, so it never disagrees with it.
    onTempo_mode_changed: button_concert_toggle_tempo_type.change_state()

    Connections {
        target: root.playing
        function onBeat_blinked(strength) { layout_concert_flashing_point.blink_now(strength) }
    }
}
