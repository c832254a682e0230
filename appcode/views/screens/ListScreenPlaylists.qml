import QtQuick
import QtQuick.Layouts
import Zeltamar

// The stored playlists, in name order; the eye of a row opens the playlist's form.
ListScreenPlaylistsBase {
    id: root
    target_rv: rv_songs

    Rectangle { anchors.fill: parent; color: "#111214" }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ListScreenTitleBar {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: Math.min(root.height * 0.2, 46)
            Layout.maximumHeight: 46
            title: MainApp.trans.get("Playlists")
            onBack_released: root.back()
            onAdd_released: root.open_add_playlist_screen()
        }
        RVDetailedList {
            id: rv_songs
            objectName: "rv_songs"
            Layout.fillWidth: true
            Layout.fillHeight: true
            open_handler: (idx) => root.open_edit_playlist_screen(idx)
        }
    }
    onForm_requested: (title, data) => playlist_form.createObject(root, { w_root: root, title: title, form_data: data }).open()
    Component {
        id: playlist_form
        PopupPlaylistForm {}
    }
}
