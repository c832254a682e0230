import QtQuick
import QtQuick.Layouts

// Takes the free room in a row of buttons; with `debug` on it shows as a translucent red block.
Item {
    id: root
    property bool debug: false
    Layout.fillWidth: true
    Layout.fillHeight: true

    Rectangle {
        anchors.fill: parent
        color: root.debug ? Qt.rgba(1, 0, 0, 0.4) : "transparent"
    }
}
