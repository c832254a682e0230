import QtQuick
import Zeltamar

ErrorsBoxMainScreenBase {
    id: root
    anchors.fill: parent
    close_button: panel.button
    message_view: panel.message_view

    NumberAnimation on opacity {
        running: root.closing
        to: 0
        duration: 200
        onFinished: root.after_close()
    }

    Rectangle {
        id: veil
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.96)
    }
    ErrorsPanel {
        id: panel
        objectName: "errors_panel"
        box: root
        button_name: "close_error_main_button"
        x: parent.width * 0.17
        y: parent.height * 0.17
        width: parent.width * 0.66
        height: parent.height * 0.66
    }
}
