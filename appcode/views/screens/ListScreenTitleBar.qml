import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The top bar of a list screen: back, the title, add.
RowLayout {
    id: bar
    property string title
    signal back_released()
    signal add_released()
    spacing: 0

    SymbolButton {
        id: button_back
        objectName: "button_back"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 2
        text: "\uf053"
        font.pixelSize: 32
        onReleased: bar.back_released()
    }
    ScreenTitle {
        objectName: "screen_title"
        Layout.fillHeight: true
        Layout.preferredWidth: 6
        text: bar.title
    }
    SymbolButton {
        id: button_add
        objectName: "button_add"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 2
        text: "\uf055"
        font.pixelSize: 30
        onReleased: bar.add_released()
    }
}
