import QtQuick
import QtQuick.Controls
import Zeltamar

// A 36 dp square toggle; "X" while it is down.
FormCheckboxInputBase {
    id: root
    width: 36
    height: 36
    implicitWidth: 36
    implicitHeight: 36

    Button {
        id: toggle_button
        anchors.fill: parent
        text: root.text
        checked: root.state === "down"
        // A toggle button changes on the press, not the release.
        onPressed: root.toggle()
    }
}
