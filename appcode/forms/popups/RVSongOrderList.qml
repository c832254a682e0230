import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The songs of the playlist being edited, in play order: exchange and remove buttons around each
// song's name and details; the buttons work only in the form's edit mode.
RVSongOrderListBase {
    id: root
    clip: true

    ListView {
        id: view
        objectName: "song_order_view"
        anchors.fill: parent
        model: root.model
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ListRowBase {
            id: row
            required property int position
            required property bool selected
            required property string name
            required property string details
            objectName: "song_order_row_" + index
            width: ListView.view.width
            height: 48
            list: root
            spacing: 6
            highlight: row.selected ? Qt.rgba(0.2, 0.2, 1, 0.5) : "transparent"

            SymbolButton {
                objectName: "swap_button"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignVCenter
                font.pixelSize: 16
                text: "\uf07d"
                enabled: !root.buttons_disabled
                onReleased: root.swap_released(row.position)
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                clip: true
                Label {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: row.name
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: "#ffffff"
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: row.details
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.5)
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
            SymbolButton {
                objectName: "remove_button"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignVCenter
                font.pixelSize: 16
                text: "\uf1f8"
                enabled: !root.buttons_disabled
                onReleased: root.remove_released(row.position)
            }
        }
    }
}
