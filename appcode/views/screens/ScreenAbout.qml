import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zeltamar

ScreenAboutBase {
    id: root

    Rectangle { anchors.fill: parent; color: "#111214" }

    ScreenTitleBar {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: MainApp.trans.get("About Zeltamar") + " (" + MainApp.version + ")"
        onBack_released: root.back()
    }

    Rectangle {
        id: body
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        color: Qt.rgba(1, 1, 1, 0.1)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12
                Button {
                    objectName: "button_previous"
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 56
                    text: "\uf053"
                    font.family: "vevadod"
                    font.pixelSize: 24
                    flat: true
                    onPressed: root._change_message(root.index - 1)
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    Label {
                        objectName: "label_message"
                        width: parent.width
                        text: root.message
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        wrapMode: Text.Wrap
                        color: "#e8e8e8"
                    }
                }
                Button {
                    objectName: "button_next"
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 56
                    text: "\uf054"
                    font.family: "vevadod"
                    font.pixelSize: 24
                    flat: true
                    onPressed: root._change_message(root.index + 1)
                }
            }

            // Three equal slots; a hidden link leaves its slot empty so the others keep their place.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                spacing: 6
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    LinkLabel {
                        objectName: "link_donation"
                        anchors.fill: parent
                        visible: !MainApp.disabled_features.includes("donations")
                        text: MainApp.trans.get("Buy me a coffe")
                        horizontalAlignment: Text.AlignLeft
                        onActivated: Links.open_link(root.buy_me_coffe_url)
                    }
                }
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    LinkLabel {
                        objectName: "link_rate"
                        anchors.fill: parent
                        visible: !MainApp.disabled_features.includes("rate_app")
                        text: MainApp.trans.get("Rate Zeltamar")
                        horizontalAlignment: Text.AlignHCenter
                        onActivated: root.open_rate_application()
                    }
                }
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    LinkLabel {
                        objectName: "link_report"
                        anchors.fill: parent
                        text: MainApp.trans.get("Suggestion / Report bug")
                        horizontalAlignment: Text.AlignRight
                        onActivated: Links.open_link(root.report_bug_or_suggestion)
                    }
                }
            }
        }
    }

    component LinkLabel: Label {
        signal activated()
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.underline: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        verticalAlignment: Text.AlignVCenter
        color: Qt.rgba(0.5, 0.5, 1, 1)
        MouseArea { anchors.fill: parent; onClicked: parent.activated() }
    }
}
