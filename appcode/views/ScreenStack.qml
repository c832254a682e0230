import QtQuick

// The window's screen manager: the hub at the bottom and the screens the navigator opens over it.
// A push makes the screen from its file and fades it in over 0.1 s as the one below fades out; a
// pop fades back and releases the screen it made. While a fade runs (`busy`) new presses wait, so a
// tap meant for one screen does not land on the other.
FocusScope {
    id: stack
    // The bottom screen, declared as a child so it is laid out at the window's size from the start.
    required property Item initialItem
    readonly property int depth: kept.items.length
    readonly property Item currentItem: kept.items.length > 0 ? kept.items[kept.items.length - 1] : null
    readonly property bool busy: kept.busy

    QtObject {
        id: kept
        property var items: [stack.initialItem]
        property bool busy: false
        property Item leaving: null
        property bool release_leaving: false
    }

    // Returns the screen made, or null when its file could not be made into one.
    function push(source, properties) {
        fading.complete()
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const below = currentItem
        const screen = component.createObject(stack, Object.assign({ opacity: 0 }, properties))
        if (!screen)
            return null
        screen.anchors.fill = stack
        kept.items = kept.items.concat([screen])
        fade(screen, below, false)
        return screen
    }

    function pop() {
        if (kept.items.length < 2)
            return null
        fading.complete()
        const top = kept.items[kept.items.length - 1]
        const below = kept.items[kept.items.length - 2]
        kept.items = kept.items.slice(0, -1)
        below.visible = true
        fade(below, top, true)
        return top
    }

    function fade(entering, leaving, release) {
        fade_in.target = entering
        fade_out.target = leaving
        kept.leaving = leaving
        kept.release_leaving = release
        kept.busy = true
        fading.start()
    }

    ParallelAnimation {
        id: fading
        NumberAnimation { id: fade_in; property: "opacity"; from: 0; to: 1; duration: 100 }
        NumberAnimation { id: fade_out; property: "opacity"; from: 1; to: 0; duration: 100 }
        onStopped: {
            const leaving = kept.leaving
            kept.leaving = null
            if (leaving) {
                if (kept.release_leaving)
                    leaving.destroy()
                else
                    leaving.visible = false
            }
            kept.busy = false
        }
    }

    // Over the screens while a fade runs: takes the presses (a press already under way still ends
    // where it began).
    MouseArea {
        anchors.fill: parent
        z: 1
        visible: stack.busy
        onWheel: (wheel) => wheel.accepted = true
        // Every finger, not only the one made into the mouse: the hub's buttons take each one.
        MultiPointTouchArea { anchors.fill: parent }
    }
}
