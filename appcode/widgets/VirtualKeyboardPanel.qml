import QtQuick
import QtQuick.VirtualKeyboard

// The on-screen keyboard of the stage unit, inside the window (no second window on a full-screen
// display). Its holder lies along the window's bottom edge; it rises from below the edge while a
// field takes input. Number fields get the digit layout from their input method hints.
InputPanel {
    id: input_panel
    objectName: "input_panel"
    y: active ? 0 : height
    Behavior on y { NumberAnimation { duration: 150 } }
}
