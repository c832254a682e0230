/*
 * Keeps the preferences in three forms that must change together: a map for comparing, JSON for
 * the key order, and the typed object for reading. The setters bring all three up to date before
 * they emit, so a listener sees one state whichever form it reads. An unchanged value emits
 * nothing.
 */
#include "appcode/services/settings_service.h"

#include "appcode/models/stored_values.h"
#include "appcode/queries/setting.h"

namespace {
SettingsService *current = nullptr;
}

SettingsService::SettingsService(QObject *parent) : QObject(parent)
{
    current = this;
}

SettingsService::~SettingsService()
{
    // A newer service may have taken the pointer: with A built, then B, destroying A must leave B
    // as the instance.
    if (current == this)
        current = nullptr;
}

SettingsService *SettingsService::instance()
{
    return current;
}

void SettingsService::set_settings(const QVariantMap &value)
{
    if (value == settings_)
        return;
    settings_ = value;
    emit settings_changed();
}

void SettingsService::set_preferences(const QVariantMap &value)
{
    if (value == preferences_)
        return;
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    // The map sorts its keys, so the order has to come from the old JSON. Held b, a and a new map
    // of a, b, c give b, a, c; keys missing from the new map drop out.
    for (auto it = preferences_in_order_.begin(); it != preferences_in_order_.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        if (value.contains(name))
            ordered[it.key()] = store_values::to_json(value.value(name));
    }
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        if (!ordered.contains(it.key().toStdString()))
            ordered[it.key().toStdString()] = store_values::to_json(it.value());
    preferences_in_order_ = std::move(ordered);
    preferences_ = value;
    typed_.set_stored(preferences_);
    emit preferences_changed();
}

void SettingsService::set_preference(const QString &name, const QVariant &value)
{
    // value() is invalid for a missing name, so contains() is needed to let a first invalid value
    // be recorded.
    if (preferences_.contains(name) && preferences_.value(name) == value)
        return;
    preferences_in_order_[name.toStdString()] = store_values::to_json(value);
    preferences_.insert(name, value);
    typed_.set_stored(preferences_);
    emit preferences_changed();
}

void SettingsService::load_preferences(const nlohmann::ordered_json &stored)
{
    // Taken over before the comparison, so a change of key order alone is kept although no signal
    // follows. Anything but an object counts as no preferences.
    preferences_in_order_ = stored.is_object() ? stored : nlohmann::ordered_json::object();
    const QVariantMap value = store_values::to_variant_map(preferences_in_order_);
    if (value == preferences_)
        return;
    preferences_ = value;
    typed_.set_stored(preferences_);
    emit preferences_changed();
}

nlohmann::ordered_json SettingsService::stored_json(const QString &name) const
{
    nlohmann::ordered_json value = queries ? queries->get_setting(name)
                                           : store_values::to_json(settings_.value(name).toMap());
    // Callers index the result by key, so null or another type becomes an empty object.
    return value.is_object() ? value : nlohmann::ordered_json::object();
}

QVariantMap SettingsService::stored_map(const QString &name) const
{
    if (queries)
        return store_values::to_variant_map(queries->get_setting(name));
    return settings_.value(name).toMap();
}
