import QtQuick

// Completes a row of the mapping grid; it does nothing.
Rectangle {
    implicitHeight: 40
    color: Qt.rgba(0.15, 0.15, 0.15, 1)
    border.color: Qt.rgba(0.5, 0.5, 0.5, 1)
    border.width: 1
}
