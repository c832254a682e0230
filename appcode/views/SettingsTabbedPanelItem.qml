import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

SettingsTabbedPanelItemBase {
    id: root
    icon: "\uf085"
    label: MainApp.trans.get("Settings")

    Rectangle {
        anchors.fill: parent
        color: "#111214"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 8
        contentHeight: settings_grid.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        SettingsGridLayout {
            id: settings_grid
            objectName: "settings_grid"
            width: scroller.width
            height: implicitHeight
            window_width: root.Window.window ? root.Window.window.width : 0

            SettingsTile {
                objectName: "tile_account"; icon: "\uf007"; label: MainApp.trans.get("account")
                grid: settings_grid; index: 0
                onReleased: root.show_online_account()
            }
            SettingsTile {
                objectName: "tile_preferences"; icon: "\uf1de"; label: MainApp.trans.get("preferences")
                grid: settings_grid; index: 1
                onReleased: root.show_preferences()
            }
            SettingsTile {
                objectName: "tile_songs"; icon: "\uf001"; label: MainApp.trans.get("songs")
                grid: settings_grid; index: 2
                onReleased: root.show_songs()
            }
            SettingsTile {
                objectName: "tile_playlists"; icon: "\u03a9"; label: MainApp.trans.get("playlists")
                grid: settings_grid; index: 3
                onReleased: root.show_playlists()
            }
            SettingsTile {
                objectName: "tile_sounds"; icon: "\uf09b"; label: MainApp.trans.get("sounds")
                grid: settings_grid; index: 4
                onReleased: root.show_click_sounds_popup()
            }
            SettingsTile {
                objectName: "tile_language"; icon: "\uf1ab"; label: MainApp.trans.get("language")
                grid: settings_grid; index: 5
                onReleased: root.show_switch_language_popup()
            }
            SettingsTile {
                objectName: "tile_footswitch"; icon: "\uf287"; label: MainApp.trans.get("footswitch")
                grid: settings_grid; index: 6
                enabled: !root.footswitch_disabled
                onReleased: root.configure_footswitch()
            }
            SettingsTile {
                objectName: "tile_backups"; icon: "\u00fe"; label: MainApp.trans.get("backups")
                grid: settings_grid; index: 7
                onReleased: root.show_backups()
            }
            SettingsTile {
                objectName: "tile_partners"; icon: "\uf295"; label: MainApp.trans.get("partners")
                grid: settings_grid; index: 8
                onReleased: root.show_partners()
            }
            SettingsTile {
                objectName: "tile_help"; icon: "\uf059"; label: MainApp.trans.get("help/info")
                grid: settings_grid; index: 9
                onReleased: root.show_about()
            }
        }
    }

    // Popups are made anew at every press and go when closed.
    Component {
        id: click_sound_popup
        PopupSelectClickSound {}
    }
    Component {
        id: language_popup
        PopupSelectLanguage {}
    }
    Component {
        id: online_account_popup
        PopupOnlineAccount {}
    }
    onOnline_account_popup_requested: (title) => online_account_popup.createObject(root, { title: title }).open()
    onClick_sounds_popup_requested: (title) => click_sound_popup.createObject(root, { title: title }).open()
    onSwitch_language_popup_requested: (title) => language_popup.createObject(root, { title: title }).open()
}
