import QtQuick
import Zeltamar

SettingsTabbedPanelItemBase {
    id: root
    icon: "\uf085"
    label: Captions.get("Settings")

    HubTabCaption {
        anchors.fill: parent
        icon: root.icon
        label: root.label
    }
}
