import QtQuick
import Zeltamar

// The footswitch indicator in its parent's top-right corner, 2 px below the top edge.
HubMenuFootswitchButtonBase {
    id: root
    width: 42
    height: 44
    x: parent ? parent.width - width : 0
    y: 2

    Text {
        anchors.fill: parent
        text: "\u0100"
        font.family: IconFont.family
        font.pixelSize: 40
        color: root.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    TapHandler {
        // A press released outside the glyph asks for nothing.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        longPressThreshold: 3600  // a slow tap is a tap
        onTapped: root.toggle_connection()
    }
}
