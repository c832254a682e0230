import QtQuick
import QtQuick.Layouts

// A settings tile: a captioned icon button as wide as its grid gives it, and as tall as wide.
SymbolLabelButton {
    font_size: 30
    implicitHeight: width
    height: width
    Layout.fillWidth: true
    Layout.preferredHeight: width
}
