import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The playlist form: the name, the add and edit-mode buttons and the action row on the left,
// the song order list on the right.
PopupPlaylistFormBase {
    id: root
    name_input: form_input__playlists__name
    rv: rv_playlist_song_list

    FormModalView {
        id: view
        form: root
        Rectangle {
            id: popup_playlist_form
            objectName: "popup_playlist_form"
            anchors.fill: parent
            color: Qt.rgba(0.15, 0.15, 0.15, 1)

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 0
                LabelFormHeader {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    text: root.title
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                }
                RowLayout {
                    id: popup_playlist_form_layout
                    objectName: "popup_playlist_form_layout"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 6

                    ColumnLayout {
                        id: popup_playlist_form_left
                        objectName: "popup_playlist_form_left"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        spacing: 0
                        FormLabel { Layout.fillWidth: true; text: MainApp.trans.get("name"); required: true }
                        FormTextInput {
                            id: form_input__playlists__name
                            objectName: "form_input__playlists__name"
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 48
                            Layout.topMargin: 8
                            SymbolButton {
                                id: button_add_song
                                objectName: "button_add_song"
                                Layout.preferredWidth: 48
                                Layout.preferredHeight: 48
                                font.pixelSize: 30
                                text: "\uf055"
                                onReleased: root.open_add_song_popup()
                            }
                            Spacer { Layout.fillWidth: true }
                            SymbolButton {
                                id: button_toggle_edit_mode
                                objectName: "button_toggle_edit_mode"
                                Layout.preferredWidth: 48
                                Layout.preferredHeight: 48
                                font.pixelSize: 30
                                text: "\uf0cb"
                                enabled: root.has_songs
                                color: root.edit_mode ? Qt.rgba(1, 0, 0, 1) : Qt.rgba(1, 1, 1, 1)
                                onReleased: root._toggle_edit_mode()
                            }
                        }
                        Item { Layout.fillHeight: true }
                        Loader {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 42
                            active: root.opened
                            sourceComponent: ActionWithDeleteRow { w_root: root }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        color: Qt.rgba(0, 0, 0, 0.5)
                        RVSongOrderList {
                            id: rv_playlist_song_list
                            objectName: "rv_playlist_song_list"
                            anchors.fill: parent
                        }
                    }
                }
            }
        }
    }
    FormConfirmations { form: root; cover: view.contentItem }
    onSelector_requested: (elements) => selector.createObject(view.contentItem, { owner: root, elements: elements })
    Component {
        id: selector
        SongsSelectorBox { z: 50 }
    }
}
