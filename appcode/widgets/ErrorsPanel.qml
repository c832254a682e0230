import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The box of an error overlay: title, the rendered messages and the acknowledging button.
Rectangle {
    id: panel
    required property Item box
    property string button_name: ""
    readonly property alias button: ok_button
    color: Qt.rgba(0.2, 0.2, 0.2, 1)
    border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
    border.width: 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 24

        Label {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight + 16
            text: panel.box.text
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
        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: panel.box.message
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: "#ffffff"
            wrapMode: Text.Wrap
            leftPadding: 8
            rightPadding: 8
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            spacing: 25
            Button {
                id: ok_button
                objectName: panel.button_name
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: panel.box.ok_text
                font.pixelSize: 18
                onPressed: panel.box.ok()
            }
        }
    }
}
