import QtQuick
import Zeltamar

// The full song form: Close, delete and Save.
PopupSongFormBase {
    id: root
    name_input: body.name_input
    cover_input: body.cover_input
    tempo_normal_input: body.tempo_normal_input
    tempo_concert_input: body.tempo_concert_input
    count_to_selector: body.count_to_selector
    division_selector: body.division_selector

    FormModalView {
        id: view
        form: root
        SongFormBody { id: body; form: root; anchors.fill: parent }
    }
    FormConfirmations { form: root; cover: view.contentItem }
}
