import QtQuick
import Zeltamar

HyperlinkLabelBase {
    id: root
    property alias font: label.font
    property alias color: label.color
    property alias horizontalAlignment: label.horizontalAlignment
    property alias verticalAlignment: label.verticalAlignment
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "hyperlink_text"
        anchors.fill: parent
        // Rich text takes the colour of its links from a style sheet, not from linkColor.
        text: "<style>a { color: " + color + "; }</style>" + root.rich_text
        textFormat: Text.RichText
        font.pixelSize: 16
        color: Qt.rgba(0.5, 0.5, 1, 1)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        // A press on the text outside every reference does nothing.
        onLinkActivated: (link) => root.on_ref_press(link)
    }
    HoverHandler {
        cursorShape: label.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
