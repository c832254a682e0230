import QtQuick
import Zeltamar

// The tempo field: the tempo in large digits, a faint ground while selected, and the grey segment
// that walks its border as the dial turns.
LabelMetronomeTempoBase {
    id: root
    property alias text: field_text.text
    property real font_size: 60

    Rectangle {
        anchors.fill: parent
        color: root.enabled ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(1, 1, 1, 0)
    }

    Text {
        id: field_text
        objectName: "text_metronome_current_tempo"
        anchors.fill: parent
        leftPadding: 6; rightPadding: 6
        // As large as the field allows: it is read from a music stand. Fitted as Text.Fit would,
        // without a font engine for every size a fit tries. The largest size is worked out here:
        // a property of its own still held the old one when the field's new size reached this
        // binding, and the fit at that size made an engine nobody saw.
        font.pixelSize: TextFit.pixel_size(text, width - leftPadding - rightPadding,
                                           height - topPadding - bottomPadding, 32,
                                           Math.max(root.font_size, root.height * 0.62))
        textFormat: Text.PlainText
        color: root.enabled ? "#ffffff" : "#808080"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Repeater {
        model: root.edge_pieces
        Rectangle {
            required property rect modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            color: Qt.rgba(0.6, 0.6, 0.6, 1)
        }
    }
}
