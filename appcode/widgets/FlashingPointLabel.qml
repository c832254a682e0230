import QtQuick
import Zeltamar

FlashingPointLabelBase {
    id: root
    implicitWidth: dot_glyph.implicitWidth
    implicitHeight: dot_glyph.implicitHeight
    pallet: MainApp.color_pallet

    Text {
        id: dot_glyph
        anchors.fill: parent
        text: "\uf111"
        font.family: root.icon_font_family
        font.pixelSize: 50
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: root.color
    }

    TapHandler {
        enabled: root.clickable
        gesturePolicy: TapHandler.ReleaseWithinBounds
        longPressThreshold: 3600  // a slow tap is a tap
        onTapped: root.on_release()
    }
}
