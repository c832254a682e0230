/*
 * Fills a list view from store queries and hands single records to a form. The first entry runs
 * init(), and a change announced by the library then goes through show_elements(), which replaces
 * the rows. The songs screen makes its first fill in parts: read_part() shows up to 64 rows, then
 * a timer calls it for up to 250 more per turn, with read_up_to_ holding the place reached. A
 * failed read is logged and leaves the rows already shown.
 */
#include "appcode/views/screens/list_screens.h"

#include "appcode/log/log.h"
#include "appcode/models/connection.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"
#include "appcode/services/library_service.h"
#include "appcode/widgets/lists.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

template <typename Signal>
void ListScreenBase::follow_library(Signal changed)
{
    // A screen not yet shown reads its list when it is.
    connect(&LibraryService::instance(), changed, this, [this] {
        // Passing this as the context ends the connection when the screen is destroyed.
        if (initialized())
            show_elements();
    });
}

ListScreenSongs::ListScreenSongs(QQuickItem *parent) : ListScreenBase(parent)
{
    follow_library(&LibraryService::songs_changed);
    // Single shot, because read_part() starts the timer again only while rows remain; a failed
    // part therefore ends the sequence.
    more_rows_.setSingleShot(true);
    more_rows_.setInterval(0);
    connect(&more_rows_, &QTimer::timeout, this, [this] { read_part(later_part); });
}

ListScreenPlaylists::ListScreenPlaylists(QQuickItem *parent) : ListScreenBase(parent)
{
    follow_library(&LibraryService::playlists_changed);
}

void ListScreenBase::set_target_rv(RVDetailedList *value)
{
    if (value == target_rv_)
        return;
    target_rv_ = value;
    emit target_rv_changed();
}

void ListScreenBase::init()
{
    // Set before the reading, so on_enter() after the fade does not read the list a second time,
    // even if this read failed.
    set_initialized(true);
    show_elements();
}

void ListScreenBase::on_pre_enter()
{
    if (!initialized())
        init();
}

void ListScreenBase::show_elements()
{
    if (!target_rv_)
        return;
    try {
        target_rv_->show_rows(read_rows());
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

namespace {
// Straight from the query: one map per row, nothing in between.
auto song_rows_into(QList<QVariantMap> &rows)
{
    // The returned function refers to the caller's list, so it must not outlive that list.
    return [&rows](qint64 id, const QString &name, const QString &details) {
        rows.append({{QStringLiteral("idx"), id}, {QStringLiteral("name"), name}, {QStringLiteral("details"), details}});
    };
}
}  // namespace

void ListScreenSongs::init()
{
    set_initialized(true);
    read_up_to_.reset();
    read_part(first_part);
}

void ListScreenSongs::show_elements()
{
    // A part still pending would append rows that the full read has already shown: with 64 rows in
    // place it would add the 65th and those after it again.
    more_rows_.stop();
    read_up_to_.reset();
    ListScreenBase::show_elements();
}

void ListScreenSongs::read_part(int limit)
{
    if (!target_rv())
        return;
    // Taken before the query overwrites read_up_to_. An empty place means reading from the start,
    // so the rows replace the old ones instead of following them.
    const bool first = !read_up_to_;
    QList<QVariantMap> rows;
    rows.reserve(limit);
    try {
        read_up_to_ = SongQueries().read_song_list_part(song_rows_into(rows), read_up_to_, limit);
    } catch (const std::exception &error) {
        read_up_to_.reset();
        debug_print(QStringLiteral("cannot read the list"), QString::fromUtf8(error.what()));
        return;
    }
    if (first)
        target_rv()->show_rows(rows);
    else
        target_rv()->append_rows(rows);
    // A place returned means there may be more to read. 600 songs arrive as 64, 250, 250 and 36
    // rows.
    if (read_up_to_)
        more_rows_.start();
}

QList<QVariantMap> ListScreenSongs::read_rows() const
{
    QList<QVariantMap> rows;
    SongQueries().read_song_list(song_rows_into(rows));
    return rows;
}

QVariantMap ListScreenSongs::read_record(qint64 idx) const
{
    return SongQueries().get_by_id(idx).as_dict();
}

QList<QVariantMap> ListScreenPlaylists::read_rows() const
{
    QList<QVariantMap> rows;
    const QList<PlaylistRow> playlists = PlaylistQueries([] { return Trans::_("Songs"); }).get_all_playlists();
    rows.reserve(playlists.size());
    for (const PlaylistRow &row : playlists)
        rows.append(
            {{QStringLiteral("idx"), row.id}, {QStringLiteral("name"), row.name}, {QStringLiteral("details"), row.details}});
    return rows;
}

QVariantMap ListScreenPlaylists::read_record(qint64 idx) const
{
    return PlaylistQueries().get_by_id(idx).as_dict();
}
