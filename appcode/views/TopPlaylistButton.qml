import QtQuick
import QtQuick.Controls
import Zeltamar

// One virtual playlist on top of the playlist selector: a release loads it at once.
Button {
    id: root
    // The virtual playlist, and the selector that holds the button.
    property var w_data
    property PlaylistSelectorBoxBase box
    font.pixelSize: 18
    // The row is low: the caption takes the button's whole height and shrinks to it.
    topPadding: 0
    bottomPadding: 0
    // Set once, when built: the untranslated name stays in w_data for the choice itself.
    Component.onCompleted: text = box.caption(w_data.name)
    onReleased: box.select(w_data)

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: "#ffffff"
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: root.down ? Qt.rgba(0.3, 0.3, 0.3, 1) : Qt.rgba(0.2, 0.2, 0.2, 1)
        border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
        border.width: 1
    }
}
