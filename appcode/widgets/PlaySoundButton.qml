import QtQuick
import QtQuick.Controls
import Zeltamar

PlaySoundButtonBase {
    id: root
    pallet: MainApp.color_pallet
    implicitWidth: 50
    implicitHeight: 50

    Button {
        id: button
        objectName: "play_sound_face"
        anchors.fill: parent
        padding: 0
        // The sound starts as the finger lands.
        onPressed: root._play()

        contentItem: Text {
            text: "\uf04b"
            font.family: IconFont.family
            font.pixelSize: 26
            color: "#ffffff"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: ColourFace {
            tint: root.background_color
            down: button.down
        }
    }
}
