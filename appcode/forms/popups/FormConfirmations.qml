import QtQuick
import Zeltamar

// Lays the questions an edit form asks ("Overwrite?", "Delete?") over the form; OK hands the
// question's arguments back to the form.
Item {
    id: confirmations
    required property Item form
    property Item cover: null
    visible: false

    Connections {
        target: confirmations.form
        function onConfirm_requested(text, confirm_args) {
            const form = confirmations.form
            confirm_box.createObject(confirmations.cover, {
                text: text,
                confirm_args: confirm_args,
                confirm_action: function(args) { form.confirm(args) }
            })
        }
    }
    Component {
        id: confirm_box
        ConfirmBox { z: 100 }
    }
}
