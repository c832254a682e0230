import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenPlatformBase {
    id: root

    Rectangle { anchors.fill: parent; color: "#111214" }

    ScreenTitleBar {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainApp.trans.get("Platform info")
        onBack_released: root.back()
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        color: Qt.rgba(1, 1, 1, 0.1)

        ColumnLayout {
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            spacing: 24

            RowLayout {
                objectName: "platform_row_version"
                Layout.fillWidth: true
                Label {
                    objectName: "row_name"
                    Layout.fillWidth: true
                    text: MainApp.trans.get("Version")
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 1)
                }
                Label {
                    objectName: "value"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: MainApp.version
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
        }
    }
}
