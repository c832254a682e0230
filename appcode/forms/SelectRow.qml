import QtQuick
import QtQuick.Controls
import Zeltamar

// One line of a single-choice list: green while selected, black otherwise, framed in grey;
// a tap selects it.
SelectRowBase {
    id: root
    implicitWidth: 200
    implicitHeight: 50

    Rectangle {
        anchors.fill: parent
        color: root.selected ? Qt.rgba(0, 0.9, 0.1, 0.3) : Qt.rgba(0, 0, 0, 1)
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 1)
    }
    Label {
        id: caption
        anchors.fill: parent
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        text: root.markup ? root.rich_text : root.text
        textFormat: root.markup ? Text.RichText : Text.PlainText
        font.pixelSize: 14
        color: "#ffffff"
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
    TapHandler {
        longPressThreshold: 3600  // a slow tap is a tap
        onTapped: root.set_as_selected()
    }
}
