import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An element's name over its details. Both come from outside (the user's library): plain text.
ColumnLayout {
    id: cell
    property string name
    property string details
    spacing: 0
    Layout.fillWidth: true
    Layout.fillHeight: true

    Label {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: cell.name
        textFormat: Text.PlainText
        font.pixelSize: 20
        color: "#ffffff"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Label {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: cell.details
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.5)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
