import QtQuick
import QtQuick.Controls
import Zeltamar

ClickableImageBoxBase {
    id: root

    Button {
        id: tile
        objectName: "image_tile"
        anchors.fill: parent
        padding: 12
        // Only a release on the tile opens the address.
        onClicked: root.open_url()

        contentItem: Image {
            source: root.image
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        background: ColourFace {
            tint: "#ffffff"  // a mid-grey face, lighter while down
            down: tile.down
        }
    }
}
