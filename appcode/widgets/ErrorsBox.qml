import QtQuick
import Zeltamar

ErrorsBoxBase {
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
    ErrorsPanel {
        box: root
        anchors.centerIn: parent
        width: parent.width * 0.66
        height: parent.height * 0.66
    }
}
