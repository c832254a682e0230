import QtQuick
import Zeltamar

MetronomeTabbedPanelItemBase {
    id: root
    icon: "\uf04b"
    label: MainApp.trans.get("Metronome")

    HubTabCaption {
        anchors.fill: parent
        icon: root.icon
        label: root.label
    }
}
