import QtQuick
import QtQuick.Controls

// The list of a drop-down: as wide as its trigger, on black, below the trigger when there is
// room and above it otherwise; it closes after a selection.
Popup {
    id: list
    required property Item trigger
    property alias model: options.model
    signal select(string text, var value)

    padding: 0
    width: trigger.width
    // Where the trigger's bottom lies in the window, and the room under it.
    readonly property real below: trigger.mapToItem(null, 0, trigger.height).y
    readonly property real room_below: trigger.Window.height - below
    readonly property real room_above: below - trigger.height
    readonly property real wanted: options.contentHeight
    height: Math.min(wanted, Math.max(room_below, room_above))
    y: (wanted <= room_below || room_below >= room_above) ? trigger.height : -height

    background: Rectangle { color: Qt.rgba(0, 0, 0, 1) }

    contentItem: ListView {
        id: options
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A list longer than its box shows its bar from the start: options past the edge are not
        // missed, and the list turns with the wheel as well as by drag.
        ScrollBar.vertical: ScrollBar {
            objectName: "dropdown_scroll_bar"
            width: 8
            policy: options.contentHeight > options.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        delegate: FormDropDownOption {
            required property var modelData
            objectName: "option_" + modelData.text
            width: ListView.view.width
            text: modelData.text
            value: modelData.value
            onClicked: {
                list.select(text, value)
                list.close()
            }
        }
    }
}
