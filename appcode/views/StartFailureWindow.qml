import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// Shown when the library cannot be opened: the same reason as the line on standard error.
Window {
    id: start_failure_window
    objectName: "start_failure_window"
    width: 480
    height: 240
    minimumWidth: 320
    minimumHeight: 200
    title: StartFailure.title
    color: "#202124"
    visible: !StartFailure.closed
    onClosing: StartFailure.close()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            id: label_start_failure_title
            objectName: "label_start_failure_title"
            Layout.fillWidth: true
            text: StartFailure.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#ffffff"
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            id: label_start_failure_path
            objectName: "label_start_failure_path"
            Layout.fillWidth: true
            text: StartFailure.path
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: "#d0d0d0"
            font.pixelSize: 14
        }
        Label {
            id: label_start_failure_reason
            objectName: "label_start_failure_reason"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: StartFailure.reason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: "#ffb4a8"
            font.pixelSize: 16
        }
        Button {
            id: button_start_failure_close
            objectName: "button_start_failure_close"
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 120
            Layout.preferredHeight: 40
            text: StartFailure.close_text
            onClicked: StartFailure.close()
        }
    }
}
