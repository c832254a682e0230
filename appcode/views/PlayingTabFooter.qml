import QtQuick
import QtQuick.Layouts
import Zeltamar

// The footer of icon buttons both playing tabs share: the lock first, play last, the tab's own
// buttons (and spacers) between them, all square and at most 60 px.
RowLayout {
    id: footer
    // Names the items as the tab's others are named: "button_<tab>_lock", "button_<tab>_play_pause".
    required property string tab
    required property bool locked
    required property bool play
    readonly property real button_size: Math.min(60, height)
    default property alias buttons: own_buttons.data
    signal lock_released()
    signal play_pressed()

    spacing: 12

    // Toggles: the first pair while off, the second while on; white, then red.
    SymbolLabelToggleButton {
        objectName: "button_" + footer.tab + "_lock"
        Layout.preferredWidth: footer.button_size
        Layout.preferredHeight: footer.button_size
        values: [["\uf023", [1, 1, 1, 1]], ["\uf023", [1, 0, 0, 1]]]
        enabled: footer.locked
        label: MainApp.trans.get("lock")
        onReleased: footer.lock_released()
    }
    RowLayout {
        id: own_buttons
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: footer.spacing
    }
    SymbolLabelToggleButton {
        objectName: "button_" + footer.tab + "_play_pause"
        Layout.preferredWidth: footer.button_size
        Layout.preferredHeight: footer.button_size
        values: [["\uf04b", [1, 1, 1, 1]], ["\uf04c", [1, 0, 0, 1]]]
        enabled: footer.play
        label: MainApp.trans.get("play")
        // Acts on press: the click starts as the finger lands.
        onPressed: footer.play_pressed()
    }
}
