#pragma once
// The user's preferences, typed: one property per preference, each the stored value, else its
// built-in default. The settings service keeps it up to date; readers hold it and read it afresh at
// each use, so a preference saved on the preferences screen takes effect at the next read.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class Preferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool precise_tap_tempo READ precise_tap_tempo NOTIFY changed)
    Q_PROPERTY(bool show_labels_on_icons READ show_labels_on_icons NOTIFY changed)
    Q_PROPERTY(bool force_double_tap_in_normal_mode READ force_double_tap_in_normal_mode NOTIFY changed)
    Q_PROPERTY(bool show_dynamic_playlists READ show_dynamic_playlists NOTIFY changed)
    Q_PROPERTY(bool enable_tempo_dial READ enable_tempo_dial NOTIFY changed)
    Q_PROPERTY(bool connect_footswitch_on_start READ connect_footswitch_on_start NOTIFY changed)
    Q_PROPERTY(bool android_keep_clicking READ android_keep_clicking NOTIFY changed)
    Q_PROPERTY(bool use_simplified_division_symbols READ use_simplified_division_symbols NOTIFY changed)
    Q_PROPERTY(bool enable_bt_footswitch_scan READ enable_bt_footswitch_scan NOTIFY changed)
    Q_PROPERTY(bool get_only_supported_footswitch READ get_only_supported_footswitch NOTIFY changed)
    Q_PROPERTY(bool legacy_clicker_engine READ legacy_clicker_engine NOTIFY changed)

public:
    explicit Preferences(QObject *parent = nullptr);
    ~Preferences() override;

    // The one the running program keeps; null before start-up and after it has gone.
    static Preferences *current();
    // The running program's, else one that holds the built-in defaults alone.
    static const Preferences &running();

    bool precise_tap_tempo() const { return flag("precise_tap_tempo"); }
    // An unreadable stored value counts as shown: labels are never hidden by a broken row.
    bool show_labels_on_icons() const;
    bool force_double_tap_in_normal_mode() const { return flag("force_double_tap_in_normal_mode"); }
    bool show_dynamic_playlists() const { return flag("show_dynamic_playlists"); }
    bool enable_tempo_dial() const { return flag("enable_tempo_dial"); }
    bool connect_footswitch_on_start() const { return flag("connect_footswitch_on_start"); }
    bool android_keep_clicking() const { return flag("android_keep_clicking"); }
    bool use_simplified_division_symbols() const { return flag("use_simplified_division_symbols"); }
    bool enable_bt_footswitch_scan() const { return flag("enable_bt_footswitch_scan"); }
    bool get_only_supported_footswitch() const { return flag("get_only_supported_footswitch"); }
    bool legacy_clicker_engine() const { return flag("legacy_clicker_engine"); }

    // The stored value of a preference, else its built-in default; an unknown name with nothing
    // stored gives an invalid QVariant.
    QVariant value(const QString &name) const;
    // The built-in default alone, for a read made while no program runs.
    static QVariant default_value(const QString &name);

    // The stored preferences, as the settings service holds them.
    void set_stored(const QVariantMap &stored);

signals:
    void changed();

private:
    struct Defaults
    {};
    explicit Preferences(Defaults) {}
    bool flag(const char *name) const { return value(QLatin1String(name)).toBool(); }

    QVariantMap stored_;
};
