import QtQuick
import QtQuick.Controls
import Zeltamar

// A field caption: full width, 36 dp, left; its markup (the red of a required field) is shown.
// Lines break between words only; a word wider than the field (German in a narrow column of the
// small unit) shrinks the caption, down to a size still read at arm's length.
FormLabelBase {
    id: root
    property alias font: caption.font
    property alias color: caption.color
    implicitWidth: caption.implicitWidth
    implicitHeight: 36

    Label {
        id: caption
        anchors.fill: parent
        text: root.rich_text
        textFormat: Text.RichText
        font.pixelSize: 18
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        transformOrigin: Item.Left
        scale: contentWidth > width ? Math.max(0.6, width / contentWidth) : 1
    }
}
