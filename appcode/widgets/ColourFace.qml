import QtQuick

// The face of a coloured button: the colour dimmed, as a stage wants it, a little brighter while down.
Rectangle {
    property color tint: "#3a3f47"
    property bool down: false
    readonly property real strength: down ? 0.75 : 0.5
    radius: 4
    color: Qt.rgba(tint.r * strength, tint.g * strength, tint.b * strength, tint.a)
    border.width: 1
    border.color: Qt.rgba(tint.r * 0.8, tint.g * 0.8, tint.b * 0.8, tint.a)
}
