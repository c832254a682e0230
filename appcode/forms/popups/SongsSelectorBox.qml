import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// Laid over the playlist form: the songs to choose from, Cancel and Add. It fades out and goes
// after either.
SongsSelectorBoxBase {
    id: root
    anchors.fill: parent
    list: song_selector_box_list

    NumberAnimation on opacity {
        running: root.closing
        to: 0
        duration: 200
        onFinished: root.after_close()
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.8)
    }
    // The form below takes no touches while the box lies over it.
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.2, 0.2, 0.2, 1)
        border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
        border.width: 1

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 24
            RVSelectableList {
                id: song_selector_box_list
                objectName: "song_selector_box_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            RowLayout {
                // A layout fills by default: without these the row would take the list's height.
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.minimumHeight: 48
                Layout.preferredHeight: 48
                Layout.maximumHeight: 48
                spacing: 25
                ButtonRed {
                    objectName: "song_selector_cancel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    text: root.cancel_text
                    onPressed: root.cancel()
                }
                ButtonGreen {
                    objectName: "song_selector_add"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    text: root.ok_text
                    onPressed: root.ok()
                }
            }
        }
    }
}
