import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A popup over the whole window: a title above a thin line, then the content, on four fifths of
// the window and centred. A touch outside it, or Escape, dismisses it at once.
Popup {
    id: popup
    property string title: ""
    default property alias content: body.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.round(parent.width * 0.8) : 0
    height: parent ? Math.round(parent.height * 0.8) : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    enter: null
    exit: null
    padding: 0

    // The veil fades with the popup.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.7)
        opacity: popup.opacity
    }
    background: Rectangle {
        color: "#1e2126"
        border.color: "#5a5f68"
        border.width: 1
    }
    contentItem: ColumnLayout {
        spacing: 0
        focus: true
        // Escape belongs to the popup while it is open, not to the window's quit key.
        Keys.onShortcutOverride: (event) => event.accepted = (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: popup.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: "#ffffff"
            elide: Text.ElideRight
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            color: "#3ba3d0"
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
