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
                objectName: "tile_account"; glyph: "\uf007"; label: MainApp.trans.get("account")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(0); y: settings_grid.tile_y(0)
                onReleased: root.show_online_account()
            }
            SettingsTile {
                objectName: "tile_preferences"; glyph: "\uf1de"; label: MainApp.trans.get("preferences")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(1); y: settings_grid.tile_y(1)
                onReleased: root.show_preferences()
            }
            SettingsTile {
                objectName: "tile_songs"; glyph: "\uf001"; label: MainApp.trans.get("songs")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(2); y: settings_grid.tile_y(2)
                onReleased: root.show_songs()
            }
            SettingsTile {
                objectName: "tile_playlists"; glyph: "\u03a9"; label: MainApp.trans.get("playlists")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(3); y: settings_grid.tile_y(3)
                onReleased: root.show_playlists()
            }
            SettingsTile {
                objectName: "tile_sounds"; glyph: "\uf09b"; label: MainApp.trans.get("sounds")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(4); y: settings_grid.tile_y(4)
                onReleased: root.show_click_sounds_popup()
            }
            SettingsTile {
                objectName: "tile_language"; glyph: "\uf1ab"; label: MainApp.trans.get("language")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(5); y: settings_grid.tile_y(5)
                onReleased: root.show_switch_language_popup()
            }
            SettingsTile {
                objectName: "tile_footswitch"; glyph: "\uf287"; label: MainApp.trans.get("footswitch")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(6); y: settings_grid.tile_y(6)
                enabled: !root.footswitch_disabled
                onReleased: root.configure_footswitch()
            }
            SettingsTile {
                objectName: "tile_backups"; glyph: "\u00fe"; label: MainApp.trans.get("backups")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(7); y: settings_grid.tile_y(7)
                onReleased: root.show_backups()
            }
            SettingsTile {
                objectName: "tile_partners"; glyph: "\uf295"; label: MainApp.trans.get("partners")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(8); y: settings_grid.tile_y(8)
                onReleased: root.show_partners()
            }
            SettingsTile {
                objectName: "tile_help"; glyph: "\uf059"; label: MainApp.trans.get("help/info")
                width: settings_grid.tile_size; height: settings_grid.tile_size
                x: settings_grid.tile_x(9); y: settings_grid.tile_y(9)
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
