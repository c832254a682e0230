import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The training setup popup over the whole window: the switches on the left, start, disable and
// close on the right. It opens and closes as its state says.
Popup {
    id: popup
    required property TrainingPopupState logic
    objectName: "popup_configure_training_mode"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    closePolicy: Popup.NoAutoClose
    onClosed: if (popup.logic && popup.logic.is_open) popup.logic.dismiss()
    // Made when its state first opens, so it opens as it is made.
    Component.onCompleted: if (popup.logic && popup.logic.is_open) popup.open()

    Connections {
        target: popup.logic
        function onIs_openChanged() {
            if (popup.logic.is_open)
                popup.open()
            else
                popup.close()
        }
    }

    background: Rectangle { color: "#1c1f24" }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: MainApp.trans.get("Configure training")
            font.pixelSize: 22
            color: "#f0f0f0"
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                id: popup_configure_training_mode_layout
                objectName: "popup_configure_training_mode_layout"
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Qt.rgba(0.15, 0.15, 0.15, 1)
                Column {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    TrainingSwitchDescription { width: parent.width; w_root: popup.logic; text: MainApp.trans.get("Change tempo by"); setting_name: "change_tempo_by" }
                    TrainingSwitchDescription { width: parent.width; w_root: popup.logic; text: MainApp.trans.get("Change tempo by"); setting_name: "change_tempo_by" }
                    TrainingSwitchDescription { width: parent.width; w_root: popup.logic; text: MainApp.trans.get("Change tempo by"); setting_name: "change_tempo_by" }
                    TrainingSwitchDescription { width: parent.width; w_root: popup.logic; text: MainApp.trans.get("Silence every X clicks"); setting_name: "silence_every_x_clicks" }
                }
            }

            ColumnLayout {
                id: popup_configure_training_mode_buttons
                objectName: "popup_configure_training_mode_buttons"
                // A fifth of the width; the switches take the rest.
                Layout.preferredWidth: popup.availableWidth * 0.2
                Layout.maximumWidth: popup.availableWidth * 0.2
                Layout.fillWidth: false
                Layout.fillHeight: true
                spacing: 4
                ButtonGreen {
                    objectName: "button_training_start"
                    Layout.fillWidth: true; Layout.fillHeight: true
                    text: MainApp.trans.get("start")
                    onPressed: popup.logic.select()
                }
                ButtonRed {
                    objectName: "button_training_disable"
                    Layout.fillWidth: true; Layout.fillHeight: true
                    text: MainApp.trans.get("disable")
                    onPressed: popup.logic.disable()
                }
                Button {
                    objectName: "button_training_close"
                    Layout.fillWidth: true; Layout.fillHeight: true
                    text: MainApp.trans.get("close")
                    font.pixelSize: 18
                    onPressed: popup.logic.dismiss()
                }
            }
        }
    }
}
