import QtQuick

// The small eye button of a list row.
SymbolButton {
    implicitWidth: 42
    implicitHeight: 42
    font.pixelSize: 26
    text: "\uf06e"
}
