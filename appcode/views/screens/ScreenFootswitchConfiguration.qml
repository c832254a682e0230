import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

// The footswitch device screen: the devices on the left ("None" first), the mapping, scan and
// select buttons on the right.
ScreenFootswitchConfigurationBase {
    id: root

    Rectangle {
        anchors.fill: parent
        color: "#111214"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: header
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(46, root.height * 0.2)
            spacing: 0

            SymbolButton {
                id: button_back
                objectName: "button_back"
                Layout.preferredWidth: Math.max(56, root.width * 0.12)
                Layout.fillHeight: true
                text: "\uf053"
                font.pixelSize: 32
                onReleased: root.back()
            }
            ScreenTitle {
                id: screen_title
                objectName: "screen_title"
                Layout.fillHeight: true
                text: MainApp.trans.get("Footswitch configuration")
            }
        }

        // Why no device can be listed: the footswitch's module is not beside the program.
        Label {
            id: label_not_installed
            objectName: "label_not_installed"
            visible: root.missing_module !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            text: MainApp.trans.get("Not installed") + ": " + root.missing_module
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#ffb4a8"
            elide: Text.ElideMiddle
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ListView {
                id: popup_configure_footswitch_layout
                objectName: "popup_configure_footswitch_layout"
                Layout.preferredWidth: root.width * 0.7
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.rows
                ScrollBar.vertical: ScrollBar { width: 8 }
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    color: Qt.rgba(0.15, 0.15, 0.15, 1)
                }
                delegate: Rectangle {
                    id: row
                    objectName: "device_row_" + index
                    required property int index
                    required property var modelData
                    readonly property bool selected: index === root.highlighted_row
                    width: ListView.view.width
                    height: 50
                    color: selected ? Qt.rgba(0, 0.9, 0.1, 0.3) : "#000000"
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 1)
                    border.width: 1

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.topMargin: 5
                        anchors.bottomMargin: 5
                        spacing: 10
                        Text {
                            visible: row.modelData.icon !== ""
                            text: row.modelData.icon
                            textFormat: Text.PlainText
                            font.family: IconFont.family
                            font.pixelSize: 20
                            color: "#ffffff"
                        }
                        Column {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            Text {
                                width: parent.width
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                color: "#ffffff"
                                elide: Text.ElideRight
                            }
                            Text {
                                visible: row.modelData.address !== ""
                                width: parent.width
                                text: row.modelData.address
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: "#666666"
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                    TapHandler {
                        longPressThreshold: 3600  // a slow tap is a tap
                        onTapped: root._set_selected_row(row.index)
                    }
                }
            }

            ColumnLayout {
                id: popup_configure_footswitch_buttons
                objectName: "popup_configure_footswitch_buttons"
                Layout.preferredWidth: root.width * 0.3 - 12
                Layout.fillHeight: true
                Layout.margins: 6
                spacing: 6

                ButtonRed {
                    id: mapping_button
                    objectName: "mapping_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("mapping")
                    font.pixelSize: 20
                    onPressed: root.open_mapping()
                }
                ButtonYellow {
                    id: scan_button
                    objectName: "scan_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("scan")
                    font.pixelSize: 20
                    onPressed: root.scan()
                }
                ButtonGreen {
                    id: select_button
                    objectName: "select_button"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: MainApp.trans.get("select")
                    font.pixelSize: 20
                    enabled: root.selected_key !== ""
                    onPressed: root.select()
                }
            }
        }
    }

    Component {
        id: mapping_popup
        PopupMidiMapping {}
    }
    Connections {
        target: root
        function onMapping_requested(title) {
            (mapping_popup.createObject(root, { title: title }) as PopupMidiMapping).open_mapping()
        }
    }
}
