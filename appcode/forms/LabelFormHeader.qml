import QtQuick
import QtQuick.Controls

// The title row of a popup form: bold, left, as tall as its text, with a 1 dp line in the
// form's blue along its bottom edge. The title is shown literally.
Label {
    id: root
    textFormat: Text.PlainText
    font.pixelSize: 22
    font.bold: true
    lineHeight: 1
    horizontalAlignment: Text.AlignLeft
    wrapMode: Text.Wrap

    Rectangle {
        objectName: "underline"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#2FA7D4"
        z: -1
    }
}
