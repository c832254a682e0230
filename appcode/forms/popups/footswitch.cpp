/*
 * Edits which MIDI note or controller belongs to each footswitch function. Everything is keyed by
 * one code: 0 to 127 for notes, 128 to 191 for CC 1 to CC 64. componentComplete copies the host's
 * mapping into selected_notes_ and marks the grid cells; a chosen or captured note then goes
 * through set_selected_note, which brings the mapping, the label and the strips up to date. The
 * host gets the edited mapping only when save_mapping runs. The current function must be set
 * before a note is, since the note is written to that function's entry.
 */
#include "appcode/forms/popups/footswitch.h"

#include "appcode/const.h"
#include "appcode/models/stored_values.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/utils/footswitch/base.h"

namespace {

bool same_note(const QVariant &a, const QVariant &b)
{
    // An invalid QVariant converts to 0, which is also a valid note, so validity is compared
    // before the numbers.
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.toInt() == b.toInt();
}

}  // namespace

// ---- MidiGridModel -----------------------------------------------------------------------------------

MidiGridModel::MidiGridModel(QObject *parent) : QAbstractListModel(parent)
{
    // The fillers complete the last row of each block to 12 cells: 128 + 4 makes 11 rows, 64 + 8
    // makes 6. row_of relies on this layout, so the two must change together.
    for (int n = 0; n < 128; ++n)
        cells_.append({Const::MIDI_NOTES().at(n), n, {}});
    for (int i = 0; i < 4; ++i)  // 128 = 10 × 12 + 8
        cells_.append(Cell{});
    for (int n = 1; n <= 64; ++n)
        cells_.append({QStringLiteral("CC %1").arg(n), 127 + n, {}});
    for (int i = 0; i < 8; ++i)  // 64 = 5 × 12 + 4
        cells_.append(Cell{});
}

int MidiGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(cells_.size());
}

QVariant MidiGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= cells_.size())
        return {};
    const Cell &cell = cells_.at(index.row());
    switch (role) {
    case TextRole:
        return cell.text;
    case NoteRole:
        return cell.note;
    case FillerRole:
        return cell.note < 0;
    case StripListRole:
        return cell.strip_list;
    default:
        return {};
    }
}

QHash<int, QByteArray> MidiGridModel::roleNames() const
{
    return {{TextRole, "text"}, {NoteRole, "note"}, {FillerRole, "filler"}, {StripListRole, "strip_list"}};
}

int MidiGridModel::row_of(int code)
{
    if (code >= 0 && code < 128)
        return code;
    // CC 20 has code 147 and sits in row 151.
    if (code >= 128 && code < 192)
        return code + 4;  // past the fillers of the notes' last row
    return -1;
}

QStringList MidiGridModel::strip_list(int code) const
{
    const int row = row_of(code);
    return row < 0 ? QStringList{} : cells_.at(row).strip_list;
}

void MidiGridModel::set_strip_list(int code, const QStringList &value)
{
    const int row = row_of(code);
    // Codes outside the grid and unchanged lists are ignored, so views hear only of real changes.
    if (row < 0 || cells_[row].strip_list == value)
        return;
    cells_[row].strip_list = value;
    emit dataChanged(index(row), index(row), {StripListRole});
}

// ---- PopupMidiMapping --------------------------------------------------------------------------------

PopupMidiMapping::PopupMidiMapping(QQuickItem *parent) : PopupBox(parent) {}

PopupMidiMapping::~PopupMidiMapping()
{
    // However it went, a popup that is gone captures nothing.
    if (capturing_ && host_)
        host_->set_capture_midi_note_for_mapper(false);
}

void PopupMidiMapping::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

QObject *PopupMidiMapping::footswitch_host() const
{
    return host_.data();
}

void PopupMidiMapping::set_footswitch_host(QObject *value)
{
    auto *host = qobject_cast<FootswitchHost *>(value);
    if (host == host_)
        return;
    // An object of another class counts as no host. The mapping is read in componentComplete, so a
    // host given later does not load it.
    host_ = host;
    emit footswitch_host_changed();
}

std::optional<int> PopupMidiMapping::code_of(const QVariant &value)
{
    return mapping_code(value);
}

QColor PopupMidiMapping::function_colour(const QString &function_id)
{
    for (const auto &[id, colour] : Const::COLOR_TO_FUNCTION_MAPPING())
        if (id == function_id)
            return colour;
    // Grey for an id the table does not list.
    return QColor(128, 128, 128);
}

QString PopupMidiMapping::code_name(int code)
{
    if (code >= 0 && code < 128)
        return Const::MIDI_NOTES().at(code);
    return QStringLiteral("CC %1").arg(code - 127);
}

void PopupMidiMapping::componentComplete()
{
    PopupBox::componentComplete();
    // A working copy: nothing reaches the stored record before Save.
    if (host_) {
        const auto found = host_->footswitch_settings.find("midi_mapping");
        if (found != host_->footswitch_settings.end() && found->is_object())
            selected_notes_ = *found;
    }
    // The mapping goes from function to code, while the grid needs the functions of each code.
    // Entries for which code_of gives nothing get no strip.
    QHash<int, QStringList> reversed;
    for (auto it = selected_notes_.begin(); it != selected_notes_.end(); ++it)
        if (const std::optional<int> code = code_of(store_values::from_json(it.value())))
            reversed[*code].append(QString::fromStdString(it.key()));
    for (auto it = reversed.cbegin(); it != reversed.cend(); ++it) {
        QStringList strips = it.value();
        std::reverse(strips.begin(), strips.end());  // the last function of the mapping first
        grid_.set_strip_list(it.key(), strips);
    }
    emit selected_notes_changed();
}

QVariantMap PopupMidiMapping::selected_notes() const
{
    return store_values::to_variant_map(selected_notes_);
}

QVariant PopupMidiMapping::note_of(const QString &function_id) const
{
    const auto found = selected_notes_.find(function_id.toStdString());
    return found == selected_notes_.end() ? QVariant() : store_values::from_json(*found);
}

void PopupMidiMapping::open_mapping()
{
    open();
    set_current_function(QStringLiteral("f_play"));
}

void PopupMidiMapping::set_current_function(const QString &function_id)
{
    if (function_id != current_f_) {
        current_f_ = function_id;
        emit current_f_changed();
    }
    const std::optional<int> code = code_of(note_of(function_id));
    // current_f_ is already the new function here. If its code differs from the selection,
    // on_selected_note writes that code back to the function's own entry and moves its strip to
    // the end of the cell's list.
    set_selected_note(code ? QVariant(*code) : QVariant());
    // The label follows the function even when its code equals the selection.
    update_label();
}

void PopupMidiMapping::set_selected_note(const QVariant &value)
{
    if (same_note(value, selected_note_))
        return;
    selected_note_ = value;
    emit selected_note_changed();
    on_selected_note();
}

void PopupMidiMapping::on_selected_note()
{
    // No selection leaves the mapping alone: it can mean a function without a code, and clear_note
    // does its own clearing.
    if (!selected_note_.isValid())
        return;
    // Read before the entry is overwritten, or the old cell would keep its strip. Moving f_play
    // from 60 to 147 unmarks row 60 and marks row 151.
    const std::optional<int> previous = code_of(note_of(current_f_));
    const int code = selected_note_.toInt();
    selected_notes_[current_f_.toStdString()] = code;
    emit selected_notes_changed();
    update_label();
    if (previous)
        unmark_button(*previous, current_f_);
    mark_button(code, current_f_);
}

void PopupMidiMapping::select_note(int code)
{
    set_selected_note(code);
}

void PopupMidiMapping::update_label()
{
    // Built from the mapping, not from selected_note_, so callers change the entry first. Code 147
    // reads "CC 20 (147)".
    const std::optional<int> code = code_of(note_of(current_f_));
    const QString text = code ? code_name(*code) + QStringLiteral(" (") + QString::number(*code) + QLatin1Char(')')
                              : QString();
    if (text == selected_note_text_)
        return;
    selected_note_text_ = text;
    emit selected_note_text_changed();
}

void PopupMidiMapping::mark_button(int code, const QString &function_id)
{
    QStringList strips = grid_.strip_list(code);
    if (!strips.contains(function_id))
        grid_.set_strip_list(code, strips << function_id);
}

void PopupMidiMapping::unmark_button(int code, const QString &function_id)
{
    QStringList strips = grid_.strip_list(code);
    // removeAll returns how many entries it took out, so a cell without this strip is not written
    // again.
    if (strips.removeAll(function_id))
        grid_.set_strip_list(code, strips);
}

void PopupMidiMapping::set_capturing(bool value)
{
    if (value == capturing_)
        return;
    capturing_ = value;
    // The connection is made before the host starts to capture, so the first message is not
    // missed; on the way off it is cut first. Without a host only the flag changes.
    if (host_) {
        if (value) {
            // The message is stored on the GUI thread; the capture takes it a moment later, so a
            // burst within one turn of the event loop is seen as its latest message.
            capture_connection_ = connect(host_, &FootswitchHost::last_captured_midi_message_changed, this, [this] {
                QMetaObject::invokeMethod(this, &PopupMidiMapping::capture_note, Qt::QueuedConnection);
            });
        } else {
            disconnect(capture_connection_);
        }
        host_->set_capture_midi_note_for_mapper(value);
    }
    emit capturing_changed();
}

void PopupMidiMapping::capture_note()
{
    // One burst may queue several calls; the first usable one ends the capture and the rest return
    // here.
    if (!host_ || !capturing_)
        return;
    const QVariant stored = host_->last_captured_midi_message();
    if (!stored.canConvert<ZeltoMidiMessage>())
        return;
    const ZeltoMidiMessage message = stored.value<ZeltoMidiMessage>();
    int code;
    if (message.type == MidiKind::control_change)
        code = 127 + message.note;
    else if (message.type == MidiKind::note_on)
        code = message.note;
    else
        return;  // a release: the capture stays armed
    set_selected_note(code);
    // The used message is cleared so that no later call can take it again.
    host_->set_last_captured_midi_message(QVariant());
    set_capturing(false);
}

void PopupMidiMapping::clear_note()
{
    if (!selected_note_.isValid())
        return;
    // Kept aside because the next call empties the selection, and the old cell still has to lose
    // its strip.
    const int old = selected_note_.toInt();
    set_selected_note(QVariant());
    selected_notes_[current_f_.toStdString()] = nullptr;  // the entry stays, cleared
    emit selected_notes_changed();
    update_label();
    unmark_button(old, current_f_);
}

void PopupMidiMapping::save_mapping()
{
    // The whole working copy is handed over, cleared entries included.
    if (host_)
        host_->save_midi_mapping(selected_notes_);
    dismiss();
}

void PopupMidiMapping::dismissed()
{
    // Capture ends with the dismissal, before after_dismiss runs, and does not wait for the popup
    // to be destroyed.
    set_capturing(false);
    after_dismiss();
}
