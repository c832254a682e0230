#include "appcode/queries/setting.h"

#include "appcode/const_core.h"
#include "appcode/log/log.h"

#include <QHash>

#include <optional>

using nlohmann::ordered_json;

namespace {

const QString setting_footswitch = QStringLiteral("footswitch_settings");
const QString setting_sound = QStringLiteral("sound_settings");
const QString setting_preferences = QStringLiteral("preferences");

bool is_mapping_field(const QString &name)
{
    return name == setting_footswitch || name == setting_sound || name == setting_preferences;
}

// Repairs of row 1 that the file refused, kept for one connection so every reader sees the repaired
// row while the file stays as it was. A save that succeeds later stores them and clears them.
struct UnsavedRepairs
{
    quint64 connection = 0;
    bool whole_row = false;  // the row itself could not be created
    QHash<QString, QVariant> fields;
};

UnsavedRepairs &unsaved()
{
    static UnsavedRepairs repairs;
    if (repairs.connection != store_connection_serial())
        repairs = UnsavedRepairs{store_connection_serial(), false, {}};
    return repairs;
}

Record settings_row()
{
    const UnsavedRepairs &kept = unsaved();
    std::optional<Record> row;
    try {
        row = models::Setting().get_by_id(1);
    } catch (const DoesNotExist &) {
        if (!kept.whole_row)
            throw;
        row = models::Setting().create();
    }
    for (auto it = kept.fields.cbegin(); it != kept.fields.cend(); ++it)
        row->set(it.key(), it.value());
    return std::move(*row);
}

// A mapping field that does not decode to a mapping reads as an empty one, so a damaged row never
// keeps the program from starting.
ordered_json settings_value(const Record &row, const QString &name)
{
    ordered_json value = row.json(name);
    if (is_mapping_field(name) && !value.is_object())
        return ordered_json::object();
    return value;
}

void repair_setting_field(const QString &name, const ordered_json &value)
{
    try {
        // The name is one of the declared mapping fields, never outside text.
        store_exec(QStringLiteral("UPDATE \"setting\" SET %1 = ? WHERE \"id\" = ?").arg(quoted(name)),
                   {store_values::dump_json(value), 1});
    } catch (const SqlError &error) {
        // The program starts all the same; the repair lives on in memory.
        report_store_failure(QStringLiteral("repairing '%1'").arg(name), error.text());
        unsaved().fields.insert(name, store_values::json_variant(value));
    }
}

}  // namespace

SettingQueries::SettingQueries(LanguageSource language) : language_(std::move(language)) {}

const QStringList &SettingQueries::fields()
{
    static const QStringList names{QStringLiteral("first_run"), QStringLiteral("auto_sync"), QStringLiteral("lang"),
                                   QStringLiteral("version"),   setting_footswitch,          setting_sound};
    return names;
}

ordered_json SettingQueries::default_audio_settings()
{
    return {{"sample_name", Const::ChoicesSampleNameEnum::DEFAULT.value}};
}

void SettingQueries::init_if_empty()
{
    try {
        naming_store_file([this] {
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
        });
        // A new library takes its name only now, with its tables and rows complete.
        store_finish_new_library();
    } catch (...) {
        store_discard_new_library();
        throw;
    }
}

void SettingQueries::_create_default_settings()
{
    const QVariantMap values{
        {QStringLiteral("id"), 1},
        {QStringLiteral("first_run"), true},
        {QStringLiteral("auto_sync"), false},
        {QStringLiteral("lang"), language_ ? language_() : QStringLiteral("EN")},
        {QStringLiteral("version"), 1},
        {setting_footswitch, store_values::json_variant(ordered_json::object())},
        {setting_sound, store_values::json_variant(default_audio_settings())},
        {setting_preferences, store_values::json_variant(ordered_json::object())},
    };
    Record row = models::Setting().create(values);
    if (row.save(true))
        return;
    UnsavedRepairs &kept = unsaved();
    kept.whole_row = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        kept.fields.insert(it.key(), it.value());
}

void SettingQueries::fix_if_needed()
{
    naming_store_file([this] {
        std::optional<Record> row;
        try {
            row = settings_row();
        } catch (const DoesNotExist &) {
            print_line(QStringLiteral("looks like first run, recreating setting row"));
            _create_default_settings();
            return;
        }

        for (const QString &name : {setting_footswitch, setting_preferences}) {
            if (!row->json(name).is_object()) {
                print_line(QStringLiteral("fixing damaged '%1' field").arg(name));
                repair_setting_field(name, ordered_json::object());
            }
        }

        ordered_json sound = settings_value(*row, setting_sound);
        const ordered_json sample = sound.value("sample_name", ordered_json(""));
        if (!sample.is_string()
            || !Const::ChoicesSampleNameEnum::has_value(QString::fromStdString(sample.get<std::string>()))) {
            print_line(QStringLiteral("fixing default click sound"));
            sound["sample_name"] = Const::ChoicesSampleNameEnum::DEFAULT.value;
            repair_setting_field(setting_sound, sound);
        }

        // A file that takes no writes would refuse every song the same way; the lists read a
        // missing division as the default one.
        if (store_read_only())
            return;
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
    });
}

ordered_json SettingQueries::load_settings()
{
    return naming_store_file([] {
        const Record row = settings_row();
        ordered_json settings = ordered_json::object();
        for (const QString &name : fields())
            settings[name.toStdString()] = settings_value(row, name);
        return settings;
    });
}

ordered_json SettingQueries::get_setting(const QString &name)
{
    const Record row = settings_row();
    if (!model().field(name))
        throw StoreError(QStringLiteral("'Setting' object has no attribute '%1'").arg(name));
    return settings_value(row, name);
}

bool SettingQueries::update_settings(const ordered_json &new_dict)
{
    if (!new_dict.is_object())
        throw StoreError(QStringLiteral("settings to update must be a mapping"));
    Record row = settings_row();
    for (auto it = new_dict.begin(); it != new_dict.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const Field *field = model().field(name);
        if (!field) {
            debug_print("not a setting:", name);
            continue;
        }
        row.set(name, field->kind == FieldKind::Json ? store_values::json_variant(it.value())
                                                     : store_values::from_json(it.value()));
    }
    UnsavedRepairs &kept = unsaved();
    row.save(kept.whole_row);
    if (row.last_save_failed())
        return false;
    kept = UnsavedRepairs{store_connection_serial(), false, {}};  // the repairs went with the row
    return true;
}
