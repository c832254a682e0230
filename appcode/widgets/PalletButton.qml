import QtQuick
import QtQuick.Controls
import Zeltamar

// A text button on one colour of the application's palette; a replaced palette recolours it.
Button {
    id: root
    property var pallet: MainApp.color_pallet
    property string pallet_colour
    readonly property color face: (pallet && pallet[pallet_colour] !== undefined) ? pallet[pallet_colour] : "#3a3f47"
    implicitHeight: 48
    padding: 8
    font.pixelSize: 18

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: root.enabled ? "#ffffff" : "#8c9096"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: ColourFace {
        tint: root.face
        down: root.down
    }
}
