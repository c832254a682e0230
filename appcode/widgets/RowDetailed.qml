import QtQuick
import QtQuick.Layouts
import Zeltamar

// A row with a view button that opens the element.
ListRowBase {
    id: row
    spacing: 6

    CellDetailed {
        name: row.model.name
        details: row.model.details
    }
    ViewButton {
        objectName: "view_button"
        Layout.alignment: Qt.AlignVCenter
        onClicked: (row.list as RVDetailedListBase).open_row(row.index)
    }
}
