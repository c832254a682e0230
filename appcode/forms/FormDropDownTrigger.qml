import QtQuick
import QtQuick.Controls
import Zeltamar

// A full-width button showing the label of its choice; releasing it opens the list.
FormDropDownTriggerBase {
    id: root
    property alias button: trigger_button
    property alias dropdown: dropdown
    implicitWidth: 200
    implicitHeight: 36

    Button {
        id: trigger_button
        anchors.fill: parent
        text: root.text
        font.pixelSize: 18
        onClicked: dropdown.open()
    }
    FormDropDown {
        id: dropdown
        objectName: "dropdown"
        trigger: root
        model: root.options
        onSelect: (text, value) => root.select_value(text, value)
    }
}
