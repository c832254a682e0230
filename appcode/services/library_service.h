#pragma once
// Every write to the song and playlist library goes through here, and each write that stored
// something says which songs or playlists it changed, so every view showing them follows at once
// without the forms knowing who opened them. One per process, as the store's connection is.

#include "appcode/models/models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class LibraryService : public QObject
{
    Q_OBJECT

public:
    static LibraryService &instance();

    // As the queries of the same names: a refused save comes back unsaved and announces nothing;
    // the queries' exceptions pass through.
    Record create_song(const QVariantMap &data);
    Record update_song(qint64 song_idx, const QVariantMap &data);
    void remove_song(qint64 song_idx);
    // The metronome's favourites: songs too.
    Record create_favorite(QVariantMap &data);
    void remove_favorite(const QString &name);

    Record create_playlist(const QVariantMap &data);
    Record update_playlist(qint64 playlist_idx, const QVariantMap &data);
    void remove_playlist(qint64 playlist_idx);

    // The whole library was replaced behind the service (a restored backup): every song and every
    // playlist may have changed.
    void announce_replaced();

signals:
    // Ids of songs stored, changed or removed; a reader re-reads them and misses the removed ones.
    // No ids: any song or playlist may have changed, and a reader re-reads all it shows.
    void songs_changed(const QList<qint64> &ids);
    void playlists_changed(const QList<qint64> &ids);

private:
    LibraryService() = default;
    void announce_song(const Record &saved);
    void announce_playlist(const Record &saved);
};
