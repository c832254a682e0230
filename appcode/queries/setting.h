#pragma once
// The settings row (row 1 of "setting"): its creation, its repair at start-up and its fields as JSON,
// so stored mappings keep their key order through a read-modify-write.

#include "appcode/models/models.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>

class SettingQueries
{
public:
    using LanguageSource = std::function<QString()>;
    // language gives a new settings row its "lang"; without one the row says "EN".
    explicit SettingQueries(LanguageSource language = {});

    static const Model &model() { return models::Setting(); }
    // The keys of the settings dictionary, in their order.
    static const QStringList &fields();
    static nlohmann::ordered_json default_audio_settings();

    // Creates missing tables, the settings row and the account row.
    void init_if_empty();
    // Repairs row 1, damaged mappings, the sound set and the songs' divisions. A repair the file
    // refuses is kept in memory for this connection: every read of the row shows it.
    void fix_if_needed();
    void _create_default_settings();
    // The six settings of row 1 as one JSON object: keys in the order of fields(), stored mappings in
    // their stored order. Throws DoesNotExist when the row is missing.
    nlohmann::ordered_json load_settings();
    // One field of row 1 ("preferences" included) as JSON; throws StoreError for a name that is no field.
    nlohmann::ordered_json get_setting(const QString &name);
    // Writes the fields named in a JSON object to row 1, JSON fields exactly as given; names that
    // are no field are left out. False when the save failed.
    bool update_settings(const nlohmann::ordered_json &new_dict);

private:
    LanguageSource language_;
};
