import QtQuick
import QtQuick.Layouts

// One row of a list: black, with a grey outline, its children in a row. As a list's delegate it
// takes the row's position and its role values.
Item {
    id: row
    required property int index
    required property var model
    // The list the row belongs to.
    property Item list: null
    property color highlight: "transparent"
    // Rows that take taps say so; a tap, not a press, so a finger that scrolls the list takes none.
    property bool tappable: false
    signal tapped()
    property alias spacing: row_layout.spacing
    default property alias content: row_layout.data

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }
    Rectangle {
        anchors.fill: parent
        color: row.highlight
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 1)
    }
    TapHandler {
        enabled: row.tappable
        onTapped: row.tapped()
    }
    RowLayout {
        id: row_layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.topMargin: 8
        anchors.rightMargin: 8
        anchors.bottomMargin: 6
        spacing: 0
    }
}
