import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The top of a secondary screen: the back glyph, then the title over a faint band.
RowLayout {
    id: bar
    property string title
    signal back_released()
    height: 46
    spacing: 0

    Button {
        objectName: "button_back"
        Layout.preferredWidth: bar.width * 0.2
        Layout.fillHeight: true
        text: "\uf053"
        font.family: "vevadod"
        font.pixelSize: 32
        flat: true
        onReleased: bar.back_released()
    }
    Label {
        objectName: "label_title"
        Layout.fillWidth: true
        Layout.fillHeight: true
        leftPadding: 20
        rightPadding: 20
        text: bar.title
        textFormat: Text.PlainText
        font.pixelSize: 28
        color: "#ffffff"
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        background: Rectangle { color: Qt.rgba(1, 1, 1, 0.1) }
    }
}
