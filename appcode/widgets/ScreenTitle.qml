import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The title in the top bar of a secondary screen, on a faint light band.
Label {
    Layout.fillWidth: true
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    leftPadding: 20
    rightPadding: 20
    font.pixelSize: 32
    color: "#ffffff"
    textFormat: Text.PlainText
    elide: Text.ElideRight
    // A long title (German on the small unit) shrinks before it is cut.
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 18
    background: Rectangle { color: Qt.rgba(1, 1, 1, 0.1) }
}
