import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenPreferencesBase {
    id: root

    Rectangle { anchors.fill: parent; color: "#111214" }

    ScreenTitleBar {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainApp.trans.get("Preferences")
        onBack_released: root.back()
    }

    // Dragged by a pointer as by touch (a resistive panel reports as a mouse); a ScrollView drags
    // only under touch.
    Flickable {
        id: scroller
        objectName: "preferences_scroll"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        clip: true
        contentWidth: width
        contentHeight: rows_column.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: rows_column
            width: scroller.width
            spacing: 12

            Item { Layout.preferredHeight: 0 }
            Repeater {
                model: root.rows
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    readonly property string setting_name: modelData.setting_name
                    property bool switch_disabled: false
                    objectName: "preferences_row_" + setting_name
                    Layout.fillWidth: true
                    Layout.leftMargin: 6
                    Layout.rightMargin: 6
                    spacing: 8

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: MainApp.trans.get(row.modelData.text)
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                            lineHeight: 1
                            wrapMode: Text.Wrap
                            color: Qt.rgba(1, 1, 1, 1)
                        }
                        Label {
                            Layout.fillWidth: true
                            text: MainApp.trans.get(row.modelData.text_help)
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            lineHeight: 1
                            wrapMode: Text.Wrap
                            color: Qt.rgba(1, 1, 1, 0.6)
                        }
                    }
                    Switch {
                        id: preferences_switch_button
                        objectName: "preferences_switch_button_" + row.setting_name
                        Layout.alignment: Qt.AlignVCenter
                        enabled: !row.switch_disabled
                        // Only the user's own move stores: the value shown on opening is not a change.
                        Component.onCompleted: checked = root.get_default_value(row.setting_name)
                        onToggled: root.set_value(row.setting_name, checked, row.modelData.post_save)
                        // Large and plain, so on and off read at arm's length on a dark stage.
                        indicator: Rectangle {
                            implicitWidth: 60
                            implicitHeight: 32
                            x: preferences_switch_button.leftPadding
                            y: (preferences_switch_button.height - height) / 2
                            radius: height / 2
                            color: preferences_switch_button.checked ? "#5a7fb0" : "#2b2f36"
                            border.width: 1
                            border.color: preferences_switch_button.checked ? "#8fb0dc" : "#8c9096"
                            opacity: preferences_switch_button.enabled ? 1 : 0.4
                            Rectangle {
                                width: parent.height - 6
                                height: width
                                radius: width / 2
                                x: preferences_switch_button.checked ? parent.width - width - 3 : 3
                                anchors.verticalCenter: parent.verticalCenter
                                color: preferences_switch_button.checked ? "#ffffff" : "#b0b4ba"
                            }
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 6 }
        }
    }
}
