import QtQuick
import QtQuick.Controls

// A Close or Save button of a form's foot. A caption wider than its third of the row (German on
// the small unit) shrinks rather than being cut.
Button {
    id: action
    font.pixelSize: 14
    contentItem: Text {
        text: action.text
        textFormat: Text.PlainText
        font: action.font
        color: action.palette.buttonText
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
