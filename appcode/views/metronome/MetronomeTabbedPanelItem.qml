import QtQuick
import Zeltamar

MetronomeTabbedPanelItemBase {
    id: root
    icon: "\uf04b"
    label: MainApp.trans.get("Metronome")

    HubTabCaption {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: layout_metronome_flashing_points.top; bottomMargin: 8 }
        icon: root.icon
        label: root.label
    }

    // One dot per beat, rebuilt unlit whenever the pattern changes.
    Row {
        id: layout_metronome_flashing_points
        objectName: "layout_metronome_flashing_points"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 4
        // Twelve dots are wider than the small unit's screen: the row shrinks to fit.
        scale: Math.min(1, (root.width - 16) / Math.max(1, implicitWidth))
        transformOrigin: Item.Bottom

        Repeater {
            model: root.playing.clicks_params
            FlashingPointLabel {
                playing: root.playing
                index: model.index
                strength: modelData
                clickable: true
            }
        }
    }
}
