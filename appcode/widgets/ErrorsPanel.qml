import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The box of an error overlay: title, the rendered messages and the acknowledging button.
Rectangle {
    id: panel
    required property ErrorsBoxBase box
    property string button_name: ""
    readonly property alias button: ok_button
    readonly property alias message_view: message_view
    color: Qt.rgba(0.2, 0.2, 0.2, 1)
    border.color: Qt.rgba(0.8, 0.8, 0.8, 1)
    border.width: 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 24

        Label {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight + 16
            text: panel.box.text
            textFormat: Text.PlainText
            font.pixelSize: 30
            font.bold: true
            color: "#ffffff"
            wrapMode: Text.Wrap
            leftPadding: 8
            rightPadding: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        // A long list of errors scrolls here rather than run under the button.
        Flickable {
            id: message_view
            objectName: "errors_message_view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: message_label.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            // Shown only while some of the text is out of sight, and then all the time, bright enough
            // to be seen on the panel: a bar over a message that fits sends the eye after more text.
            ScrollBar.vertical: ScrollBar {
                objectName: "errors_scroll_bar"
                policy: message_view.contentHeight > message_view.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                contentItem: Rectangle { implicitWidth: 6; radius: 3; color: Qt.rgba(0.8, 0.8, 0.8, 1) }
            }
            Label {
                id: message_label
                width: message_view.width
                // Every message ends its line; an empty line after the last would only add a
                // line's height to scroll to.
                text: panel.box.message.replace(/\n+$/, "")
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: "#ffffff"
                wrapMode: Text.Wrap
                leftPadding: 8
                rightPadding: 8
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
            }
        }
        RowLayout {
            // A layout fills by default: without these the row would share the message's height.
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.minimumHeight: 48
            Layout.preferredHeight: 48
            Layout.maximumHeight: 48
            spacing: 25
            Button {
                id: ok_button
                objectName: panel.button_name
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: panel.box.ok_text
                font.pixelSize: 18
                onPressed: panel.box.ok()
            }
        }
    }
}
