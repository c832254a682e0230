#include "appcode/queries/base.h"

#include "appcode/const.h"
#include "appcode/utils/misc.h"

#include <QHash>
#include <QSet>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString setting_footswitch = QStringLiteral("footswitch_settings");
const QString setting_sound = QStringLiteral("sound_settings");
const QString setting_preferences = QStringLiteral("preferences");

bool is_mapping(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool is_mapping_field(const QString &name)
{
    return name == setting_footswitch || name == setting_sound || name == setting_preferences;
}

// A mapping field that does not decode to a mapping reads as an empty one, so a damaged row never
// keeps the program from starting.
QVariant settings_value(const Record &row, const QString &name)
{
    const QVariant value = row.value(name);
    if (is_mapping_field(name) && !is_mapping(value))
        return QVariantMap{};
    return value;
}

Record settings_row()
{
    return models::Setting().get_by_id(1);
}

void update_setting_field(const QString &name, const QVariant &value)
{
    // The name is one of the declared mapping fields, never outside text.
    store_exec(QStringLiteral("UPDATE \"setting\" SET %1 = ? WHERE \"id\" = ?").arg(quoted(name)),
               {store_values::dump_json(value), 1});
}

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
            return check_integer(value, Const::MetronomeConst::MINIMUM_TEMPO, Const::MetronomeConst::MAXIMUM_TEMPO);
        if (song && name == QLatin1String("count_to"))
            return check_integer(value, Const::MetronomeConst::MINIMUM_COUNT, Const::MetronomeConst::MAXIMUM_COUNT);
        if (song && name == QLatin1String("division")) {
            qint64 division = 0;
            // Compared at full width: narrowing first would let 2^32 + 4 pass as 4.
            return integral(value, division) && division >= INT_MIN && division <= INT_MAX
                           && Const::MetronomeConst::get_supported_divisions().contains(int(division))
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

}  // namespace

// ---- SettingQueries -------------------------------------------------------------------------------

SettingQueries::SettingQueries(LanguageSource language) : language_(std::move(language)) {}

const QStringList &SettingQueries::fields()
{
    static const QStringList names{QStringLiteral("first_run"), QStringLiteral("auto_sync"), QStringLiteral("lang"),
                                   QStringLiteral("version"), setting_footswitch, setting_sound};
    return names;
}

QVariantMap SettingQueries::default_audio_settings()
{
    return {{QStringLiteral("sample_name"), QString::fromLatin1(Const::ChoicesSampleNameEnum::DEFAULT.value)}};
}

void SettingQueries::init_if_empty()
{
    for (const Model *model : {&models::Setting(), &models::Song(), &models::Playlist(), &models::User()}) {
        if (model->table_exists())
            continue;
        model->create_table();
        if (model == &models::Setting())
            _create_default_settings();
    }
    if (models::User().count() == 0) {
        Record user = models::User().create(
            {{QStringLiteral("id"), 1}, {QStringLiteral("device_uuid"), store_values::new_device_uuid()}});
        user.save(true);
    }
}

void SettingQueries::_create_default_settings()
{
    Record row = models::Setting().create({
        {QStringLiteral("id"), 1},
        {QStringLiteral("first_run"), true},
        {QStringLiteral("auto_sync"), false},
        {QStringLiteral("lang"), language_ ? language_() : get_device_language()},
        {QStringLiteral("version"), 1},
        {setting_footswitch, QVariantMap{}},
        {setting_sound, default_audio_settings()},
        {setting_preferences, QVariantMap{}},
    });
    row.save(true);
}

void SettingQueries::fix_if_needed()
{
    std::optional<Record> row;
    try {
        row = settings_row();
    } catch (const DoesNotExist &) {
        print_line(QStringLiteral("looks like first run, recreating setting row"));
        _create_default_settings();
        return;
    }

    for (const QString &name : {setting_footswitch, setting_preferences}) {
        if (!is_mapping(row->value(name))) {
            print_line(QStringLiteral("fixing damaged '%1' field").arg(name));
            update_setting_field(name, QVariantMap{});
        }
    }

    QVariantMap sound = settings_value(*row, setting_sound).toMap();
    const QVariant sample = sound.value(QStringLiteral("sample_name"), QString());
    if (sample.typeId() != QMetaType::QString || !Const::ChoicesSampleNameEnum::has_value(sample.toString())) {
        print_line(QStringLiteral("fixing default click sound"));
        sound[QStringLiteral("sample_name")] = QString::fromLatin1(Const::ChoicesSampleNameEnum::DEFAULT.value);
        update_setting_field(setting_sound, sound);
    }

    std::vector<Record> songs = models::Song().select(QStringLiteral("WHERE \"division\" IS NULL"));
    if (!songs.empty()) {
        print_line(QStringLiteral("fixing missing songs 'division' field"));
        // One transaction only for speed; each song is still saved on its own terms.
        store_transaction([&] {
            for (Record &song : songs) {
                song.set(QStringLiteral("division"), Const::MetronomeConst::DEFAULT_DIVISION);
                song.save();
            }
        });
    }
}

QVariantMap SettingQueries::load_settings()
{
    const Record row = settings_row();
    QVariantMap settings;
    for (const QString &name : fields())
        settings.insert(name, settings_value(row, name));
    return settings;
}

QVariant SettingQueries::get_setting(const QString &name)
{
    const Record row = settings_row();
    if (!model().field(name))
        throw StoreError(QStringLiteral("'Setting' object has no attribute '%1'").arg(name));
    return settings_value(row, name);
}

bool SettingQueries::update_settings(const QVariantMap &new_dict)
{
    Record row = settings_row();
    for (auto it = new_dict.cbegin(); it != new_dict.cend(); ++it) {
        if (!model().field(it.key())) {
            debug_print("not a setting:", it.key());
            continue;
        }
        row.set(it.key(), it.value());
    }
    row.save();
    return !row.last_save_failed();
}

// ---- DBElementsBase -------------------------------------------------------------------------------

Record DBElementsBase::get_by_id(qint64 idx) const
{
    return model_->get_by_id(idx);
}

std::vector<Record> DBElementsBase::rows_by_list_of_id(const QList<qint64> &idx_list) const
{
    if (idx_list.isEmpty())
        return {};
    QVariantList ids;
    ids.reserve(idx_list.size());
    QHash<qint64, qsizetype> first_position;
    for (qsizetype i = 0; i < idx_list.size(); ++i) {
        ids << idx_list[i];
        first_position.insert(idx_list[i], std::min(first_position.value(idx_list[i], i), i));
    }
    // One statement and one bound value, however long the list.
    std::vector<Record> rows = model_->select(
        QStringLiteral("WHERE \"id\" IN (SELECT value FROM json_each(?))"), {store_values::dump_json(ids)});
    std::sort(rows.begin(), rows.end(), [&](const Record &a, const Record &b) {
        return first_position.value(a.id()) < first_position.value(b.id());
    });
    return rows;
}

std::vector<Record> DBElementsBase::get_by_list_of_id(const QList<qint64> &idx_list) const
{
    return rows_by_list_of_id(idx_list);
}

void DBElementsBase::clear_table() const
{
    store_exec(QStringLiteral("DELETE FROM %1").arg(quoted(model_->table())));
}

std::vector<Record> DBElementsBase::get_all() const
{
    return model_->select(QStringLiteral("ORDER BY \"id\""));
}

qint64 DBElementsBase::count() const
{
    return model_->count();
}

void DBElementsBase::remove(qint64 id) const
{
    store_exec(QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(quoted(model_->table())), {id});
}

void DBElementsBase::insert_backup_rows(const QVariantList &data) const
{
    validate_backup_rows(*model_, data);
    if (data.isEmpty())
        return;
    store_transaction([&] {
        for (const QVariant &item : data)
            model_->create(item.toMap()).insert();
    });
}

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
