import QtQuick
import QtQuick.Controls
import Zeltamar

RVRadioListBase {
    id: root
    clip: true

    ListView {
        id: view
        objectName: "rows_view"
        anchors.fill: parent
        model: root.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: RowRadio {
            objectName: "row_" + index
            width: ListView.view.width
            height: 56
            list: root
            onTapped: root.touch_row(index)
        }
    }
}
