import QtQuick
import QtQuick.Layouts
import Zeltamar

// A box whose children are in the layout only while `should_display` is true. `orientation` is
// "horizontal" (the default) or "vertical".
IfBlockBase {
    id: root
    default property alias content: box.data
    property string orientation: "horizontal"
    property real spacing: 0
    container: box
    implicitWidth: box.implicitWidth
    implicitHeight: box.implicitHeight
    // Empty, it takes no room in the layout around it.
    visible: box.children.length > 0

    GridLayout {
        id: box
        anchors.fill: parent
        flow: root.orientation === "vertical" ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: root.orientation === "vertical" ? -1 : 1
        columns: root.orientation === "vertical" ? 1 : -1
        rowSpacing: root.spacing
        columnSpacing: root.spacing
    }
}
