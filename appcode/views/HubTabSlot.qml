import QtQuick
import Zeltamar

// One tab's place in the hub's panel. The tab is made the first time it is shown, so a tab the user
// does not open costs nothing at start-up; until then a stand-in gives the tab bar its glyph and
// caption and the hub a tab that does nothing.
Item {
    id: slot
    property bool shown: false
    property alias icon: stand_in.icon
    property alias label: stand_in.label
    property Component tab_component
    // What the tab bar and the hub see: the tab once made, its stand-in before.
    readonly property Item tab: loader.item ? loader.item : stand_in

    HubTabStandIn {
        id: stand_in
        visible: false
    }

    Loader {
        id: loader
        property bool made: false
        anchors.fill: parent
        // Made synchronously, so the hub's switch handlers already find the tab; kept once made.
        active: slot.shown || made
        sourceComponent: slot.tab_component
        onLoaded: made = true
    }
}
