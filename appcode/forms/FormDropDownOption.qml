import QtQuick
import QtQuick.Controls

// One entry of a drop-down list: the translated label, 36 dp high.
Button {
    property var value
    implicitHeight: 36
    font.pixelSize: 18
}
