import QtQuick
import QtQuick.Controls
import Zeltamar

ApplicationWindow {
    id: window
    objectName: "main_window"
    title: MainApp.title
    color: "#111214"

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
