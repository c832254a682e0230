import QtQuick
import Zeltamar

MetronomeTabbedPanelItemBase {
    id: root
    icon: "\uf04b"
    label: Captions.get("Metronome")

    HubTabCaption {
        anchors.fill: parent
        icon: root.icon
        label: root.label
    }
}
