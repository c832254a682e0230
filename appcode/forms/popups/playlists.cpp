/*
 * Edits one playlist: its name and an ordered list of songs. The form's own song list is the
 * master copy; each change replaces it through set_song_list(), which drops the exchange mark and
 * rebuilds the rows shown. A press on a row goes from the row list to its handler, the form, which
 * changes the mark or the songs. Saving reads the order back from the rows and stores it through
 * LibraryService; overwriting and deleting first emit a question, and the answer re-enters through
 * confirm().
 */
#include "appcode/forms/popups/playlists.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/models/connection.h"
#include "appcode/queries/playlist.h"
#include "appcode/services/library_service.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

namespace {

void report_failed_save(const QString &why)
{
    print_line(QStringLiteral("Failed Cannot add playlist"));
    debug_print(why);
}

}  // namespace

int SongOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SongOrderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_.at(index.row());
    switch (role) {
    case IdxRole:
        return row.idx;
    case NameRole:
        return row.name;
    case PositionRole:
        return row.position;
    case DetailsRole:
        return row.details;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SongOrderModel::roleNames() const
{
    return {{IdxRole, "idx"},
            {NameRole, "name"},
            {PositionRole, "position"},
            {DetailsRole, "details"},
            {SelectedRole, "selected"}};
}

void SongOrderModel::reset_rows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void SongOrderModel::set_selected(int position, bool selected)
{
    if (position < 0 || position >= rows_.size() || rows_.at(position).selected == selected)
        return;
    rows_[position].selected = selected;
    const QModelIndex at = index(position);
    emit dataChanged(at, at, {SelectedRole});
}

RVSongOrderList::RVSongOrderList(QQuickItem *parent) : QQuickItem(parent)
{
    connect(&model_, &QAbstractItemModel::modelReset, this, &RVSongOrderList::count_changed);
}

void RVSongOrderList::set_handler(PopupPlaylistForm *value)
{
    if (value == handler_)
        return;
    handler_ = value;
    emit handler_changed();
}

// The position, not the id, tells two entries of the same song apart: ids 7, 3, 7 become positions
// 0, 1 and 2. The rows are handed over whole, so views see a single reset.
void RVSongOrderList::populate_table(const QList<SongRow> &elements)
{
    QList<SongOrderModel::Row> rows;
    rows.reserve(elements.size());
    int position = 0;
    for (const SongRow &element : elements)
        rows.append({element.id, element.name, position++, element.details, false});
    model_.reset_rows(std::move(rows));
}

void RVSongOrderList::toggle_buttons_state(bool status)
{
    if (status == buttons_disabled_)
        return;
    buttons_disabled_ = status;
    emit buttons_disabled_changed();
}

void RVSongOrderList::unselect_all_buttons()
{
    for (int position = 0; position < model_.rows().size(); ++position)
        model_.set_selected(position, false);
}

QList<qint64> RVSongOrderList::get_current_song_order() const
{
    QList<qint64> order;
    for (const SongOrderModel::Row &row : model_.rows())
        order.append(row.idx);
    return order;
}

void RVSongOrderList::swap_released(int position)
{
    // The handler turns null by itself when the form is destroyed, and a release that arrives
    // after edit mode has ended is dropped here.
    if (handler_ && !buttons_disabled_)
        handler_->swap_songs_order(position);
}

void RVSongOrderList::remove_released(int position)
{
    if (handler_ && !buttons_disabled_)
        handler_->remove_song(position);
}

PopupPlaylistForm::PopupPlaylistForm(QQuickItem *parent) : PopupFormMixin(parent)
{
    connect(this, &PopupPlaylistForm::edit_mode_changed, this, [this] {
        if (rv_)
            rv_->toggle_buttons_state(!edit_mode_);
    });
}

void PopupPlaylistForm::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

void PopupPlaylistForm::set_edit_mode(bool value)
{
    if (value == edit_mode_)
        return;
    edit_mode_ = value;
    emit edit_mode_changed();
}

void PopupPlaylistForm::set_element_to_swap(int position)
{
    if (position == element_to_swap_)
        return;
    element_to_swap_ = position;
    emit element_to_swap_changed();
}

// There is no comparison with the old list, so an equal one still clears the mark. The rows are
// rebuilt before the signal goes out, and a listener finds both in step.
void PopupPlaylistForm::set_song_list(const QList<SongRow> &value)
{
    song_list_ = value;
    on_song_list();
    emit song_list_changed();
}

void PopupPlaylistForm::on_song_list()
{
    // Every change rebuilds the rows unmarked, so the mark goes too: a later tap then marks
    // afresh instead of exchanging with whatever song now stands at an old position.
    set_element_to_swap(-1);
    if (rv_)
        rv_->populate_table(song_list_);
}

// Just the pointer is stored here. open() hands the list its handler and its button state, so the
// list has to be set before the form opens.
void PopupPlaylistForm::set_rv(RVSongOrderList *value)
{
    if (value == rv_)
        return;
    rv_ = value;
    emit rv_changed();
}

void PopupPlaylistForm::open()
{
    // Running the rest again on an open form would reload the stored songs and lose unsaved
    // changes to the order.
    if (opened())
        return;
    const QVariantMap retyped = form_values::whole_numbers(data());
    // Cleared first because 3.0 and 3 compare equal as variants: setting the retyped data straight
    // over the old could pass for no change.
    set_data({});
    set_data(retyped);
    // _bind_stuff: the list calls back through the form and follows its edit mode.
    if (rv_) {
        rv_->set_handler(this);
        rv_->toggle_buttons_state(!edit_mode_);
    }
    PopupFormMixin::open();  // draw_form, then the name from data
    QList<qint64> ids;
    for (const QVariant &id : data().value(QStringLiteral("song_order")).toList())
        ids.append(id.toLongLong());
    try {
        set_song_list(SongQueries().get_by_list_of_id(ids));
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the playlist's songs"), QString::fromUtf8(error.what()));
        set_song_list({});
    }
}

void PopupPlaylistForm::draw_form()
{
    FormFieldTable table;
    table.append({QStringLiteral("name"), {FormFieldKind::Str, name_input_, true, std::nullopt, {}}});
    set_inputs(table);
    PopupFormMixin::draw_form();
}

void PopupPlaylistForm::open_add_song_popup()
{
    if (!opened())
        return;
    QVariantList elements;
    try {
        for (const SongRow &song : SongQueries().get_all_songs())
            elements.append(QVariantMap{{QStringLiteral("id"), song.id},
                                        {QStringLiteral("name"), song.name},
                                        {QStringLiteral("details"), song.details}});
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the songs"), QString::fromUtf8(error.what()));
        return;
    }
    emit selector_requested(elements);
}

void PopupPlaylistForm::add_more_songs_to_list(const QList<qint64> &idx_list)
{
    if (idx_list.isEmpty())
        return;
    // Appended in the order chosen, with no check against the songs already listed.
    QList<SongRow> songs = song_list_;
    // The songs are appended to a copy, so a failed read leaves the form's list and its mark as
    // they were.
    try {
        songs.append(SongQueries().get_by_list_of_id(idx_list));
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the chosen songs"), QString::fromUtf8(error.what()));
        return;
    }
    set_song_list(songs);
}

// The first tap marks a row, a tap on the same row takes the mark away, and a tap on another
// exchanges the two. With songs A, B, C, tapping 0 marks A; tapping 2 then gives C, B, A, and
// set_song_list() resets the mark to -1.
void PopupPlaylistForm::swap_songs_order(int position)
{
    if (!rv_ || position < 0 || position >= song_list_.size())
        return;
    if (element_to_swap_ == position) {
        rv_->set_selected(position, false);
        set_element_to_swap(-1);
    } else if (element_to_swap_ < 0) {
        rv_->set_selected(position, true);
        set_element_to_swap(position);
    } else {
        QList<SongRow> songs = song_list_;
        songs.swapItemsAt(element_to_swap_, position);
        set_song_list(songs);
        rv_->unselect_all_buttons();
    }
}

// Goes by position, so of two entries of the same song just the pressed one disappears. The
// rebuild renumbers the rows that follow.
void PopupPlaylistForm::remove_song(int position)
{
    if (position < 0 || position >= song_list_.size())
        return;
    QList<SongRow> songs = song_list_;
    songs.removeAt(position);
    set_song_list(songs);
}

QList<qint64> PopupPlaylistForm::get_song_order_for_save() const
{
    return rv_ ? rv_->get_current_song_order() : QList<qint64>();
}

void PopupPlaylistForm::save_form(bool force_update)
{
    if (!opened())
        return;
    // save_values() receives nothing but the field values, so the flag reaches it through this
    // member. It is set anew on each call, and an earlier consent does not carry over to a later
    // plain save.
    force_update_ = force_update;
    PopupFormMixin::save_form();
}

void PopupPlaylistForm::save_values(const FormValues &values)
{
    QVariantMap cleaned;
    for (const auto &[name, value] : values)
        cleaned.insert(name, value);
    QVariantList order;
    for (qint64 id : get_song_order_for_save())
        order.append(id);
    cleaned.insert(QStringLiteral("song_order"), order);

    const PlaylistQueries playlist_queries;
    LibraryService &library = LibraryService::instance();
    Record saved(playlist_queries.model());
    try {
        // The lookup is given the name alone, so a stored playlist saved again under its unchanged
        // name is found too and the question is asked.
        const std::optional<Record> same_name = playlist_queries.get_playlist_by_name(
            cleaned.value(QStringLiteral("name")).toString());
        if (same_name && !force_update_) {
            // Nothing is stored yet and the form stays open. A yes comes back through confirm()
            // with these arguments and runs the whole save again, now with the flag set.
            emit confirm_requested(Trans::_("Overwrite?"), {{QStringLiteral("force_update"), true}});
            return;
        }
        // A free name creates a playlist or renames the edited one. A taken name, once confirmed,
        // overwrites the stored playlist of that name if the form has no id; with an id the form
        // still writes to its own record.
        if (!same_name)
            saved = has_obj_idx() ? library.update_playlist(obj_idx().toLongLong(), cleaned)
                                  : library.create_playlist(cleaned);
        else if (!has_obj_idx())
            saved = library.update_playlist(same_name->id(), cleaned);
        else
            // Another playlist's name makes the store refuse: names are unique.
            saved = library.update_playlist(obj_idx().toLongLong(), cleaned);
    } catch (const std::exception &error) {
        report_failed_save(QString::fromUtf8(error.what()));
        return;
    }
    // A refusal is reported on the returned record, not thrown. It is shown in the form, while an
    // exception is only logged; in both cases the form stays open.
    if (saved.last_save_failed()) {
        report_failed_save(QStringLiteral("the store refused the playlist"));
        if (saved.last_save_unwritten())
            // The file refused the write (a full disk, a read-only library): said as it is, not
            // as a problem with the name.
            show_errors({{Trans::_("Cannot add playlist"), saved.last_save_problem()}});
        else
            show_errors({{QStringLiteral("name"), Trans::_("Cannot add playlist")}});
        return;
    }
    dismiss();
}

void PopupPlaylistForm::delete_me(bool confirmed)
{
    if (!opened() || !has_obj_idx())
        return;
    if (!confirmed) {
        emit confirm_requested(Trans::_("Delete?"), {{QStringLiteral("confirmed"), true}});
        return;
    }
    try {
        LibraryService::instance().remove_playlist(obj_idx().toLongLong());
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot delete playlist"), obj_idx().toLongLong(), QString::fromUtf8(error.what()));
        return;
    }
    dismiss();
}

// Takes back the arguments sent with confirm_requested(). A missing key reads as false, so a map
// with neither flag does nothing.
void PopupPlaylistForm::confirm(const QVariantMap &confirm_args)
{
    if (confirm_args.value(QStringLiteral("force_update")).toBool())
        save_form(true);
    else if (confirm_args.value(QStringLiteral("confirmed")).toBool())
        delete_me(true);
}

SongsSelectorBox::SongsSelectorBox(QQuickItem *parent)
    : QQuickItem(parent), ok_text_(Trans::_("Add")), cancel_text_(Trans::_("Cancel"))
{
}

void SongsSelectorBox::set_elements(const QVariantList &value)
{
    elements_ = value;
    emit elements_changed();
    // set_list() fills the rows as well, so elements and list may be set in either order.
    populate();
}

void SongsSelectorBox::set_owner(PopupPlaylistForm *value)
{
    if (value == owner_)
        return;
    owner_ = value;
    emit owner_changed();
}

void SongsSelectorBox::set_list(RVSelectableList *value)
{
    if (value == list_)
        return;
    list_ = value;
    emit list_changed();
    populate();
}

void SongsSelectorBox::populate()
{
    if (list_)
        list_->set_rows(elements_);
}

// closing_ is never set back to false, so one box serves for one choice.
bool SongsSelectorBox::close()
{
    if (closing_)
        return false;  // a press during the fade
    closing_ = true;
    emit closing_changed();
    return true;
}

void SongsSelectorBox::ok()
{
    // Without this test a second press during the fade would append the chosen songs to the
    // playlist again.
    if (closing_)
        return;
    // The choice is handed over before the fade starts.
    if (owner_ && list_) {
        QList<qint64> ids;
        for (const QVariant &id : list_->get_selected())
            ids.append(id.toLongLong());
        owner_->add_more_songs_to_list(ids);
    }
    close();
}

void SongsSelectorBox::cancel()
{
    close();
}

void SongsSelectorBox::after_close()
{
    if (removed_)
        return;
    // deleteLater() waits for the event loop, so the box is detached and hidden at once and cannot
    // cover the form meanwhile. The flag makes a repeated call harmless.
    removed_ = true;
    setParentItem(nullptr);
    setVisible(false);
    deleteLater();
}
