import QtQuick
import QtQuick.Controls

// Selects one footswitch function of the mapping popup; one of its group is down at a time, and a
// press on the one that is down leaves it down. Its colour bar is the function's colour.
Button {
    id: root
    property string f_
    property color bar_color: "white"
    signal selected(string f_)
    checkable: true
    implicitHeight: 42
    font.pixelSize: 16
    onToggled: if (checked) root.selected(root.f_)

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        bottomPadding: 6
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: root.checked ? "#4a4f57" : "#2b2f36"
        border.width: 1
        border.color: "#5a5f68"
        Rectangle {
            x: 10
            y: parent.height - 6 - height
            width: parent.width - 20
            height: 4
            color: root.bar_color
        }
    }
}
