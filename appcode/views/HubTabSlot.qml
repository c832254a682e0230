import QtQuick
import Zeltamar

// One tab's place in the hub's panel. The tab is loaded by its file the first time it is shown, so a
// tab the user does not open costs nothing at start-up, not even the reading of its types; until
// then a stand-in gives the tab bar its glyph and caption and the hub a tab that does nothing.
Item {
    id: slot
    property bool shown: false
    property alias icon: stand_in.icon
    property alias label: stand_in.label
    property url tab_source
    property string tab_name
    // What the tab bar and the hub see: the tab once made, its stand-in before.
    readonly property HubMenuButtonBase tab: loader.item ? loader.item as HubMenuButtonBase : stand_in

    HubTabStandIn {
        id: stand_in
        visible: false
    }

    Loader {
        id: loader
        anchors.fill: parent
        // Made synchronously, so the hub's switch handlers already find the tab; kept once made.
        function make() {
            if (!item)
                setSource(slot.tab_source, { objectName: slot.tab_name })
        }
        Component.onCompleted: if (slot.shown) make()
    }
    onShownChanged: if (shown) loader.make()
}
