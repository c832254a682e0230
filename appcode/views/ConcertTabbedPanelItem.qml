import QtQuick
import Zeltamar

ConcertTabbedPanelItemBase {
    id: root
    icon: "\uf008"
    label: MainApp.trans.get("Concert")

    HubTabCaption {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: layout_concert_flashing_point.top; bottomMargin: 8 }
        icon: root.icon
        label: root.label
    }

    // One dot that blinks on every beat in the beat's own strength.
    FlashingPointLabel {
        id: layout_concert_flashing_point
        objectName: "layout_concert_flashing_point"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        strength: 0
    }

    Connections {
        target: root.playing
        function onBeat_blinked(strength) { layout_concert_flashing_point.blink_now(strength) }
    }
}
