/*
 * Turns the two lists of a backup into rows, checks them against their models and swaps them in
 * for the stored songs and playlists. JSON lists are first converted to variant lists; songs
 * without a division then get the default, both lists are validated, and only after that does a
 * transaction clear and refill the tables. The query classes validate again when they insert, so a
 * restore called on them directly is held to the same rules. A refusal here is a StoreError naming
 * the list or the row.
 */
#include "appcode/queries/backup.h"

#include "appcode/const_core.h"
#include "appcode/outside_text.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"
#include "appcode/queries/value_rules.h"

#include <QSet>

namespace {

// The rows of one list of a backup document, in plain Qt forms.
QVariantList backup_rows(const nlohmann::ordered_json &list, const char *what)
{
    // toList() gives an empty list for a value that is not one, and restoring an empty list would
    // simply clear the table, so the shape is checked before converting.
    if (!list.is_array())
        throw StoreError(QStringLiteral("backup: the %1 are not a list").arg(QLatin1String(what)));
    // The conversion recurses over the nesting: a value built elsewhere is measured first.
    if (store_values::json_depth(list) > store_values::max_json_depth)
        throw StoreError(QStringLiteral("backup: the %1 are nested too deeply").arg(QLatin1String(what)));
    return store_values::from_json(list).toList();
}

}  // namespace

void validate_backup_rows(const Model &model, const QVariantList &data)
{
    QSet<qint64> ids;
    QSet<QString> names;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Rows are counted from 1 in messages: data[0] of the table "song" is reported as "song 1:
        // ".
        const QString where = QStringLiteral("%1 %2: ").arg(model.table()).arg(i + 1);
        if (data[i].typeId() != QMetaType::QVariantMap)
            throw StoreError(where + QStringLiteral("not a mapping"));
        const QVariantMap row = data[i].toMap();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!model.field(it.key()))
                throw StoreError(where + QStringLiteral("unknown field '%1'").arg(it.key()));
        for (const Field &field : model.fields()) {
            if (!row.contains(field.name)) {
                // A field may be absent if it is nullable, has a default or is Auto, so a row
                // without an id can still pass.
                if (!field.null && !field.has_default() && field.kind != FieldKind::Auto)
                    throw StoreError(where + field.name + QStringLiteral(" is missing"));
                continue;
            }
            const QString problem = value_rules::problem(model, field, row.value(field.name));
            if (!problem.isEmpty())
                throw StoreError(where + field.name + QLatin1Char(' ') + problem);
        }
        qint64 id = 0;
        if (value_rules::whole_number(row.value(QStringLiteral("id")), id)) {
            if (ids.contains(id))
                throw StoreError(where + QStringLiteral("id %1 occurs twice").arg(id));
            ids.insert(id);
        }
        const QString name = row.value(QStringLiteral("name")).toString();
        // A name from outside is shown on one line. A favourite's name is the program's own
        // tempo and pattern on two lines, so only its lines are judged.
        const bool favourite = row.value(QStringLiteral("favorite")).toBool();
        const QStringList lines = favourite ? name.split(QLatin1Char('\n')) : QStringList{name};
        for (const QString &line : lines)
            if (!outside_text::fits(line))
                throw StoreError(where + QStringLiteral("name holds a control or direction character"));
        // The comparison is exact: "Intro" and "intro" are two names, a second "Intro" is refused.
        if (names.contains(name))
            throw StoreError(where + QStringLiteral("name occurs twice"));
        names.insert(name);
    }
}

nlohmann::ordered_json read_backup_document(const QByteArray &text)
{
    std::optional<nlohmann::ordered_json> document = store_values::read_json(
        std::string_view(text.constData(), size_t(text.size())));
    if (!document)
        throw StoreError(QStringLiteral("backup: the document is damaged or nested deeper than %1 levels")
                             .arg(store_values::max_json_depth));
    // Dereferencing the optional gives an lvalue, so without the move the whole tree would be
    // copied.
    return std::move(*document);
}

void restore_library_from_backup(QVariantList songs, const QVariantList &playlists)
{
    SongQueries song_queries;
    PlaylistQueries playlist_queries;
    song_queries.fix_if_needed(songs);
    // Both checks come before the transaction, so a bad playlist is found before any song is
    // deleted.
    validate_backup_rows(models::Song(), songs);
    validate_backup_rows(models::Playlist(), playlists);
    store_transaction([&] {
        playlist_queries.clear_table();
        song_queries.clear_table();
        song_queries.restore_from_backup(songs);
        playlist_queries.restore_from_backup(playlists);
    });
}

void restore_library_from_json(const nlohmann::ordered_json &songs, const nlohmann::ordered_json &playlists)
{
    const QVariantList song_rows = backup_rows(songs, "songs");
    const QVariantList playlist_rows = backup_rows(playlists, "playlists");
    restore_library_from_backup(song_rows, playlist_rows);
}
