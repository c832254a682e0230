import QtQuick
import QtQuick.Controls
import Zeltamar

// A small whole number: decimal digits only, 3 at most from typing and pasting. An on-screen
// keyboard shows its digit layout.
FormNumberInputBase {
    id: root
    property alias font: field.font
    implicitWidth: 80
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
        inputMethodHints: Qt.ImhDigitsOnly
        onAccepted: focus = false
    }
}
