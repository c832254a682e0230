import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenPlaceholderBase {
    id: root

    Rectangle {
        anchors.fill: parent
        color: "#111214"
    }

    RowLayout {
        id: header
        objectName: "header"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 48
        spacing: 8

        Button {
            id: button_back
            objectName: "button_back"
            Layout.preferredWidth: 56
            Layout.fillHeight: true
            text: "\uf053"
            font.family: "vevadod"
            font.pixelSize: 26
            flat: true
            onReleased: root.back()
        }
        Label {
            id: label_title
            objectName: "label_title"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 26
            color: "#e0e0e0"
            elide: Text.ElideRight
        }
    }
}
