import QtQuick
import QtQuick.Layouts
import Zeltamar

// The top of a secondary screen: the back glyph, then the title over a faint band.
RowLayout {
    id: bar
    property string title
    signal back_released()
    height: 46
    spacing: 0

    SymbolButton {
        objectName: "button_back"
        Layout.preferredWidth: bar.width * 0.2
        Layout.fillHeight: true
        text: "\uf053"
        font.pixelSize: 32
        onReleased: bar.back_released()
    }
    ScreenTitle {
        objectName: "label_title"
        Layout.fillHeight: true
        text: bar.title
    }
}
