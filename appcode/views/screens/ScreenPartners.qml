import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenPartnersBase {
    id: root
    objectName: "screen_partners"
    server_api: MainApp.server_api
    // Qt 6.4's linter reads no member of a map.
    lang: MainApp.settings.lang || "EN" // qmllint disable type
    temp_dir: MainApp.temp_dir

    Rectangle { anchors.fill: parent; color: "#111214" }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(46, root.height * 0.2)
            Layout.maximumHeight: 46
            spacing: 0
            SymbolButton {
                objectName: "button_back"
                Layout.preferredWidth: root.width * 0.2
                Layout.fillHeight: true
                text: "\uf053"
                font.pixelSize: 32
                onReleased: root.back()
            }
            ScreenTitle {
                Layout.preferredWidth: root.width * 0.6
                Layout.fillHeight: true
                text: MainApp.trans.get("Partners")
            }
            Button {
                objectName: "toggle_show_all"
                Layout.preferredWidth: root.width * 0.2
                Layout.fillHeight: true
                checkable: true
                text: MainApp.trans.get("all_2")
                font.pixelSize: 20
                onToggled: root.toggle_show_all(checked)
            }
        }

        Flickable {
            id: partners_scroll
            objectName: "partners_scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: partners_grid.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded; height: 10 }
            Row {
                id: partners_grid
                objectName: "partners_grid"
                padding: 10
                spacing: 10
                height: partners_scroll.height
                // Every tile a square 30 less than the strip's height.
                readonly property real tile: Math.max(0, partners_scroll.height - 30)
                Repeater {
                    model: root.tiles
                    ClickableImageBox {
                        required property var modelData
                        width: partners_grid.tile
                        height: partners_grid.tile
                        url: modelData.url
                        source: modelData.source
                    }
                }
            }
        }

        // Two halves: the donation link (absent where donations are disabled) and "Become partner".
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            IfBlock {
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; leftMargin: 10; topMargin: 5 }
                width: parent.width / 2 - 10
                should_display: !MainApp.feature_disabled("donations")
                HyperlinkLabel {
                    objectName: "link_buy_me_coffe"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: "[ref=url][u]" + MainApp.trans.get("Buy me a coffe") + "[/u][/ref]"
                    url: root.buy_me_coffe_url
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                }
            }
            HyperlinkLabel {
                objectName: "link_become_partner"
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; rightMargin: 10; topMargin: 5 }
                width: parent.width / 2 - 10
                text: "[ref=url][u]" + MainApp.trans.get("Become partner") + "[/u][/ref]"
                url: root.become_partner_url
                font.pixelSize: 18
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignTop
            }
        }
    }
}
