import QtQuick
import QtQuick.Controls
import Zeltamar

ApplicationWindow {
    id: window
    objectName: "main_window"
    title: MainApp.title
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
        onActivated: MainApp.on_quit_key()
    }

    Item {
        id: main_root
        objectName: "main_root"
        anchors.fill: parent
        Component.onCompleted: MainApp.root_widget = main_root

        function push_screen(source, properties) {
            return sm.push(source, properties)
        }
        function pop_screen() {
            sm.pop()
        }

        StackView {
            id: sm
            objectName: "sm"
            anchors.fill: parent
            onBusyChanged: ScreenHelper.on_transition_finished()

            pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 } }
            pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
            popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 } }
            popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

            initialItem: HubScreen {}
        }
        // Error overlays are added here, after the screen manager, so they lie over every screen.
    }
}
