import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

WaitForResponsePopupBase {
    id: root
    current_request: MainApp.current_request

    Connections {
        target: root
        function onOpen_requested() { waiting_popup.open() }
        function onDismiss_requested() { waiting_popup.close() }
    }

    TitledPopup {
        id: waiting_popup
        objectName: "waiting_popup"
        title: MainApp.trans.get("Loading")
        onClosed: root.after_dismiss()

        NumberAnimation on opacity {
            running: root.closing
            to: 0
            duration: 200
            onFinished: root.after_close()
        }

        ColumnLayout {
            id: network_popup_container
            objectName: "network_popup_container"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.topMargin: 50
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            spacing: 0

            // The loader and the message share the height above the button equally.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 1
                visible: root.loader_shown
                Image {
                    id: network_loader_image
                    objectName: "network_loader_image"
                    anchors.centerIn: parent
                    // Shrunk to its cell, never enlarged.
                    width: Math.min(parent.width, implicitWidth)
                    height: Math.min(parent.height, implicitHeight)
                    source: root.loader_source
                    fillMode: Image.PreserveAspectFit
                }
            }
            Label {
                objectName: "waiting_message"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 1
                text: root.text
                textFormat: Text.PlainText
                font.pixelSize: 20
                // A long server message shrinks to fit rather than run under the button.
                fontSizeMode: Text.Fit
                minimumPixelSize: 12
                color: "#ffffff"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Button {
                id: popup_button
                objectName: "popup_button"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: waiting_popup.width - 60
                Layout.preferredHeight: 42
                text: root.ok_text
                font.pixelSize: 14
                onClicked: root.close()
            }
        }
    }
}
