import QtQuick
import Zeltamar

SettingsTabbedPanelItemBase {
    id: root
    icon: "\uf085"
    label: MainApp.trans.get("Settings")

    HubTabCaption {
        anchors.fill: parent
        icon: root.icon
        label: root.label
    }
}
