#include "appcode/services/settings_service.h"

#include "appcode/const.h"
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
    preferences_ = value;
    emit preferences_changed();
}

QVariant SettingsService::preference(const QString &name) const
{
    if (preferences_.contains(name))
        return preferences_.value(name);
    for (const auto &[default_name, value] : Const::DEFAULT_PREFERENCES_VALUE())
        if (default_name == name)
            return value;
    return {};
}

bool SettingsService::show_labels_on_icons() const
{
    const QVariant show = preference(QStringLiteral("show_labels_on_icons"));
    return !show.isValid() || show.toBool();
}

bool SettingsService::legacy_clicker_engine() const
{
    return preference(QStringLiteral("legacy_clicker_engine")).toBool();
}

bool SettingsService::connect_footswitch_on_start() const
{
    return preference(QStringLiteral("connect_footswitch_on_start")).toBool();
}

bool SettingsService::android_keep_clicking() const
{
    return preference(QStringLiteral("android_keep_clicking")).toBool();
}

QVariantMap SettingsService::stored_map(const QString &name) const
{
    if (queries)
        return store_values::to_variant_map(queries->get_setting(name));
    return settings_.value(name).toMap();
}
