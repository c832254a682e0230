import QtQuick

// The press logic of the first screen's buttons, without Quick Controls (whose module costs a good
// part of the start-up): `pressed` as the finger lands; `released` and `clicked` when it lifts over
// the button; `canceled` when it lifts elsewhere or the press is taken away. `down` shows the press
// while the finger stays over the button. The button draws its own face from `down`.
Item {
    id: button
    readonly property bool down: area.pressed && area.containsMouse
    signal pressed()
    signal released()
    signal clicked()
    signal canceled()

    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: button.pressed()
        onReleased: (mouse) => {
            if (area.contains(Qt.point(mouse.x, mouse.y)))
                button.released()
            else
                button.canceled()
        }
        onClicked: button.clicked()
        onCanceled: button.canceled()
    }
}
