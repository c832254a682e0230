#include "appcode/queries/setting.h"

#include "appcode/const_core.h"
#include "appcode/utils/log.h"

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

Record settings_row()
{
    return models::Setting().get_by_id(1);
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

void update_setting_field(const QString &name, const ordered_json &value)
{
    // The name is one of the declared mapping fields, never outside text.
    store_exec(QStringLiteral("UPDATE \"setting\" SET %1 = ? WHERE \"id\" = ?").arg(quoted(name)),
               {store_values::dump_json(value), 1});
}

}  // namespace

SettingQueries::SettingQueries(LanguageSource language) : language_(std::move(language)) {}

const QStringList &SettingQueries::fields()
{
    static const QStringList names{QStringLiteral("first_run"), QStringLiteral("auto_sync"), QStringLiteral("lang"),
                                   QStringLiteral("version"), setting_footswitch, setting_sound};
    return names;
}

ordered_json SettingQueries::default_audio_settings()
{
    return {{"sample_name", Const::ChoicesSampleNameEnum::DEFAULT.value}};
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
        if (!row->json(name).is_object()) {
            print_line(QStringLiteral("fixing damaged '%1' field").arg(name));
            update_setting_field(name, ordered_json::object());
        }
    }

    ordered_json sound = settings_value(*row, setting_sound);
    const ordered_json sample = sound.value("sample_name", ordered_json(""));
    if (!sample.is_string()
        || !Const::ChoicesSampleNameEnum::has_value(QString::fromStdString(sample.get<std::string>()))) {
        print_line(QStringLiteral("fixing default click sound"));
        sound["sample_name"] = Const::ChoicesSampleNameEnum::DEFAULT.value;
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

ordered_json SettingQueries::load_settings()
{
    const Record row = settings_row();
    ordered_json settings = ordered_json::object();
    for (const QString &name : fields())
        settings[name.toStdString()] = settings_value(row, name);
    return settings;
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
    row.save();
    return !row.last_save_failed();
}
