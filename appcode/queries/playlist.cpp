#include "appcode/queries/playlist.h"

PlaylistRow PlaylistRow::from_record(const Record &record)
{
    PlaylistRow row;
    row.id = record.id();
    row.name = record.value(QStringLiteral("name")).toString();
    row.description = record.value(QStringLiteral("description")).toString();
    const QVariant image = record.value(QStringLiteral("image"));
    row.image = image.typeId() == QMetaType::QString ? image.toString().toLatin1() : image.toByteArray();
    for (const QVariant &id : record.value(QStringLiteral("song_order")).toList())
        row.song_order << id.toLongLong();
    row.details = record.value(QStringLiteral("details")).toString();
    return row;
}

QVariantMap PlaylistRow::to_map() const
{
    QVariantList order;
    for (qint64 id : song_order)
        order << id;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("image"), image},
        {QStringLiteral("song_order"), order},
        {QStringLiteral("details"), details},
    };
}

QVariantList to_variant_list(const QList<PlaylistRow> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const PlaylistRow &row : rows)
        list << row.to_map();
    return list;
}

std::optional<Record> PlaylistQueries::get_playlist_by_name(const QString &name) const
{
    std::vector<Record> rows = model().select(QStringLiteral("WHERE \"name\" = ? LIMIT 1"), {name});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

void PlaylistQueries::restore_from_backup(const QVariantList &data) const
{
    insert_backup_rows(fix_if_needed(data));
}

QList<PlaylistRow> PlaylistQueries::get_dynamic_playlists() const
{
    // Computed afresh on every call, so a changed song shows at once.
    const std::pair<qint64, QList<qint64>> sources[] = {
        {DYNAMIC_ALL, song_queries.ids_in_name_order(std::nullopt, false)},
        {DYNAMIC_COVERS, song_queries.ids_in_name_order(true, false)},
        {DYNAMIC_NOT_COVERS, song_queries.ids_in_name_order(false, false)},
        {DYNAMIC_FAVORITES, song_queries.ids_in_name_order(std::nullopt, true)},
    };
    const QString names[] = {QStringLiteral("all"), QStringLiteral("covers"), QStringLiteral("not covers"),
                             QStringLiteral("favorites")};
    QList<PlaylistRow> playlists;
    for (int i = 0; i < 4; ++i) {
        QVariantList order;
        order.reserve(sources[i].second.size());
        for (qint64 id : sources[i].second)
            order << id;
        Record playlist = model().create({{QStringLiteral("id"), sources[i].first},
                                          {QStringLiteral("name"), names[i]},
                                          {QStringLiteral("description"), QStringLiteral("")},
                                          {QStringLiteral("image"), QStringLiteral("")},
                                          {QStringLiteral("song_order"), order}});
        playlist.add_details();
        playlists << PlaylistRow::from_record(playlist);
    }
    return playlists;
}

QList<PlaylistRow> PlaylistQueries::get_all_playlists(bool case_sensitive) const
{
    std::vector<Record> records =
        model().select(case_sensitive ? QStringLiteral("ORDER BY \"name\"") : QStringLiteral("ORDER BY LOWER(\"name\")"));
    QList<PlaylistRow> rows;
    rows.reserve(qsizetype(records.size()));
    for (Record &record : records) {
        record.add_details();
        rows << PlaylistRow::from_record(record);
    }
    return rows;
}

Record PlaylistQueries::create_playlist(const QVariantMap &data) const
{
    Record playlist = model().create(data);
    playlist.save(true);  // creating always inserts, even when data carries an id
    return playlist;
}

Record PlaylistQueries::update_playlist(qint64 playlist_idx, const QVariantMap &data) const
{
    Record playlist = get_by_id(playlist_idx);
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        playlist.set(it.key(), it.value());
    playlist.save();
    return playlist;
}

void PlaylistQueries::remove_playlist_by_id(qint64 playlist_idx) const
{
    get_by_id(playlist_idx).delete_instance();
}

QStringList PlaylistQueries::is_song_used_in_any_playlist(qint64 song_idx) const
{
    QStringList names;
    for (const Record &playlist : model().select()) {
        for (const QVariant &id : playlist.value(QStringLiteral("song_order")).toList()) {
            bool ok = false;
            if (id.toDouble(&ok) == double(song_idx) && ok) {
                names << playlist.value(QStringLiteral("name")).toString();
                break;
            }
        }
    }
    return names;
}

void restore_library_from_backup(QVariantList songs, const QVariantList &playlists)
{
    SongQueries song_queries;
    PlaylistQueries playlist_queries;
    song_queries.fix_if_needed(songs);
    validate_backup_rows(models::Song(), songs);
    validate_backup_rows(models::Playlist(), playlists);
    store_transaction([&] {
        playlist_queries.clear_table();
        song_queries.clear_table();
        song_queries.restore_from_backup(songs);
        playlist_queries.restore_from_backup(playlists);
    });
}
