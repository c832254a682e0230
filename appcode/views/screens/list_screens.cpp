#include "appcode/views/screens/list_screens.h"

#include "appcode/models/connection.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"
#include "appcode/utils/log.h"
#include "appcode/widgets/lists.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

void ListScreenBase::set_target_rv(RVDetailedList *value)
{
    if (value == target_rv_)
        return;
    target_rv_ = value;
    emit target_rv_changed();
}

void ListScreenBase::init()
{
    set_initialized(true);
    show_elements();
}

void ListScreenBase::show_elements()
{
    if (!target_rv_)
        return;
    try {
        target_rv_->populate_table(read_elements());
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the list"), QString::fromUtf8(error.what()));
    }
}

void ListScreenBase::open_add(const QString &title_key)
{
    emit form_requested(Trans::_(title_key), {});
}

void ListScreenBase::open_edit(const QString &title_key, const QVariant &idx)
{
    QVariantMap record;
    try {
        record = read_record(idx.toLongLong());
    } catch (const std::exception &error) {
        // A row the store no longer holds opens nothing.
        debug_print(QStringLiteral("cannot open"), idx.toLongLong(), QString::fromUtf8(error.what()));
        return;
    }
    emit form_requested(Trans::_(title_key), record);
}

QList<QVariantMap> ListScreenSongs::read_elements() const
{
    QList<QVariantMap> elements;
    const QList<SongListRow> rows = SongQueries().get_song_list();
    elements.reserve(rows.size());
    for (const SongListRow &row : rows)
        elements.append({{QStringLiteral("id"), row.id}, {QStringLiteral("name"), row.name}, {QStringLiteral("details"), row.details}});
    return elements;
}

QVariantMap ListScreenSongs::read_record(qint64 idx) const
{
    return SongQueries().get_by_id(idx).as_dict();
}

QList<QVariantMap> ListScreenPlaylists::read_elements() const
{
    QList<QVariantMap> elements;
    const QList<PlaylistRow> rows = PlaylistQueries([] { return Trans::_("Songs"); }).get_all_playlists();
    elements.reserve(rows.size());
    for (const PlaylistRow &row : rows)
        elements.append({{QStringLiteral("id"), row.id}, {QStringLiteral("name"), row.name}, {QStringLiteral("details"), row.details}});
    return elements;
}

QVariantMap ListScreenPlaylists::read_record(qint64 idx) const
{
    return PlaylistQueries().get_by_id(idx).as_dict();
}
