#pragma once
// Stored playlists and the four virtual ones, computed from the songs on every request.

#include "appcode/queries/base.h"
#include "appcode/queries/song.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

struct PlaylistRow
{
    qint64 id = 0;
    QString name;
    QString description;
    QByteArray image;
    QList<qint64> song_order;  // song ids in play order; may name deleted songs
    QString details;

    // Every stored field, read by name; the summary is left to the queries.
    static PlaylistRow from_record(const Record &record);
    QVariantMap to_map() const;
};

QVariantList to_variant_list(const QList<PlaylistRow> &rows);

class PlaylistQueries : public DBElementsBase
{
public:
    static constexpr qint64 DYNAMIC_ALL = 10000;
    static constexpr qint64 DYNAMIC_COVERS = 10001;
    static constexpr qint64 DYNAMIC_NOT_COVERS = 10002;
    static constexpr qint64 DYNAMIC_FAVORITES = 10003;

    // The word of the "<word>: <count>" summaries in the current language; the store knows no
    // language of its own, so without one the summaries say "Songs".
    using Label = std::function<QString()>;
    explicit PlaylistQueries(Label songs_label = {})
        : DBElementsBase(models::Playlist()), songs_label_(std::move(songs_label))
    {
    }

    std::optional<Record> get_playlist_by_name(const QString &name) const;
    // Validates every row, then stores them all in one transaction; throws and stores nothing
    // when any row is refused.
    void restore_from_backup(const QVariantList &data) const;
    const QVariantList &fix_if_needed(const QVariantList &data) const { return data; }
    // "all", "covers", "not covers", "favorites" (ids 10000 to 10003); never stored.
    QList<PlaylistRow> get_dynamic_playlists() const;
    QList<PlaylistRow> get_all_playlists(bool case_sensitive = false) const;
    Record create_playlist(const QVariantMap &data) const;
    // Both throw StoreError for a value the library's rule refuses (value_rules.h), storing nothing.
    Record update_playlist(qint64 playlist_idx, const QVariantMap &data) const;  // throws DoesNotExist
    void remove_playlist_by_id(qint64 playlist_idx) const;                       // throws DoesNotExist
    // Names of the stored playlists that list the song, each once, in table order.
    QStringList is_song_used_in_any_playlist(qint64 song_idx) const;

private:
    QString details(qsizetype song_count) const;

    SongQueries song_queries;
    Label songs_label_;
};
