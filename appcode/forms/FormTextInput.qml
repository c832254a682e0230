import QtQuick
import QtQuick.Controls
import Zeltamar

// Free text: any character, 64 at most from typing and pasting; no word suggestions.
FormTextInputBase {
    id: root
    // Shows mask characters instead of what is typed.
    property bool password: false
    property alias font: field.font
    implicitWidth: 200
    implicitHeight: 36
    editor: field

    TextField {
        id: field
        anchors.fill: parent
        focus: true
        text: root.text
        onTextChanged: root.text = text
        font.pixelSize: 18
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        echoMode: root.password ? TextInput.Password : TextInput.Normal
        inputMethodHints: Qt.ImhNoPredictiveText
        // Single line: Enter ends the editing.
        onAccepted: focus = false
    }
}
