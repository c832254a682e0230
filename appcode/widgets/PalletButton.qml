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
        // A caption too wide for the button (Polish on the small unit) breaks between words and
        // shrinks, within limits, rather than being cut.
        wrapMode: Text.WordWrap
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
    }
    background: ColourFace {
        tint: root.face
        down: root.down
    }
}
