import QtQuick
import Zeltamar

ConcertTabbedPanelItemBase {
    id: root
    icon: "\uf008"
    label: MainApp.trans.get("Concert")

    HubTabCaption {
        anchors.fill: parent
        icon: root.icon
        label: root.label
    }
}
