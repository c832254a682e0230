import QtQuick
import QtQuick.Controls
import Zeltamar

// One row of the training popup: its label and its switch.
TrainingSwitchDescriptionBase {
    id: root
    implicitHeight: Math.max(20, row_label.implicitHeight, training_switch_button.implicitHeight)

    Label {
        id: row_label
        anchors.left: parent.left
        anchors.right: training_switch_button.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: 17
        color: "#ffffff"
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WordWrap
    }

    SwitchTraining {
        id: training_switch_button
        objectName: "training_switch_button"
        w_root: root
        width: root.width * 0.3
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
