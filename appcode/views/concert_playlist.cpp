/*
 * Holds the loaded songs in a flat list model and keeps them in step with the library. Loading
 * swaps the whole list inside a model reset, while a library change rereads just the loaded songs
 * it may concern and reports them row by row. Views and the concert tab rely on these signals, so
 * the stored list must not change without the matching one.
 */
#include "appcode/views/concert_playlist.h"

#include "appcode/log/log.h"
#include "appcode/services/library_service.h"

#include <exception>

ConcertPlaylist::ConcertPlaylist(QObject *parent) : QAbstractListModel(parent)
{
    connect(&LibraryService::instance(), &LibraryService::songs_changed, this, &ConcertPlaylist::follow_library);
}

int ConcertPlaylist::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this list, and rows have no children.
    return parent.isValid() ? 0 : int(songs_.size());
}

QVariant ConcertPlaylist::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= songs_.size())
        return {};
    const PlayableSong &song = songs_.at(index.row());
    switch (role) {
    case IdxRole:
        return song.row.id;
    case NameRole:
        return song.row.name;
    case TempoNormalRole:
        return song.row.tempo_normal;
    case TempoConcertRole:
        return song.row.tempo_concert;
    case CountToRole:
        return song.count_to;
    case DivisionRole:
        return song.division;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConcertPlaylist::roleNames() const
{
    return {{IdxRole, "idx"},
            {NameRole, "name"},
            {TempoNormalRole, "tempo_normal"},
            {TempoConcertRole, "tempo_concert"},
            {CountToRole, "count_to"},
            {DivisionRole, "division"}};
}

void ConcertPlaylist::load(const QList<qint64> &song_order)
{
    // Read into a local list first, so a store error cannot leave the model in the middle of a
    // reset.
    QList<PlayableSong> songs;
    try {
        songs = SongQueries().get_playable_by_list_of_id(song_order);
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the playlist's songs"), QString::fromUtf8(error.what()));
        songs.clear();
    }
    beginResetModel();
    songs_ = std::move(songs);
    endResetModel();
}

int ConcertPlaylist::position_of(qint64 id) const
{
    for (qsizetype i = 0; i < songs_.size(); ++i)
        if (songs_.at(i).row.id == id)
            return int(i);
    // follow_library uses -1 to pass over changed songs that are not loaded.
    return -1;
}

void ConcertPlaylist::follow_library(const QList<qint64> &ids)
{
    QList<qint64> loaded;
    if (ids.isEmpty()) {
        // Any song may have changed: each loaded one is read again.
        for (const PlayableSong &song : std::as_const(songs_))
            loaded.append(song.row.id);
    }
    for (qint64 id : ids)
        if (position_of(id) >= 0)
            loaded.append(id);
    if (loaded.isEmpty())
        return;
    QList<PlayableSong> fresh;
    try {
        fresh = SongQueries().get_playable_by_list_of_id(loaded);
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the playlist's songs"), QString::fromUtf8(error.what()));
        // A failed reread keeps the old entries, whereas a failed load empties the list.
        return;
    }
    for (qint64 id : std::as_const(loaded)) {
        // Looked up afresh each time, because a removal moves later rows: once row 1 is gone, the
        // song from row 3 is at row 2.
        const int position = position_of(id);
        const auto found = std::find_if(fresh.cbegin(), fresh.cend(),
                                        [id](const PlayableSong &song) { return song.row.id == id; });
        // An id that was asked for but did not come back is treated as deleted.
        if (found == fresh.cend()) {
            beginRemoveRows({}, position, position);
            songs_.removeAt(position);
            endRemoveRows();
        } else {
            // Replaced before the signal, so receivers already read the new values.
            songs_[position] = *found;
            emit dataChanged(index(position), index(position));
        }
    }
}
