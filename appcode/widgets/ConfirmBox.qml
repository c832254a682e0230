import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// Laid over an edit popup: the veil lets touches through to the form, only the buttons take them.
ConfirmBoxBase {
    id: root
    anchors.fill: parent

    // The palette's red and green, dimmed as a stage screen wants, under white text.
    component PaletteButton: Button {
        id: button
        property color tint: "grey"
        font.pixelSize: 20
        contentItem: Text {
            text: button.text
            font: button.font
            color: "#ffffff"
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: Qt.rgba(button.tint.r * 0.45, button.tint.g * 0.45, button.tint.b * 0.45, 1)
            border.color: Qt.lighter(color, button.down ? 1.9 : 1.4)
            border.width: 1
        }
    }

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
                PaletteButton {
                    id: confirm_cancel_button
                    objectName: "confirm_cancel_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    tint: MainApp.color_pallet.red ?? "#ff0000"
                    text: root.cancel_text
                    onPressed: root.cancel()
                }
                PaletteButton {
                    id: confirm_ok_button
                    objectName: "confirm_ok_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    tint: MainApp.color_pallet.green ?? "#00ff00"
                    text: root.ok_text
                    onPressed: root.ok()
                }
            }
        }
    }
}
