import QtQuick
import QtQuick.Layouts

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
        onClicked: row.list.open_row(row.index)
    }
}
