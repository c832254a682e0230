import QtQuick
import QtQuick.Controls
import Zeltamar

// One tab header: the tab's icon glyph and, beside it, its caption in grey.
TabButton {
    id: header
    required property Item tab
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

    contentItem: Item {
        Row {
            id: header_row
            anchors.centerIn: parent
            spacing: 10
            Label {
                id: header_glyph
                anchors.verticalCenter: parent.verticalCenter
                text: header.tab.icon
                font.family: IconFont.family
                font.pixelSize: 24
                color: header.checked ? "#ffffff" : "#c8c8c8"
            }
            Label {
                objectName: "caption_" + header.objectName
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: header.tab.header_label
                textFormat: Text.PlainText
                font.pixelSize: 18
                // A long caption (German on the small unit) shrinks to stay inside its header.
                width: Math.min(implicitWidth, header.width - header_glyph.width - header_row.spacing - 8)
                fontSizeMode: Text.HorizontalFit
                verticalAlignment: Text.AlignVCenter
                minimumPixelSize: 11
                elide: Text.ElideRight
                color: header.checked ? "#d8d8d8" : "#8c9096"
            }
        }
    }
}
