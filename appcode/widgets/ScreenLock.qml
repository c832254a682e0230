import QtQuick
import QtQuick.Controls
import Zeltamar

// Locks the whole window: a faint veil that swallows every touch, with one way out, an invisible
// square in the bottom-left corner.
Popup {
    id: root
    objectName: "screen_lock"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.1) }

    contentItem: Item {
        id: lock_layout
        objectName: "lock_layout"
        focus: true
        // Escape or Back releases the lock the same way as the corner square, so the tab's lock
        // and the overlay never disagree.
        Keys.onEscapePressed: MainApp.screen_locked = false
        Keys.onBackPressed: MainApp.screen_locked = false

        Button {
            id: button_unlock
            objectName: "button_unlock"
            x: 2
            y: lock_layout.height - 2 - height
            width: 64
            height: 64
            opacity: 0
            onPressed: MainApp.screen_locked = false
        }
    }
}
