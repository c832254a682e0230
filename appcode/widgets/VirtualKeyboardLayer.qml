import QtQuick
import QtQuick.Controls

// The stage unit's keyboard on the window's topmost layer, above the forms whose fields ask for it:
// as wide as the window and as high as the keyboard, which sizes itself from its width.
Loader {
    objectName: "virtual_keyboard_loader"
    parent: Overlay.overlay
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    z: 1000
    source: "VirtualKeyboardPanel.qml"
}
