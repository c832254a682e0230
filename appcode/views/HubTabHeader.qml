import QtQuick
import QtQuick.Controls
import Zeltamar

// One tab header: the header markup its tab composes, the glyph and, with captions on, four
// spaces and the caption, small and grey.
TabButton {
    id: header
    required property HubMenuButtonBase tab
    height: 42
    padding: 0

    background: Rectangle {
        color: header.checked ? "#2b2f36" : "#17191d"
        Rectangle {
            visible: header.checked
            anchors.bottom: parent.bottom
            width: parent.width
            height: 3
            color: "#e0e0e0"
        }
    }

    contentItem: Text {
        objectName: "caption_" + header.objectName
        text: header.tab.rich_text
        textFormat: Text.RichText
        // The glyph's size and colour; the caption carries its own in the markup.
        font.pixelSize: 15
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
