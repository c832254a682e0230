import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// Laid over the concert tab: the virtual playlists as buttons on top (while the preference is on),
// the stored playlists to choose one of, Cancel and Load. It fades out and goes after a choice.
PlaylistSelectorBoxBase {
    id: root
    objectName: "playlist_selector_box"
    anchors.fill: parent
    list: playlist_selector_box_list

    NumberAnimation on opacity {
        running: root.closing
        to: 0
        duration: 200
        onFinished: root.remove_box()
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.8)
    }
    // The tab below takes no touches while the selector lies over it.
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.2, 0.2, 0.2, 1)
        border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
        border.width: 1

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            GridLayout {
                id: playlist_top_selector_box
                objectName: "playlist_top_selector_box"
                Layout.fillWidth: true
                // Without the virtual playlists the row takes no height and the list grows by it.
                // Its buttons fill it: without these the row would share the list's height.
                Layout.fillHeight: false
                Layout.preferredHeight: root.show_top ? 24 : 0
                Layout.maximumHeight: Layout.preferredHeight
                visible: root.show_top
                columns: 4
                rows: 1
                columnSpacing: 10
                Repeater {
                    model: root.top_elements
                    TopPlaylistButton {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        w_data: modelData
                        box: root
                    }
                }
            }
            RVRadioList {
                id: playlist_selector_box_list
                objectName: "playlist_selector_box_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.preferredHeight: 48
                Layout.maximumHeight: 48
                spacing: 25
                ButtonRed {
                    objectName: "playlist_selector_cancel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    text: root.cancel_text
                    onReleased: root.cancel()
                }
                ButtonGreen {
                    objectName: "playlist_selector_load"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    text: root.ok_text
                    onReleased: root.ok()
                }
            }
        }
    }
}
