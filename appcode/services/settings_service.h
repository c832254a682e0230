#pragma once
// The settings row as the running program sees it: the settings dictionary, the preferences with
// their built-in defaults, and fresh reads of single fields for the re-initialisers.

#include "appcode/preferences/preferences.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <memory>

class SettingQueries;

class SettingsService : public QObject
{
    Q_OBJECT
public:
    explicit SettingsService(QObject *parent = nullptr);
    ~SettingsService() override;

    // The one the program built; null before start-up and after it has gone.
    static SettingsService *instance();

    // The settings row's queries, once the store is open.
    std::shared_ptr<SettingQueries> queries;

    const QVariantMap &settings() const { return settings_; }
    void set_settings(const QVariantMap &value);
    const QVariantMap &preferences() const { return preferences_; }
    // Keys already held keep their places, new ones follow: the stored object keeps the order in
    // which its keys were first written.
    void set_preferences(const QVariantMap &value);
    void set_preference(const QString &name, const QVariant &value);
    // The preferences as stored, in their order, and as they are written back.
    const nlohmann::ordered_json &preferences_in_order() const { return preferences_in_order_; }
    void load_preferences(const nlohmann::ordered_json &stored);

    // The preferences typed, kept in step with the stored ones.
    Preferences *typed_preferences() { return &typed_; }
    const Preferences &typed_preferences() const { return typed_; }

    // The stored value of a preference, else its built-in default; an unknown name with nothing
    // stored gives an invalid QVariant.
    QVariant preference(const QString &name) const { return typed_.value(name); }
    bool show_labels_on_icons() const { return typed_.show_labels_on_icons(); }
    bool legacy_clicker_engine() const { return typed_.legacy_clicker_engine(); }
    bool connect_footswitch_on_start() const { return typed_.connect_footswitch_on_start(); }
    bool android_keep_clicking() const { return typed_.android_keep_clicking(); }

    // A JSON field of the settings row as a dictionary, read afresh: callers store a new value
    // first, then rebuild from it. Empty when the field is empty or missing.
    QVariantMap stored_map(const QString &name) const;
    // The same field as JSON, its keys in stored order: what is written back keeps that order.
    nlohmann::ordered_json stored_json(const QString &name) const;

signals:
    void settings_changed();
    void preferences_changed();

private:
    QVariantMap settings_;
    QVariantMap preferences_;
    Preferences typed_;
    nlohmann::ordered_json preferences_in_order_ = nlohmann::ordered_json::object();
};
