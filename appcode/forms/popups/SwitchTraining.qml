import QtQuick
import QtQuick.Controls
import Zeltamar

// A row's switch: its position becomes the row's state.
Switch {
    id: root
    property TrainingSwitchDescriptionBase w_root: null
    onCheckedChanged: if (root.w_root) root.w_root.switch_state = root.checked
}
