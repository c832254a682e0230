import QtQuick
import QtQuick.Controls
import Zeltamar

RVDetailedListBase {
    id: root
    clip: true

    ListView {
        id: view
        objectName: "rows_view"
        anchors.fill: parent
        model: root.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "rows_scroll_bar" }
        delegate: RowDetailed {
            objectName: "row_" + index
            width: ListView.view.width
            height: 60
            list: root
        }
    }
}
