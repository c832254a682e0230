/*
 * Reads songs in several shapes and creates, changes and deletes them. Full records become SongRow
 * values with a summary line, and PlayableSong turns such a row into values the metronome can use.
 * Lists that need only id, name and summary go through read_list_rows, which selects six columns
 * and hands each row to a callback, whole or in parts. The ordering and filter text is shared, so
 * the different lists agree on their order. Creating and updating check values before saving, and
 * a restore fills in missing divisions before the base class validates and inserts.
 */
#include "appcode/queries/song.h"

#include "appcode/queries/value_rules.h"

#include "appcode/const_core.h"
#include "appcode/log/log.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

// The leading space lets both orders be appended directly to a condition.
const QString name_order = QStringLiteral(" ORDER BY LOWER(\"name\")");
const QString stored_order = QStringLiteral(" ORDER BY \"name\"");

// Keeps NULL apart from a stored 0, so that later steps can tell a missing value from a wrong one.
std::optional<int> optional_int(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toInt();
}

QVariant variant_of(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// "count_to | division label | tempo_normal | tempo_concert" from the read-back values; a division
// the table lacks reads "None".
QString song_details(const QVariant &count_to, const QVariant &division, const QVariant &tempo_normal,
                     const QVariant &tempo_concert)
{
    using Const::MetronomeConst;
    // NULL and 0 both arrive as 0 here, and both are shown with the default division's label.
    qint64 key = division.toLongLong();
    if (key == 0)
        key = MetronomeConst::DEFAULT_DIVISION;
    QString label = QStringLiteral("None");
    for (const auto &[known, text] : MetronomeConst::ALLOWED_DIVISIONS())
        if (known == key)
            label = text;
    // One allocation for the whole line: it is made for every row of a list.
    const QLatin1String separator(" | ");
    // The QString around the expression forces the builder to produce its text at once. A count of
    // 4 with tempos 120 and 130 reads "4 | label | 120 | 130", with the division's text in place
    // of label.
    return QString(store_values::summary_text(count_to) % separator % label % separator
                   % store_values::summary_text(tempo_normal) % separator % store_values::summary_text(tempo_concert));
}

QString song_details(const Record &song)
{
    return song_details(song.value(QStringLiteral("count_to")), song.value(QStringLiteral("division")),
                        song.value(QStringLiteral("tempo_normal")), song.value(QStringLiteral("tempo_concert")));
}

// WHERE and ORDER BY of the song lists; their values are appended to binds.
QString song_list_tail(std::optional<bool> covers, bool without_favorites, bool case_sensitive, QVariantList &binds)
{
    // Placeholders are filled by position, so each condition must be added together with its
    // value. Covers without favourites give WHERE "is_cover" = ? AND "favorite" = ? with 1 and 0;
    // an empty covers adds no condition, so both kinds are listed.
    QStringList conditions;
    if (covers) {
        conditions << QStringLiteral("\"is_cover\" = ?");
        binds << (*covers ? 1 : 0);
    }
    if (without_favorites) {
        conditions << QStringLiteral("\"favorite\" = ?");
        binds << 0;
    }
    QString tail = conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    return tail + (case_sensitive ? stored_order : name_order);
}

}  // namespace

SongRow SongRow::from_record(const Record &record)
{
    // The details field is not filled here; song_rows adds it from the same record.
    SongRow row;
    row.id = record.id();
    row.name = record.value(QStringLiteral("name")).toString();
    row.is_cover = record.value(QStringLiteral("is_cover")).toBool();
    row.favorite = record.value(QStringLiteral("favorite")).toBool();
    row.tempo_normal = record.value(QStringLiteral("tempo_normal")).toInt();
    row.tempo_concert = record.value(QStringLiteral("tempo_concert")).toInt();
    row.count_to = optional_int(record.value(QStringLiteral("count_to")));
    row.division = optional_int(record.value(QStringLiteral("division")));
    // A row read from the file holds its click order decoded already: walk it in place, uncopied.
    const QVariant order_value = record.value(QStringLiteral("click_order"));
    nlohmann::ordered_json converted;
    const nlohmann::ordered_json *strengths = &converted;
    // constData() is an untyped pointer, so this test is what makes the cast valid. The pointer
    // leads into order_value, which therefore has to live until the loop is done.
    if (store_values::holds_json(order_value))
        strengths = static_cast<const nlohmann::ordered_json *>(order_value.constData());
    else
        converted = store_values::to_json(order_value);
    // Anything but an array leaves the click order empty, which PlayableSong later replaces with
    // the initial pattern.
    if (strengths->is_array()) {
        row.click_order.reserve(qsizetype(strengths->size()));
        // Integers take the short way. Other entries go through QVariant, where "2" becomes 2 and
        // a value that converts to no number becomes 0, so the positions of the beats do not
        // shift.
        for (const nlohmann::ordered_json &strength : *strengths)
            row.click_order << (strength.is_number_integer() ? int(strength.get<std::int64_t>())
                                                             : store_values::from_json(strength).toInt());
    }
    row.cdate = record.value(QStringLiteral("cdate")).toString();
    row.mdate = record.value(QStringLiteral("mdate")).toString();
    return row;
}

QVariantMap SongRow::to_map() const
{
    QVariantList order;
    for (int strength : click_order)
        order << strength;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("is_cover"), is_cover},
        {QStringLiteral("favorite"), favorite},
        {QStringLiteral("tempo_normal"), tempo_normal},
        {QStringLiteral("tempo_concert"), tempo_concert},
        {QStringLiteral("count_to"), variant_of(count_to)},
        {QStringLiteral("division"), variant_of(division)},
        {QStringLiteral("click_order"), order},
        {QStringLiteral("cdate"), cdate},
        {QStringLiteral("mdate"), mdate},
        {QStringLiteral("details"), details},
    };
}

// The corrected values go into the song's own fields, while row keeps what was stored.
// playable_as_stored tells whether the two differ in a way that matters.
PlayableSong PlayableSong::from_row(SongRow row)
{
    using Const::MetronomeConst;
    PlayableSong song;
    // The forms store a count with every song; one without is played as a bar of four.
    if (!row.count_to) {
        debug_print(QStringLiteral("song without a beats count, taken as"), MetronomeConst::DEFAULT_COUNT, row.id);
        song.playable_as_stored = false;
        song.count_to = MetronomeConst::DEFAULT_COUNT;
    } else {
        song.count_to = std::clamp(*row.count_to, MetronomeConst::MINIMUM_COUNT, MetronomeConst::MAXIMUM_COUNT);
        // This assigns the flag outright, whereas the division and pattern steps only clear it.
        // The count must therefore be handled first, or it could undo their verdict.
        song.playable_as_stored = song.count_to == *row.count_to;
    }
    // Favourites are stored without a division until the next start-up repairs them: the default.
    song.division = row.division.value_or(MetronomeConst::DEFAULT_DIVISION);
    // A missing division was replaced just above without touching the flag; a stored one outside
    // the supported set clears it.
    if (!MetronomeConst::get_supported_divisions().contains(song.division)) {
        debug_print(QStringLiteral("song division not allowed, taken as"), MetronomeConst::DEFAULT_DIVISION, row.id,
                    QString::number(song.division));
        song.playable_as_stored = false;
        song.division = MetronomeConst::DEFAULT_DIVISION;
    }
    // An empty pattern plays as the song form shows it; one the engine cannot take, the same way.
    const bool strengths_valid = std::all_of(row.click_order.cbegin(), row.click_order.cend(),
                                             [](int strength) { return strength >= 0 && strength <= 3; });
    song.pattern = row.click_order;
    // An empty pattern is replaced without clearing the flag. A pattern of 3, 1, 1 stays as it is,
    // while 3, 4, 1 is replaced and clears the flag, since strengths run from 0 to 3.
    if (song.pattern.isEmpty()) {
        song.pattern = MetronomeConst::get_initial_click_order();
    } else if (!strengths_valid || song.pattern.size() > MetronomeConst::MAXIMUM_COUNT) {
        debug_print(QStringLiteral("song accent pattern not playable, taken as the default"), row.id);
        song.playable_as_stored = false;
        song.pattern = MetronomeConst::get_initial_click_order();
    }
    // The row is moved last because the steps above still read its fields.
    song.row = std::move(row);
    return song;
}

QVariantList to_variant_list(const QList<SongRow> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const SongRow &row : rows)
        list << row.to_map();
    return list;
}

QList<SongRow> SongQueries::song_rows(std::vector<Record> records) const
{
    QList<SongRow> rows;
    rows.reserve(qsizetype(records.size()));
    for (const Record &record : records) {
        SongRow row = SongRow::from_record(record);
        // The summary is made from the record's values, so it shows the stored count and tempos,
        // not the corrected ones of a PlayableSong.
        row.details = song_details(record);
        rows << std::move(row);
    }
    return rows;
}

std::optional<Record> SongQueries::get_song_by_name(const QString &name) const
{
    // Favourites are searched too, and the name has to match exactly.
    std::vector<Record> rows = model().select(QStringLiteral("WHERE \"name\" = ? LIMIT 1"), {name});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QVariantList &SongQueries::fix_if_needed(QVariantList &data) const
{
    for (QVariant &item : data) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;  // refused by the validation that follows
        QVariantMap song = item.toMap();
        // Only the key's presence counts: a row that carries a division of null is left alone.
        if (song.contains(QStringLiteral("division")))
            continue;
        debug_print("fixing missing division", song.value(QStringLiteral("name"), QStringLiteral("None")).toString());
        song.insert(QStringLiteral("division"), Const::MetronomeConst::DEFAULT_DIVISION);
        // toMap() returned a copy, so the changed map has to be put back into the list.
        item = song;
    }
    return data;
}

void SongQueries::restore_from_backup(QVariantList data) const
{
    // The list was taken by value, so the caller's rows stay unchanged. Rows repaired earlier
    // already have the key and are passed over.
    fix_if_needed(data);
    insert_backup_rows(data);
}

QList<SongRow> SongQueries::get_by_list_of_id(const QList<qint64> &idx_list) const
{
    // Unlike the base class's method of the same name, this one returns SongRow values with their
    // summaries; order and unknown ids are treated alike.
    return song_rows(rows_by_list_of_id(idx_list));
}

QList<PlayableSong> SongQueries::get_playable_by_list_of_id(const QList<qint64> &idx_list) const
{
    QList<PlayableSong> songs;
    // The temporary list lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (SongRow &row : get_by_list_of_id(idx_list))
        songs.append(PlayableSong::from_row(std::move(row)));
    return songs;
}

QList<SongRow> SongQueries::get_favorites(bool case_sensitive) const
{
    return song_rows(
        model().select(QStringLiteral("WHERE \"favorite\" = ?") + (case_sensitive ? stored_order : name_order), {1}));
}

QList<SongRow> SongQueries::get_favorites_for_metronome() const
{
    // No ORDER BY is given, so callers get the rows in whatever order the database yields.
    return song_rows(model().select(QStringLiteral("WHERE \"favorite\" = ?"), {1}));
}

QList<SongRow> SongQueries::get_all_songs(std::optional<bool> covers, bool without_favorites, bool case_sensitive) const
{
    QVariantList binds;
    // Building the tail also fills binds, so it has to happen before the select uses them.
    const QString tail = song_list_tail(covers, without_favorites, case_sensitive, binds);
    return song_rows(model().select(tail, binds));
}

QList<SongListRow> SongQueries::get_song_list(std::optional<bool> covers, bool without_favorites, bool case_sensitive) const
{
    QList<SongListRow> rows;
    read_song_list(
        [&](qint64 id, const QString &name, const QString &details) {
            rows.append({id, name, details});
        },
        covers, without_favorites, case_sensitive);
    return rows;
}

void SongQueries::read_song_list(const std::function<void(qint64, const QString &, const QString &)> &row,
                                 std::optional<bool> covers, bool without_favorites, bool case_sensitive) const
{
    // The same statement as get_all_songs but for its columns, so the order (ties included) is the same.
    QVariantList binds;
    // binds goes in by reference and is read only inside the call, so it is filled by then
    // whichever argument is evaluated first.
    read_list_rows(song_list_tail(covers, without_favorites, case_sensitive, binds), binds, {}, row);
}

std::optional<SongListPlace>
SongQueries::read_song_list_part(const std::function<void(qint64, const QString &, const QString &)> &row,
                                 const std::optional<SongListPlace> &after, int limit) const
{
    // The full read's order is the walk of the index on (favorite, LOWER(name)), whose ties go by
    // id: ordered by both, a part starts right after the last one, also among names that differ
    // only in case, and each part is a seek into the index.
    QString tail = QStringLiteral("WHERE \"favorite\" = ?");
    // Parts cover the songs that are not favourites, which matches a full read with
    // without_favorites set and no cover filter.
    QVariantList binds{QVariant(0)};
    if (after) {
        // after is the last row already delivered. With key "anna" and id 7, the next part starts
        // with other rows of key "anna" whose id is above 7, then goes on to greater keys. The >=
        // term excludes nothing more than the bracket does, but gives the index a single lower
        // bound to seek to.
        tail += QStringLiteral(" AND LOWER(\"name\") >= ? AND (LOWER(\"name\") > ? OR \"id\" > ?)");
        binds << after->key << after->key << after->id;
    }
    // The id must be part of the order, because the condition above resumes by it among equal
    // keys. The limit is bound last, as its placeholder comes last.
    tail += name_order + QStringLiteral(", \"id\" LIMIT ?");
    binds << limit;
    SongListPlace last;
    int count = 0;
    read_list_rows(tail, binds, QStringLiteral("LOWER(\"name\")"), row, [&](const QSqlQuery &query) {
        ++count;
        // Columns 0 to 5 are the fixed ones, so the extra LOWER("name") is column 6. Taking the
        // key from the database keeps its case folding identical to that of the next comparison.
        last = {query.value(6).toString(), query.value(0).toLongLong()};
    });
    // A short part means the end. With 100 songs and a limit of 50, the second part is full and
    // still returns a place; the third finds no rows and returns nothing.
    if (count < limit)
        return std::nullopt;
    return last;
}

void SongQueries::read_list_rows(const QString &tail, const QVariantList &binds, const QString &extra,
                                 const std::function<void(qint64, const QString &, const QString &)> &row,
                                 const std::function<void(const QSqlQuery &)> &each) const
{
    // The order is fixed: the reads below and the callers' column numbers rely on it.
    static const QStringList columns{QStringLiteral("id"),           QStringLiteral("name"),
                                     QStringLiteral("count_to"),     QStringLiteral("division"),
                                     QStringLiteral("tempo_normal"), QStringLiteral("tempo_concert")};
    std::vector<const Field *> fields;
    QStringList selected;
    for (const QString &column : columns) {
        fields.push_back(model().field(column));
        selected << quoted(column);
    }
    // Placed after the fixed columns so that their numbers do not move.
    if (!extra.isEmpty())
        selected << extra;
    // extra and tail enter the statement as SQL text, so values belong in binds.
    QSqlQuery query = store_exec(
        QStringLiteral("SELECT %1 FROM %2 ").arg(selected.join(QStringLiteral(", ")), quoted(model().table())) + tail,
        binds);
    const auto read = [&](int column) { return store_values::from_stored(*fields[size_t(column)], query.value(column)); };
    while (query.next()) {
        row(read(0).toLongLong(), read(1).toString(), song_details(read(2), read(3), read(4), read(5)));
        // Runs after row has taken the entry and while the query still stands on it, so each can
        // read further columns.
        if (each)
            each(query);
    }
}

QList<qint64> SongQueries::ids_in_name_order(std::optional<bool> covers, bool favorites) const
{
    QString sql = QStringLiteral("SELECT \"id\" FROM \"song\" WHERE \"favorite\" = ?");
    // False selects only songs that are not favourites; it does not mean both kinds.
    QVariantList binds{favorites ? 1 : 0};
    if (covers) {
        sql += QStringLiteral(" AND \"is_cover\" = ?");
        binds << (*covers ? 1 : 0);
    }
    QSqlQuery query = store_exec(sql + name_order, binds);
    QList<qint64> ids;
    while (query.next())
        ids << query.value(0).toLongLong();
    return ids;
}

Record SongQueries::create_song(const QVariantMap &data) const
{
    // Checked before a record exists, so a refused song reaches neither the record nor the table.
    value_rules::check(model(), data);
    Record song = model().create(data);
    song.save(true);  // creating always inserts, even when data carries an id
    return song;
}

Record SongQueries::create_favorites(QVariantMap &data) const
{
    // These two overwrite what the caller sent, and the changes show in the caller's map, while a
    // division already given is kept.
    data.insert(QStringLiteral("favorite"), true);
    data.insert(QStringLiteral("is_cover"), false);
    if (!data.contains(QStringLiteral("division")))
        data.insert(QStringLiteral("division"), Const::MetronomeConst::DEFAULT_DIVISION);
    return create_song(data);
}

qint64 SongQueries::remove_from_favorite(const QString &name) const
{
    // The favourite condition keeps an ordinary song of that name from being deleted.
    std::vector<Record> rows = model().select(QStringLiteral("WHERE \"name\" = ? AND \"favorite\" = ? LIMIT 1"), {name, 1});
    if (rows.empty())
        throw DoesNotExist(QStringLiteral("Song instance matching query does not exist: favourite ") + name);
    rows.front().delete_instance();
    // The record in memory still holds its id after the row is gone.
    return rows.front().id();
}

Record SongQueries::update_song(qint64 song_idx, const QVariantMap &data) const
{
    Record song = get_by_id(song_idx);
    // Only what changes is judged: a value an earlier version stored may stay as it is.
    QVariantMap changed;
    // A form can send all fields back: if only the tempo differs, only the tempo is checked,
    // although every value is set below.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        if (!value_rules::same_value(song.value(it.key()), it.value()))
            changed.insert(it.key(), it.value());
    value_rules::check(model(), changed);
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        song.set(it.key(), it.value());
    song.save();
    return song;
}

void SongQueries::remove_song_by_id(qint64 song_idx) const
{
    // An unknown id throws at the read. Playlists are not touched here, so their song orders may
    // go on listing the deleted id.
    get_by_id(song_idx).delete_instance();
}
