import QtQuick

// A row that a tap selects or deselects; green while selected.
ListRowBase {
    id: row
    readonly property bool selected: model.selected
    highlight: selected ? Qt.rgba(0, 0.9, 0.1, 0.3) : "transparent"
    tappable: true

    CellDetailed {
        name: row.model.name
        details: row.model.details
    }
}
