#include "appcode/queries/backup.h"

#include "appcode/const_core.h"
#include "appcode/queries/playlist.h"
#include "appcode/queries/song.h"

#include <QSet>

#include <climits>
#include <cmath>

namespace {

bool integral(const QVariant &value, qint64 &out)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        out = value.toLongLong();
        return true;
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d != std::floor(d) || std::abs(d) > 9.0e15)
            return false;
        out = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

bool is_null(const QVariant &value)
{
    return value.isNull() || !value.isValid();
}

QString check_integer(const QVariant &value, qint64 low, qint64 high)
{
    qint64 number = 0;
    if (!integral(value, number))
        return QStringLiteral("is not a whole number");
    if (number < low || number > high)
        return QStringLiteral("is out of range");
    return {};
}

QString check_integer_list(const QVariant &value, qint64 low, qint64 high)
{
    if (value.typeId() != QMetaType::QVariantList)
        return QStringLiteral("is not a list");
    for (const QVariant &item : value.toList())
        if (!check_integer(item, low, high).isEmpty())
            return QStringLiteral("holds a value out of range");
    return {};
}

// What a backup may hold in one field; an empty text means the value is accepted.
QString check_backup_value(const Model &model, const Field &field, const QVariant &value)
{
    using Const::MetronomeConst;
    const QString &name = field.name;
    if (is_null(value))
        return field.null || field.kind == FieldKind::Auto ? QString() : QStringLiteral("is missing");
    const bool song = &model == &models::Song();
    switch (field.kind) {
    case FieldKind::Auto:
        return check_integer(value, 1, INT64_MAX);
    case FieldKind::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return {};
        return check_integer(value, 0, 1);
    }
    case FieldKind::Integer:
    case FieldKind::SmallInteger:
        if (song && (name == QLatin1String("tempo_normal") || name == QLatin1String("tempo_concert")))
            return check_integer(value, MetronomeConst::MINIMUM_TEMPO, MetronomeConst::MAXIMUM_TEMPO);
        if (song && name == QLatin1String("count_to"))
            return check_integer(value, MetronomeConst::MINIMUM_COUNT, MetronomeConst::MAXIMUM_COUNT);
        if (song && name == QLatin1String("division")) {
            qint64 division = 0;
            // Compared at full width: narrowing first would let 2^32 + 4 pass as 4.
            return integral(value, division) && division >= INT_MIN && division <= INT_MAX
                           && MetronomeConst::get_supported_divisions().contains(int(division))
                       ? QString()
                       : QStringLiteral("is not an allowed division");
        }
        return check_integer(value, INT32_MIN, INT32_MAX);
    case FieldKind::Char:
        if (value.typeId() != QMetaType::QString)
            return QStringLiteral("is not a text");
        if (field.unique && value.toString().isEmpty())
            return QStringLiteral("is empty");
        return {};
    case FieldKind::Json:
        if (song && name == QLatin1String("click_order"))
            return check_integer_list(value, 0, 3);
        if (name == QLatin1String("song_order"))
            return check_integer_list(value, 1, INT64_MAX);
        return {};
    case FieldKind::DateTime:
        return value.typeId() == QMetaType::QString ? QString() : QStringLiteral("is not a date-time text");
    case FieldKind::Blob:
        return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray
                   ? QString()
                   : QStringLiteral("is not a text");
    case FieldKind::Uuid:
    case FieldKind::SecretUuid:
        return QStringLiteral("cannot be restored");
    }
    return {};
}

// The rows of one list of a backup document, in plain Qt forms.
QVariantList backup_rows(const nlohmann::ordered_json &list, const char *what)
{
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
        const QString where = QStringLiteral("%1 %2: ").arg(model.table()).arg(i + 1);
        if (data[i].typeId() != QMetaType::QVariantMap)
            throw StoreError(where + QStringLiteral("not a mapping"));
        const QVariantMap row = data[i].toMap();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!model.field(it.key()))
                throw StoreError(where + QStringLiteral("unknown field '%1'").arg(it.key()));
        for (const Field &field : model.fields()) {
            if (!row.contains(field.name)) {
                if (!field.null && !field.has_default() && field.kind != FieldKind::Auto)
                    throw StoreError(where + field.name + QStringLiteral(" is missing"));
                continue;
            }
            const QString problem = check_backup_value(model, field, row.value(field.name));
            if (!problem.isEmpty())
                throw StoreError(where + field.name + QLatin1Char(' ') + problem);
        }
        qint64 id = 0;
        if (integral(row.value(QStringLiteral("id")), id)) {
            if (ids.contains(id))
                throw StoreError(where + QStringLiteral("id %1 occurs twice").arg(id));
            ids.insert(id);
        }
        const QString name = row.value(QStringLiteral("name")).toString();
        if (names.contains(name))
            throw StoreError(where + QStringLiteral("name occurs twice"));
        names.insert(name);
    }
}

nlohmann::ordered_json read_backup_document(const QByteArray &text)
{
    std::optional<nlohmann::ordered_json> document =
        store_values::read_json(std::string_view(text.constData(), size_t(text.size())));
    if (!document)
        throw StoreError(QStringLiteral("backup: the document is damaged or nested deeper than %1 levels")
                             .arg(store_values::max_json_depth));
    return std::move(*document);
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

void restore_library_from_json(const nlohmann::ordered_json &songs, const nlohmann::ordered_json &playlists)
{
    const QVariantList song_rows = backup_rows(songs, "songs");
    const QVariantList playlist_rows = backup_rows(playlists, "playlists");
    restore_library_from_backup(song_rows, playlist_rows);
}
