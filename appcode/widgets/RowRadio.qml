import QtQuick

// A row of a list with one selected row at most; a tap on the selected row changes nothing.
RowSelectable {
}
