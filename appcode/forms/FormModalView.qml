import QtQuick
import QtQuick.Controls
import Zeltamar

// The full-window modal view of an edit form. It opens and closes with its form, and lays the
// form's error boxes over its content.
Popup {
    id: view
    required property PopupFormMixinBase form
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    // Whole-window and opaque, it covers everything beneath without being modal: Qt 6.4 gives
    // no wheel turn to a popup (a drop-down's list) while a modal one is open.
    modal: false
    focus: true
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: "#111214" }

    // Escape closes the form, not the window: the window's own Escape (quit) must not see it
    // while a form holds what the user typed.
    contentItem: FocusScope {
        id: content
        focus: true
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
        Keys.onEscapePressed: view.close()
        Keys.onBackPressed: view.close()
        transform: Translate { y: -view.lift }
    }

    // An on-screen keyboard covers the lower part of the window: the form moves up just enough
    // to keep the field being typed into above it, and back down when the keyboard goes.
    readonly property real lift: {
        if (!Qt.inputMethod.visible)
            return 0
        const keyboard = Qt.inputMethod.keyboardRectangle
        const field = content.Window.activeFocusItem
        if (keyboard.height <= 0 || !field)
            return 0
        let inside = false
        for (let item = field; item && !inside; item = item.parent)
            inside = item === content
        if (!inside)
            return 0
        const bottom = field.mapToItem(content, 0, field.height).y + view.y + 4
        return Math.max(0, bottom - keyboard.y)
    }

    Connections {
        target: view.form
        function onOpened_changed() {
            if (view.form.opened)
                view.open()
            else
                view.close()
        }
        function onErrors_requested(title, errors) {
            error_box.createObject(view.contentItem, { text: title, errors: errors })
        }
    }
    onClosed: form.on_view_closed()
    Component.onCompleted: if (form.opened) open()

    Component {
        id: error_box
        ErrorsBox { z: 100 }
    }
}
