import QtQuick
import QtQuick.VirtualKeyboard

// The on-screen keyboard of the stage unit, inside the window (no second window on a full-screen
// display). It rises from the bottom edge while a field takes input; number fields get the digit
// layout from their input method hints.
InputPanel {
    id: input_panel
    objectName: "input_panel"
    z: 1000
    width: parent ? parent.width : 0
    y: parent ? (active ? parent.height - height : parent.height) : 0
    Behavior on y { NumberAnimation { duration: 150 } }
}
