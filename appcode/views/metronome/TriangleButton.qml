import QtQuick
import Zeltamar

// The beats or the division field: its number sits in its own corner of the shared box, and only
// its own triangle (faintly lit while selected) takes touches.
TriangleButtonBase {
    id: root
    property alias text: field_text.text
    // 50 where the box allows it; smaller on the small unit, so each number keeps to its corner.
    property real font_size: Math.min(50, height * 0.3, width * 0.3)

    Canvas {
        id: triangle_fill
        anchors.fill: parent
        // Nothing to draw while the field is not selected: no texture for the first frame either.
        visible: root.triangle_color.a > 0
        onPaint: {
            // Hidden, it is painted when it shows (its colour changes then): painting it at start-up
            // made a 2D context, in the first frame, for a triangle nobody sees.
            if (!visible)
                return
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = root.triangle_color
            ctx.beginPath()
            if (root.left_side) {
                ctx.moveTo(0, 0); ctx.lineTo(width, 0); ctx.lineTo(0, height)
            } else {
                ctx.moveTo(width, height); ctx.lineTo(0, height); ctx.lineTo(width, 0)
            }
            ctx.closePath()
            ctx.fill()
        }
        Connections {
            target: root
            function onTriangle_colorChanged() { triangle_fill.requestPaint() }
            function onPointsChanged() { triangle_fill.requestPaint() }
        }
    }

    Text {
        id: field_text
        anchors.fill: parent
        leftPadding: Math.min(30, root.width * 0.12); rightPadding: leftPadding
        topPadding: Math.min(20, root.height * 0.1); bottomPadding: topPadding
        // Fitted as Text.Fit would, without a font engine for every size a fit tries.
        readonly property int largest: root.font_size
        font.pixelSize: TextFit.pixel_size(text, width - leftPadding - rightPadding,
                                           height - topPadding - bottomPadding, 24, largest)
        textFormat: Text.PlainText
        color: root.enabled ? "#ffffff" : "#808080"
        horizontalAlignment: root.left_side ? Text.AlignLeft : Text.AlignRight
        verticalAlignment: root.left_side ? Text.AlignTop : Text.AlignBottom
    }

    // The split, from the lower-left to the upper-right corner, drawn above the text.
    Rectangle {
        readonly property real run: root.width - 20
        readonly property real rise: root.height - 20
        visible: run > 0 && rise > 0
        width: Math.sqrt(run * run + rise * rise)
        height: 2
        x: root.width / 2 - width / 2
        y: root.height / 2 - height / 2
        rotation: -Math.atan2(rise, run) * 180 / Math.PI
        color: Qt.rgba(1, 1, 1, 0.05)
    }
}
