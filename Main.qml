import QtQuick
import QtQuick.Controls
import Zeltamar

ApplicationWindow {
    id: window
    objectName: "main_window"
    title: MainApp.title
    color: "#111214"

    onClosing: MainApp.on_request_close()

    Item {
        id: main_root
        objectName: "main_root"
        anchors.fill: parent

        StackView {
            id: sm
            objectName: "sm"
            anchors.fill: parent
            initialItem: Item {
                objectName: "hub"
                Label {
                    anchors.centerIn: parent
                    text: "Zeltamar"
                    color: "#e8e8e8"
                    font.pixelSize: 48
                }
            }
        }
    }
}
