import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

HubScreenBase {
    id: root
    objectName: "hub"
    tab_items: [tab_metronome, tab_concert, tab_settings]

    Item {
        id: hub_layout
        objectName: "hub_layout"
        anchors.fill: parent

        ColumnLayout {
            id: tabs
            objectName: "tabs"
            anchors.fill: parent
            spacing: 0

            TabBar {
                id: tabs_bar
                objectName: "tabs_bar"
                // the strip on the right is left to the footswitch indicator
                Layout.preferredWidth: hub_layout.width - 42
                Layout.preferredHeight: 42
                contentHeight: 42
                spacing: 1
                currentIndex: root.current_index
                onCurrentIndexChanged: root.current_index = currentIndex
                background: Rectangle { color: "#0b0c0e" }
                readonly property real header_width: (hub_layout.width - 42) / 3 - 1

                HubTabHeader { id: header_tab_metronome; objectName: "header_tab_metronome"; tab: tab_metronome; width: tabs_bar.header_width }
                HubTabHeader { id: header_tab_concert; objectName: "header_tab_concert"; tab: tab_concert; width: tabs_bar.header_width }
                HubTabHeader { id: header_tab_settings; objectName: "header_tab_settings"; tab: tab_settings; width: tabs_bar.header_width }
            }

            StackLayout {
                id: tabs_content
                objectName: "tabs_content"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: root.current_index

                MetronomeTabbedPanelItem { id: tab_metronome; objectName: "tab_metronome" }
                ConcertTabbedPanelItem { id: tab_concert; objectName: "tab_concert" }
                SettingsTabbedPanelItem { id: tab_settings; objectName: "tab_settings" }
            }
        }

        // The footswitch indicator, over the panel, in the strip the headers leave free. It asks;
        // the application connects or disconnects.
        HubMenuFootswitchButton {
            id: footswitch_button
            objectName: "footswitch_button"
            connected: MainApp.footswitch_state
            footswitch_disabled: MainApp.disabled_features.indexOf("footswitch") >= 0
            backend: MainApp.footswitch
            onReconnect_requested: MainApp._reconnect_footswitch(false, true)
            onDisconnect_requested: MainApp._disconnect_footswitch()
        }
    }
}
