import QtQuick
import QtQuick.Layouts
import Zeltamar

HubScreenBase {
    id: root
    objectName: "hub"
    // Qt 6.4 writes this list of objects into the type info in a form its linter cannot read.
    tab_items: [slot_metronome.tab, slot_concert.tab, slot_settings.tab] // qmllint disable type

    Item {
        id: hub_layout
        objectName: "hub_layout"
        anchors.fill: parent

        ColumnLayout {
            id: tabs
            objectName: "tabs"
            anchors.fill: parent
            spacing: 0

            // The tab headers, side by side, 1 px apart on the bar's dark ground; a tap on one
            // shows its tab.
            Rectangle {
                id: tabs_bar
                objectName: "tabs_bar"
                // the strip on the right is left to the footswitch indicator
                Layout.preferredWidth: hub_layout.width - 42
                Layout.preferredHeight: 42
                color: "#0b0c0e"
                property int currentIndex: root.current_index
                onCurrentIndexChanged: root.current_index = currentIndex
                readonly property real header_width: (hub_layout.width - 42) / 3 - 1

                Row {
                    spacing: 1
                    HubTabHeader {
                        id: header_tab_metronome; objectName: "header_tab_metronome"; tab: slot_metronome.tab; width: tabs_bar.header_width
                        checked: tabs_bar.currentIndex === 0; onClicked: root.current_index = 0
                    }
                    HubTabHeader {
                        id: header_tab_concert; objectName: "header_tab_concert"; tab: slot_concert.tab; width: tabs_bar.header_width
                        checked: tabs_bar.currentIndex === 1; onClicked: root.current_index = 1
                    }
                    HubTabHeader {
                        id: header_tab_settings; objectName: "header_tab_settings"; tab: slot_settings.tab; width: tabs_bar.header_width
                        checked: tabs_bar.currentIndex === 2; onClicked: root.current_index = 2
                    }
                }
            }

            StackLayout {
                id: tabs_content
                objectName: "tabs_content"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: root.current_index

                // Each tab is made when first shown; its slot gives the tab bar the glyph and
                // caption the tab itself sets.
                HubTabSlot {
                    id: slot_metronome
                    shown: root.current_index === 0
                    icon: "\uf04b"
                    label: MainApp.trans.get("Metronome")
                    tab_source: "metronome/MetronomeTabbedPanelItem.qml"; tab_name: "tab_metronome"
                }
                HubTabSlot {
                    id: slot_concert
                    shown: root.current_index === 1
                    icon: "\uf008"
                    label: MainApp.trans.get("Concert")
                    tab_source: "ConcertTabbedPanelItem.qml"; tab_name: "tab_concert"
                }
                HubTabSlot {
                    id: slot_settings
                    shown: root.current_index === 2
                    icon: "\uf085"
                    label: MainApp.trans.get("Settings")
                    tab_source: "SettingsTabbedPanelItem.qml"; tab_name: "tab_settings"
                }
            }
        }

        // The footswitch indicator, over the panel, in the strip the headers leave free. It asks;
        // the application connects or disconnects.
        HubMenuFootswitchButton {
            id: footswitch_button
            objectName: "footswitch_button"
            connected: MainApp.footswitch_state
            footswitch_disabled: MainApp.feature_disabled("footswitch")
            backend: MainApp.footswitch
            onReconnect_requested: MainApp._reconnect_footswitch(false, true)
            onDisconnect_requested: MainApp._disconnect_footswitch()
        }
    }
}
