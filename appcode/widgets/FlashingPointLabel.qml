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

    MouseArea {
        anchors.fill: parent
        enabled: root.clickable
        onClicked: root.on_release()
    }
}
