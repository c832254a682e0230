import QtQuick
import Zeltamar

// One tab header: the header markup its tab composes, the glyph and, with captions on, four
// spaces and the caption, small and grey. The tab on show is lit, with a white line at its foot.
PressButton {
    id: header
    required property HubMenuButtonBase tab
    property bool checked: false
    height: 42

    Rectangle {
        anchors.fill: parent
        color: header.checked ? "#2b2f36" : "#17191d"
        Rectangle {
            visible: header.checked
            anchors.bottom: parent.bottom
            width: parent.width
            height: 3
            color: "#e0e0e0"
        }
    }

    Text {
        objectName: "caption_" + header.objectName
        anchors.fill: parent
        text: header.tab.rich_text
        textFormat: Text.RichText
        // The glyph's size and colour; the caption carries its own in the markup.
        font.pixelSize: 15
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
