import QtQuick
import Zeltamar

// A plain window: the first frame loads nothing of Quick Controls; the screens and popups that use
// it load it when first opened.
Window {
    id: window
    objectName: "main_window"
    title: MainApp.title
    // The content is laid out at the real size from the start, so no text is set at a size
    // nobody sees.
    width: MainApp.window_size.width
    height: MainApp.window_size.height
    color: "#111214"
    // Dark throughout: a control that keeps the style's own colours still reads on this ground.
    palette {
        window: "#111214"
        windowText: "#e0e0e0"
        base: "#1c1f24"
        text: "#e0e0e0"
        button: "#3a3f47"
        buttonText: "#f0f0f0"
        brightText: "#ffffff"
        highlight: "#5a7fb0"
        highlightedText: "#ffffff"
        toolTipBase: "#2b2f36"
        toolTipText: "#f0f0f0"
        mid: "#2b2f36"
        midlight: "#4a4f57"
        dark: "#0b0c0e"
        light: "#5a5f68"
        placeholderText: "#8c9096"
    }

    onClosing: MainApp.on_request_close()

    // The quit keys close the window the same way as its close control.
    Shortcut {
        objectName: "quit_keys"
        sequences: Qt.platform.os === "osx" ? ["Escape", StandardKey.Quit, "Ctrl+W"] : ["Escape"]
        context: Qt.ApplicationShortcut
        onActivated: if (MainApp.on_quit_key()) window.close()
    }

    Item {
        id: main_root
        objectName: "main_root"
        anchors.fill: parent

        ScreenStack {
            id: sm
            objectName: "sm"
            anchors.fill: parent
            initialItem: hub
            onBusyChanged: ScreenHelper.on_transition_finished(currentItem, busy)
            onDepthChanged: ScreenHelper.set_stack_depth(depth)

            HubScreen {
                id: hub
                anchors.fill: parent
            }
        }
        Component.onCompleted: ScreenHelper.set_stack_depth(sm.depth)

        Connections {
            target: ScreenHelper
            function onPush_requested(source, properties) {
                const screen = sm.push(source, properties)
                ScreenHelper.screen_pushed(screen, sm.busy)
            }
            function onPop_requested() { sm.pop() }
        }

        // Error overlays are made here, after the screen manager, so they lie over every screen.
        // Each is read from its file when first needed, so start-up does not compile their types.
        function make_overlay(file, properties) {
            return Qt.createComponent(file).createObject(main_root, properties)
        }
        Connections {
            target: MainApp
            function onLogin_requested(title) {
                main_root.make_overlay("appcode/forms/popups/PopupLoginForm.qml", { title: title }).open()
            }
        }
        // Each web-service request gets a waiting popup of its own.
        Connections {
            target: MainApp.server_api
            function onPopup_requested(request) {
                main_root.make_overlay("appcode/widgets/WaitForResponsePopup.qml", { request: request })
            }
        }
        Connections {
            target: MainApp
            function onError_requested(title, message) {
                main_root.make_overlay("appcode/widgets/ErrorsBoxMainScreen.qml",
                                       { text: title, errors: [["", message]] })
            }
            function onNot_logged_in_box_requested() {
                const box = main_root.make_overlay("appcode/widgets/NotLoggedInBox.qml", {})
                box.login_popup_requested.connect((title) => MainApp.open_login_popup(title))
                box.open()
            }
        }
    }

    // The lock's veil is read and made the first time the screen locks.
    property var screen_lock: null
    Connections {
        target: MainApp
        function onScreen_locked_changed() {
            if (MainApp.screen_locked && !window.screen_lock)
                window.screen_lock = Qt.createComponent("appcode/widgets/ScreenLock.qml").createObject(window)
            if (!window.screen_lock)
                return
            if (MainApp.screen_locked)
                window.screen_lock.open()
            else
                window.screen_lock.close()
        }
    }

    // Only the stage unit has no keyboard of its own; elsewhere the module is not even loaded.
    // It lies on the topmost layer, above the forms whose fields ask for it.
    Component.onCompleted: {
        if (MainApp.device === "raspberry")
            Qt.createComponent("appcode/widgets/VirtualKeyboardLayer.qml").createObject(window.contentItem)
    }
}
