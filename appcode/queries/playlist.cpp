/*
 * Reads and changes stored playlists, and builds four more from song queries without storing them.
 * Records become PlaylistRow values, whose summary text is added afterwards from the length of the
 * song order. Creating and updating pass the values through value_rules before saving, while a
 * restore goes through the base class, which validates the whole list first.
 */
#include "appcode/queries/playlist.h"

#include "appcode/queries/value_rules.h"

namespace {

// A stored song order as ids; a damaged one lists nothing.
QList<qint64> song_ids(const nlohmann::ordered_json &order)
{
    QList<qint64> ids;
    if (!order.is_array())
        return ids;
    ids.reserve(qsizetype(order.size()));
    // An entry that converts to no number becomes 0 and keeps its place, so the list is as long as
    // the stored array.
    for (const nlohmann::ordered_json &id : order)
        ids << store_values::from_json(id).toLongLong();
    return ids;
}

}  // namespace

PlaylistRow PlaylistRow::from_record(const Record &record)
{
    PlaylistRow row;
    row.id = record.id();
    row.name = record.value(QStringLiteral("name")).toString();
    row.description = record.value(QStringLiteral("description")).toString();
    const QVariant image = record.value(QStringLiteral("image"));
    // An image held as text is turned into one byte per character. QVariant's own conversion would
    // use UTF-8, where a character such as 0xE9 takes two bytes.
    row.image = image.typeId() == QMetaType::QString ? image.toString().toLatin1() : image.toByteArray();
    row.song_order = song_ids(record.json(QStringLiteral("song_order")));
    return row;
}

QVariantMap PlaylistRow::to_map() const
{
    QVariantList order;
    for (qint64 song_id : song_order)
        order << song_id;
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
    // Names and sources are matched by index, so both arrays must keep the same order and the
    // loop's bound their length.
    const QString names[] = {QStringLiteral("all"), QStringLiteral("covers"), QStringLiteral("not covers"),
                             QStringLiteral("favorites")};
    QList<PlaylistRow> playlists;
    for (int i = 0; i < 4; ++i) {
        PlaylistRow playlist;
        playlist.id = sources[i].first;
        playlist.name = names[i];
        playlist.description = QStringLiteral("");
        playlist.image = QByteArray("");
        playlist.song_order = sources[i].second;
        playlist.details = details(playlist.song_order.size());
        playlists << std::move(playlist);
    }
    return playlists;
}

QList<PlaylistRow> PlaylistQueries::get_all_playlists(bool case_sensitive) const
{
    // With LOWER, "alpha" comes before "Zed"; the plain order leaves upper and lower case to the
    // column's collation.
    std::vector<Record> records = model().select(case_sensitive ? QStringLiteral("ORDER BY \"name\"")
                                                                : QStringLiteral("ORDER BY LOWER(\"name\")"));
    QList<PlaylistRow> rows;
    rows.reserve(qsizetype(records.size()));
    for (const Record &record : records) {
        PlaylistRow row = PlaylistRow::from_record(record);
        // A deleted song keeps its place in the order, so it counts.
        row.details = details(row.song_order.size());
        rows << std::move(row);
    }
    return rows;
}

Record PlaylistQueries::create_playlist(const QVariantMap &data) const
{
    value_rules::check(model(), data);
    Record playlist = model().create(data);
    playlist.save(true);  // creating always inserts, even when data carries an id
    return playlist;
}

Record PlaylistQueries::update_playlist(qint64 playlist_idx, const QVariantMap &data) const
{
    // An unknown id throws here, before any value is judged.
    Record playlist = get_by_id(playlist_idx);
    // Only what changes is judged: a value an earlier version stored may stay as it is.
    QVariantMap changed;
    // For example, a form that sends back an unchanged name and a new description has only the
    // description checked.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (!value_rules::same_value(playlist.value(it.key()), it.value()))
            changed.insert(it.key(), it.value());
    value_rules::check(model(), changed);
    // Every given value is set, not just the changed ones; the equal ones merely skipped the
    // check.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        playlist.set(it.key(), it.value());
    playlist.save();
    return playlist;
}

void PlaylistQueries::remove_playlist_by_id(qint64 playlist_idx) const
{
    // Reading the row first is what makes an unknown id throw; the inherited remove() runs its
    // DELETE without looking.
    get_by_id(playlist_idx).delete_instance();
}

QString PlaylistQueries::details(qsizetype song_count) const
{
    // The label is asked for at each summary, so a language change shows in the next one. Twelve
    // songs without a label give "Songs: 12".
    const QString word = songs_label_ ? songs_label_() : QStringLiteral("Songs");
    return word + QStringLiteral(": ") + QString::number(song_count);
}

QStringList PlaylistQueries::is_song_used_in_any_playlist(qint64 song_idx) const
{
    QStringList names;
    for (const Record &playlist : model().select()) {
        const nlohmann::ordered_json order = playlist.json(QStringLiteral("song_order"));
        if (!order.is_array())
            continue;
        for (const nlohmann::ordered_json &item : order) {
            bool ok = false;
            // Comparing as doubles lets 5, 5.0 and "5" all match song 5. ok is tested after the
            // conversion has set it: a failed conversion yields 0, which would otherwise match an
            // id of 0.
            if (store_values::from_json(item).toDouble(&ok) == double(song_idx) && ok) {
                names << playlist.value(QStringLiteral("name")).toString();
                // One match settles this playlist, so an order such as 5, 2, 5 does not add its
                // name twice.
                break;
            }
        }
    }
    return names;
}
