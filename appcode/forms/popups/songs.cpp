/*
 * Edits one song: its name, cover flag, two tempos, count, division and the strength of each
 * click. Opening retypes the stored data, and drawing ties the inputs to their field names and
 * loads the click pattern, which then follows the count selector. Saving joins the field values
 * with the pattern and passes them to store(), which creates or updates the song through
 * LibraryService. Overwriting and deleting first emit a question whose answer comes back through
 * confirm(); a successful save or delete closes the form.
 */
#include "appcode/forms/popups/songs.h"

#include "appcode/const.h"
#include "appcode/forms/form_drop_down.h"
#include "appcode/log/log.h"
#include "appcode/models/connection.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"
#include "appcode/services/library_service.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

using Const::MetronomeConst;

namespace {

// Initial values and choices share this shape, a list of label and value, so both must change
// together.
QVariant pair_variant(const QString &label, int value)
{
    return QVariantList{label, value};
}

QVariant choices_variant(const QList<QPair<QString, int>> &choices)
{
    QVariantList list;
    for (const auto &[label, value] : choices)
        list.append(pair_variant(label, value));
    return list;
}

// A stored count or division of none or 0 counts as absent.
int stored_number(const QVariantMap &data, const QString &key)
{
    const QVariant value = data.value(key);
    return value.isValid() && !value.isNull() ? value.toInt() : 0;
}

// Every stored song failure line reads the same, in every mode.
void report_failed_save(const QString &why)
{
    print_line(QStringLiteral("Failed Cannot add song"));
    debug_print(why);
}

}  // namespace

PopupSongForm::PopupSongForm(QQuickItem *parent) : PopupFormMixin(parent) {}

void PopupSongForm::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

void PopupSongForm::set_clicks_params(const QList<int> &value)
{
    if (value == clicks_params_)
        return;
    clicks_params_ = value;
    emit clicks_params_changed();
}

// A stored count is offered as it is, even if it is not among the choices: 5 gives "5" with 5. An
// absent count or 0 gives the default pair.
QVariant PopupSongForm::initial_count_to() const
{
    const int count = stored_number(data(), QStringLiteral("count_to"));
    if (count)
        return pair_variant(QString::number(count), count);
    const auto [label, value] = MetronomeConst::get_choices_initial_count_to();
    return pair_variant(label, value);
}

QVariant PopupSongForm::initial_division() const
{
    const int division = stored_number(data(), QStringLiteral("division"));
    if (division) {
        // The stored record holds just the number, so its label is looked up here; a number
        // without a match serves as its own label.
        for (const auto &[allowed, label] : MetronomeConst::ALLOWED_DIVISIONS())
            if (allowed == division)
                return pair_variant(label, division);
        return pair_variant(QString::number(division), division);  // repaired at the next start
    }
    const auto [label, value] = MetronomeConst::get_choices_initial_division();
    return pair_variant(label, value);
}

QVariant PopupSongForm::count_to_choices()
{
    return choices_variant(MetronomeConst::get_choices_count_to());
}

QVariant PopupSongForm::division_choices()
{
    return choices_variant(MetronomeConst::get_choices_division());
}

void PopupSongForm::set_click_at(int index, int strength)
{
    if (index < 0 || index >= clicks_params_.size() || clicks_params_.at(index) == strength)
        return;
    // The change is made on a copy. Written straight into the member, it would look equal to
    // itself in set_clicks_params() and no signal would go out.
    QList<int> pattern = clicks_params_;
    pattern[index] = strength;
    set_clicks_params(pattern);
}

// Keeps one strength per counted click. Growing appends clicks of strength 1 and shrinking cuts
// from the end, so the first ones keep their values: 2, 1, 1, 1 becomes 2, 1, 1, 1, 1, 1 for a
// count of 6 and 2, 1, 1 for a count of 3.
void PopupSongForm::count_to_changed_callback()
{
    const auto *trigger = qobject_cast<FormDropDownTrigger *>(count_to_selector_);
    if (!trigger)
        return;
    const qsizetype count = trigger->value().toInt();
    QList<int> pattern = clicks_params_;
    if (count > pattern.size()) {
        while (pattern.size() < count)
            pattern.append(1);
    } else if (count < pattern.size()) {
        pattern.resize(count);
    } else {
        return;
    }
    set_clicks_params(pattern);
}

void PopupSongForm::open()
{
    // Equal numbers compare equal across types, so the data is cleared before it is retyped.
    const QVariantMap retyped = form_values::whole_numbers(data());
    set_data({});
    set_data(retyped);
    PopupFormMixin::open();
}

void PopupSongForm::draw_form()
{
    if (auto *trigger = qobject_cast<FormDropDownTrigger *>(count_to_selector_))
        trigger->set_callback(std::function<void()>([this] { count_to_changed_callback(); }));
    assign_all_inputs();
    QList<int> pattern;
    for (const QVariant &strength : data().value(QStringLiteral("click_order")).toList())
        pattern.append(strength.toInt());
    // A song without a stored pattern starts with the default one. The pattern is set before the
    // base class draws, so a count callback during drawing would compare against this song's
    // pattern and not an earlier one.
    set_clicks_params(pattern.isEmpty() ? MetronomeConst::get_initial_click_order() : pattern);
    PopupFormMixin::draw_form();
}

// The names are the keys under which the values reach save_values() and then the store, so they
// have to match the song's stored fields. Both tempos share the same limits.
void PopupSongForm::assign_all_inputs()
{
    const FormFieldLimits tempo_limits{MetronomeConst::MINIMUM_TEMPO, MetronomeConst::MAXIMUM_TEMPO};
    FormFieldTable table;
    table.append({QStringLiteral("name"), {FormFieldKind::Str, name_input_, true, std::nullopt, {}}});
    table.append({QStringLiteral("is_cover"), {FormFieldKind::Bool, cover_input_, false, std::nullopt, {}}});
    table.append({QStringLiteral("tempo_normal"), {FormFieldKind::Int, tempo_normal_input_, true, tempo_limits, {}}});
    table.append({QStringLiteral("tempo_concert"), {FormFieldKind::Int, tempo_concert_input_, true, tempo_limits, {}}});
    table.append({QStringLiteral("count_to"),
                  {FormFieldKind::Select, count_to_selector_, true, std::nullopt, QStringLiteral("int")}});
    table.append({QStringLiteral("division"),
                  {FormFieldKind::Select, division_selector_, true, std::nullopt, QStringLiteral("int")}});
    set_inputs(table);
}

void PopupSongForm::save_form(bool force_update)
{
    if (!opened())
        return;  // a confirmation answered after the form has gone
    force_update_ = force_update;
    PopupFormMixin::save_form();
}

void PopupSongForm::save_values(const FormValues &values)
{
    QVariantMap cleaned;
    for (const auto &[name, value] : values)
        cleaned.insert(name, value);
    QVariantList order;
    for (int strength : std::as_const(clicks_params_))
        order.append(strength);
    // The pattern has no entry in the input table, so it is added by hand; without this line
    // edited clicks would not be saved.
    cleaned.insert(QStringLiteral("click_order"), order);
    cleaned_data_ = cleaned;
    store(cleaned);
}

void PopupSongForm::store(const QVariantMap &cleaned)
{
    const SongQueries song_queries;
    LibraryService &library = LibraryService::instance();
    Record saved(song_queries.model());
    try {
        // The lookup is given the name alone, so a stored song keeping its own name is found too,
        // and its save also asks before overwriting.
        const std::optional<Record> same_name = song_queries.get_song_by_name(
            cleaned.value(QStringLiteral("name")).toString());
        if (same_name && !force_update_) {
            emit confirm_requested(Trans::_("Overwrite?"), {{QStringLiteral("force_update"), true}});
            return;
        }
        // With a free name the form creates a song, or renames the one it edits when it has an id.
        if (!same_name)
            saved = has_obj_idx() ? library.update_song(obj_idx().toLongLong(), cleaned) : library.create_song(cleaned);
        else if (!has_obj_idx())
            saved = library.update_song(same_name->id(), cleaned);  // the new song overwrites the stored one
        else
            // Names are unique: another song's name makes the store refuse, and the form says so.
            saved = library.update_song(obj_idx().toLongLong(), cleaned);
    } catch (const std::exception &error) {
        // Nothing stored, the form open with what was typed, nothing announced.
        report_failed_save(QString::fromUtf8(error.what()));
        return;
    }
    // A refusal arrives on the returned record, not as an exception, so it has to be tested before
    // dismiss() closes the form and drops the input.
    if (saved.last_save_failed()) {
        report_failed_save(QStringLiteral("the store refused the song"));
        if (saved.last_save_unwritten())
            // The file refused the write (a full disk, a read-only library): said as it is, not
            // as a problem with the name.
            show_errors({{Trans::_("Cannot add song"), saved.last_save_problem()}});
        else
            show_errors({{QStringLiteral("name"), Trans::_("Cannot add song")}});
        return;
    }
    dismiss();
}

void PopupSongForm::delete_me(bool confirmed)
{
    if (!opened() || !has_obj_idx())
        return;
    if (!confirmed) {
        emit confirm_requested(Trans::_("Delete?"), {{QStringLiteral("confirmed"), true}});
        return;
    }
    const qint64 song_idx = obj_idx().toLongLong();
    try {
        // Checked before the removal so that no playlist is left listing a song that is gone. If
        // the lookup itself throws, the removal is skipped as well, since both stand in the same
        // try block.
        const QStringList used_in = PlaylistQueries().is_song_used_in_any_playlist(song_idx);
        if (!used_in.isEmpty()) {
            // The topic is shown as it stands; the names follow one a line.
            show_errors({{QStringLiteral("song is used in"), QVariant(used_in)}});
            return;
        }
        LibraryService::instance().remove_song(song_idx);
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot delete song"), song_idx, QString::fromUtf8(error.what()));
        return;
    }
    dismiss();
}

// Both calls test opened() again, so an answer given after the form has closed does nothing.
void PopupSongForm::confirm(const QVariantMap &confirm_args)
{
    if (confirm_args.value(QStringLiteral("force_update")).toBool())
        save_form(true);
    else if (confirm_args.value(QStringLiteral("confirmed")).toBool())
        delete_me(true);
}
