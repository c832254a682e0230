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
                SymbolButton {
                    objectName: "button_previous"
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 56
                    text: "\uf053"
                    font.pixelSize: 24
                    onPressed: root._change_message(root.index - 1)
                }
                // Dragged by a pointer as by touch; a ScrollView drags only under touch.
                Flickable {
                    id: message_view
                    objectName: "about_message_view"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: label_message.implicitHeight
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    Label {
                        id: label_message
                        objectName: "label_message"
                        width: message_view.width
                        text: root.message
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        wrapMode: Text.Wrap
                        color: "#e8e8e8"
                    }
                }
                SymbolButton {
                    objectName: "button_next"
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 56
                    text: "\uf054"
                    font.pixelSize: 24
                    onPressed: root._change_message(root.index + 1)
                }
            }

            // Three equal slots; a hidden block leaves its slot empty so the others keep their place.
            RowLayout {
                Layout.fillWidth: true
                // Two lines where a link wraps in a narrow window.
                Layout.preferredHeight: Math.max(30, link_donation.implicitHeight, link_rate.implicitHeight,
                                                 link_report.implicitHeight)
                spacing: 6
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    IfBlock {
                        anchors.fill: parent
                        should_display: !MainApp.feature_disabled("donations")
                        AboutLink {
                            id: link_donation
                            objectName: "link_donation"
                            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                            text: "[ref=url][u]" + MainApp.trans.get("Buy me a coffe") + "[/u][/ref]"
                            url: root.buy_me_coffe_url
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    IfBlock {
                        anchors.fill: parent
                        should_display: !MainApp.feature_disabled("rate_app")
                        AboutLink {
                            id: link_rate
                            objectName: "link_rate"
                            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: "[ref=action][u]" + MainApp.trans.get("Rate Zeltamar") + "[/u][/ref]"
                            custom_action: root.has_rate_action ? () => root.open_rate_application() : undefined
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true; Layout.preferredWidth: 1; Layout.fillHeight: true
                    IfBlock {
                        anchors.fill: parent
                        AboutLink {
                            id: link_report
                            objectName: "link_report"
                            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                            horizontalAlignment: Text.AlignRight
                            text: "[ref=url][u]" + MainApp.trans.get("Suggestion / Report bug") + "[/u][/ref]"
                            url: root.report_bug_or_suggestion
                        }
                    }
                }
            }
        }
    }

    // A link as large as its words (wrapped to its slot when they do not fit), so a press
    // anywhere on it lands on its reference.
    component AboutLink: HyperlinkLabel {
        Layout.maximumWidth: parent ? parent.width : implicitWidth
        Layout.preferredHeight: implicitHeight
        font.pixelSize: 18
    }
}
