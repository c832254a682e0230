import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenBackupsBase {
    id: root
    objectName: "screen_backups"
    server_api: MainApp.server_api

    Rectangle { anchors.fill: parent; color: "#111214" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(46, root.height * 0.2)
            Layout.maximumHeight: 46
            spacing: 0
            SymbolButton {
                objectName: "button_back"
                Layout.preferredWidth: parent.width * 0.2
                Layout.fillHeight: true
                text: "\uf053"
                font.pixelSize: 32
                onReleased: root.back()
            }
            ScreenTitle {
                Layout.fillHeight: true
                text: MainApp.trans.get("Online backup")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                Layout.preferredWidth: parent.width * 0.7
                Layout.fillHeight: true
                color: Qt.rgba(0.15, 0.15, 0.15, 1)
                // More rows than fit: the list scrolls. Only the rows in sight are made, so a list
                // of any length opens at once; the highlighted row is kept by its place.
                ListView {
                    id: backups_scroll
                    objectName: "backups_scroll"
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; width: 10 }
                    // The rows' own container is the list the rows belong to.
                    Component.onCompleted: contentItem.objectName = "popup_online_backups_list"
                    property int selected_row: -1
                    model: root.backups_list
                    onModelChanged: selected_row = -1  // a new list: no row highlighted
                    delegate: SelectRow {
                        required property var modelData
                        required property int index
                        width: backups_scroll.width
                        // The service's label: shown through the lookup, as plain text.
                        label: modelData[0]
                        value: modelData[1]
                        selected: index === backups_scroll.selected_row
                        callback: function () {
                            backups_scroll.selected_row = index
                            root._set_selected_row(modelData[1])
                        }
                    }
                }
            }

            ColumnLayout {
                id: popup_online_backups_buttons
                objectName: "popup_online_backups_buttons"
                Layout.preferredWidth: parent.width * 0.3
                Layout.fillHeight: true
                spacing: 0
                ButtonRed {
                    objectName: "button_upload"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("upload")
                    font.pixelSize: root.width < 600 ? 15 : 18
                    onPressed: root.upload()
                }
                ButtonYellow {
                    objectName: "button_refresh"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("refresh")
                    font.pixelSize: root.width < 600 ? 15 : 18
                    onPressed: root.list()
                }
                ButtonGreen {
                    objectName: "button_download"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("download")
                    font.pixelSize: root.width < 600 ? 15 : 18
                    enabled: root.selected_key !== ""
                    onPressed: root.download()
                }
            }
        }
    }
}
