import QtQuick
import Zeltamar

SymbolLabelButtonBase {
    id: root
    property int font_size: 25
    readonly property alias down: face.down
    signal pressed()
    signal released()
    signal clicked()
    implicitWidth: 60
    implicitHeight: 60
    // Relabelled with every caption button after a language switch or a change of the preference.
    Component.onCompleted: MainApp.register_label(root)

    SymbolLabelFace {
        id: face
        button: root
        font_size: root.font_size
        onPressed: root.pressed()
        onReleased: root.released()
        onClicked: root.clicked()
    }
}
