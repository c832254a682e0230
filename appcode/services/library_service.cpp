/*
 * Wraps each library write in the same two steps: run the query, then emit the ids it touched.
 * Saves go through announce_song() or announce_playlist(), which drop failed ones, while removals
 * emit directly. An exception from a query skips the signal.
 */
#include "appcode/services/library_service.h"

#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"

LibraryService &LibraryService::instance()
{
    // Built on the first call, whose thread becomes the one this QObject belongs to.
    static LibraryService library;
    return library;
}

Record LibraryService::create_song(const QVariantMap &data)
{
    Record saved = SongQueries().create_song(data);
    announce_song(saved);
    return saved;
}

Record LibraryService::update_song(qint64 song_idx, const QVariantMap &data)
{
    Record saved = SongQueries().update_song(song_idx, data);
    announce_song(saved);
    return saved;
}

void LibraryService::remove_song(qint64 song_idx)
{
    SongQueries().remove_song_by_id(song_idx);
    // The id must be in the list, since an empty list tells readers to re-read everything.
    emit songs_changed({song_idx});
}

Record LibraryService::create_favorite(QVariantMap &data)
{
    // The caller's own map is passed on, not a copy, so the query can change it.
    Record saved = SongQueries().create_favorites(data);
    announce_song(saved);
    return saved;
}

void LibraryService::remove_favorite(const QString &name)
{
    // Callers know only the name, so the id for the signal is what the query returns.
    emit songs_changed({SongQueries().remove_from_favorite(name)});
}

Record LibraryService::create_playlist(const QVariantMap &data)
{
    Record saved = PlaylistQueries().create_playlist(data);
    announce_playlist(saved);
    return saved;
}

Record LibraryService::update_playlist(qint64 playlist_idx, const QVariantMap &data)
{
    Record saved = PlaylistQueries().update_playlist(playlist_idx, data);
    announce_playlist(saved);
    return saved;
}

void LibraryService::remove_playlist(qint64 playlist_idx)
{
    PlaylistQueries().remove_playlist_by_id(playlist_idx);
    emit playlists_changed({playlist_idx});
}

void LibraryService::announce_replaced()
{
    emit songs_changed({});
    emit playlists_changed({});
}

void LibraryService::announce_song(const Record &saved)
{
    // Having an id does not prove the save worked, so the failure flag is tested too.
    if (saved.has_id() && !saved.last_save_failed())
        emit songs_changed({saved.id()});
}

void LibraryService::announce_playlist(const Record &saved)
{
    if (saved.has_id() && !saved.last_save_failed())
        emit playlists_changed({saved.id()});
}
