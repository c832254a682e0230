import QtQuick

// The press logic of the first screen's buttons, without Quick Controls (whose module costs a good
// part of the start-up): `pressed` as the finger lands; `released` and `clicked` when it lifts over
// the button; `canceled` when it lifts elsewhere or the press is taken away. `down` shows the press
// while the finger stays over the button. The button draws its own face from `down`.
Item {
    id: button
    readonly property bool down: finger.pressed && button.contains(Qt.point(finger.x, finger.y))
    signal pressed()
    signal released()
    signal clicked()
    signal canceled()

    // Takes each touch point on its own (a MouseArea sees only the one touch made into the mouse),
    // so a finger resting elsewhere on the screen blocks no button; the mouse counts as one more.
    // Being an item, it gets no press that something above it has taken.
    MultiPointTouchArea {
        anchors.fill: parent
        // The first finger on the button is its press; others on it change nothing.
        touchPoints: [TouchPoint { id: finger }]
        onPressed: (points) => {
            if (points.includes(finger))
                button.pressed()
        }
        onReleased: (points) => {
            if (!points.includes(finger))
                return
            if (button.contains(Qt.point(finger.x, finger.y))) {
                button.released()
                button.clicked()
            } else {
                button.canceled()
            }
        }
        onCanceled: (points) => {
            if (points.includes(finger))
                button.canceled()
        }
    }
}
