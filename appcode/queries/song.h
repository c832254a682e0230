#pragma once
// The song library and the metronome's favourites: song rows whose `favorite` is true. Favourites
// share the unique name with the songs and show in no ordinary song list.

#include "appcode/queries/base.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QSqlQuery;

// One song as the lists hand it out: every stored field plus the summary text.
struct SongRow
{
    qint64 id = 0;
    QString name;
    bool is_cover = false;
    bool favorite = false;
    int tempo_normal = 0;
    int tempo_concert = 0;
    std::optional<int> count_to;
    std::optional<int> division;
    QList<int> click_order;
    QString cdate;  // "YYYY-MM-DD HH:MM:SS.ffffff", local time
    QString mdate;
    QString details;

    // Every stored field, read by name; the summary is left to the queries.
    static SongRow from_record(const Record &record);
    // The QML form: the same keys, none as a null value.
    QVariantMap to_map() const;
    bool operator==(const SongRow &) const = default;
};

QVariantList to_variant_list(const QList<SongRow> &rows);

// A song as a playing tab plays it: the stored row and the values it plays, checked once when
// read. A damaged row is repaired then (a debug line says so), so every song plays.
struct PlayableSong
{
    SongRow row;
    int count_to = 4;
    int division = 4;
    QList<int> pattern;
    // False when a stored value had to be replaced to play the song.
    bool playable_as_stored = true;

    static PlayableSong from_row(SongRow row);
    int tempo(bool concert) const { return concert ? row.tempo_concert : row.tempo_normal; }
    bool operator==(const PlayableSong &) const = default;
};

// One row of the song list screen: only what it shows.
struct SongListRow
{
    qint64 id = 0;
    QString name;
    QString details;
};

// Where a read of the song list in parts stopped: the last row's sort key and id.
struct SongListPlace
{
    QString key;
    qint64 id = 0;
};

class SongQueries : public DBElementsBase
{
public:
    SongQueries() : DBElementsBase(models::Song()) {}

    // Exact, case-sensitive; favourites included.
    std::optional<Record> get_song_by_name(const QString &name) const;
    // Validates every row, then stores them all in one transaction keeping their ids; throws
    // StoreError and stores nothing when any row is refused.
    void restore_from_backup(QVariantList data) const;
    // Gives every row without "division" the default one, in place.
    QVariantList &fix_if_needed(QVariantList &data) const;
    // Play order: first occurrence of each id; ids of deleted songs are skipped.
    QList<SongRow> get_by_list_of_id(const QList<qint64> &idx_list) const;
    // The same songs, checked for playing.
    QList<PlayableSong> get_playable_by_list_of_id(const QList<qint64> &idx_list) const;
    QList<SongRow> get_favorites(bool case_sensitive = false) const;
    QList<SongRow> get_favorites_for_metronome() const;
    // Only the ids of get_all_songs(covers) (favorites false) or of get_favorites() (favorites
    // true), in the same order: what the virtual playlists need, without building the rows.
    QList<qint64> ids_in_name_order(std::optional<bool> covers, bool favorites) const;
    QList<SongRow> get_all_songs(std::optional<bool> covers = std::nullopt, bool without_favorites = true,
                                 bool case_sensitive = false) const;
    // The ids, names and summaries of get_all_songs with the same arguments, in its order, reading
    // only the columns they need: a list of the whole library is filled without dates or click orders.
    QList<SongListRow> get_song_list(std::optional<bool> covers = std::nullopt, bool without_favorites = true,
                                     bool case_sensitive = false) const;
    // The same rows handed one by one as the query reads them, so a caller builds its own rows
    // without a list in between.
    void read_song_list(const std::function<void(qint64 id, const QString &name, const QString &details)> &row,
                        std::optional<bool> covers = std::nullopt, bool without_favorites = true,
                        bool case_sensitive = false) const;
    // The rows of read_song_list() with its default arguments, in parts: at most `limit` rows
    // following `after` (from the first row without it), handed one by one. The place of the last
    // row handed comes back; none once the list has ended.
    std::optional<SongListPlace>
    read_song_list_part(const std::function<void(qint64 id, const QString &name, const QString &details)> &row,
                        const std::optional<SongListPlace> &after, int limit) const;
    // The new row; its id is unset (and last_save_failed() true) when the save was refused. A value
    // the library's rule refuses (value_rules.h) throws StoreError before anything is stored.
    Record create_song(const QVariantMap &data) const;
    // Marks data as a favourite (in place) and stores it.
    Record create_favorites(QVariantMap &data) const;
    qint64 remove_from_favorite(const QString &name) const;  // the removed row's id; throws DoesNotExist
    // Throws DoesNotExist, or StoreError for a value the library's rule refuses.
    Record update_song(qint64 song_idx, const QVariantMap &data) const;
    void remove_song_by_id(qint64 song_idx) const;  // throws DoesNotExist

private:
    QList<SongRow> song_rows(std::vector<Record> records) const;
    // Runs the song list's SELECT with `tail` and hands each row over; `each` then sees the query,
    // whose columns after the list's own are those of `extra`.
    void read_list_rows(const QString &tail, const QVariantList &binds, const QString &extra,
                        const std::function<void(qint64, const QString &, const QString &)> &row,
                        const std::function<void(const QSqlQuery &)> &each = {}) const;
};
