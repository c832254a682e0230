import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// Laid over an edit popup: the veil lets touches through to the form, only the buttons take them.
ConfirmBoxBase {
    id: root
    anchors.fill: parent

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
    Rectangle {
        id: confirm_panel
        objectName: "confirm_panel"
        anchors.centerIn: parent
        width: parent.width * 0.66
        height: column.implicitHeight + 24
        color: Qt.rgba(0.2, 0.2, 0.2, 1)
        border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
        border.width: 1

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 24

            Label {
                id: confirm_question
                objectName: "confirm_question"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight + 16
                text: root.text
                textFormat: Text.PlainText
                font.pixelSize: 30
                font.bold: true
                color: "#ffffff"
                wrapMode: Text.Wrap
                leftPadding: 8
                rightPadding: 8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                spacing: 25
                ButtonRed {
                    id: confirm_cancel_button
                    objectName: "confirm_cancel_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    text: root.cancel_text
                    onPressed: root.cancel()
                }
                ButtonGreen {
                    id: confirm_ok_button
                    objectName: "confirm_ok_button"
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
