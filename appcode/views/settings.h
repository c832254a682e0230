#pragma once
// The settings tab: a grid of ten square tiles, each opening one secondary screen or popup.
// It cannot play, lock or take pedal commands.

#include "appcode/views/hub_menu_button.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The grid's column count for a window `width` pixels wide at `density` (pixels per dp). Below the
// narrowest width the rule can serve (no positive tile width, or no whole tile) the grid keeps
// `previous`, never less than one column.
int settings_grid_columns(double width, double density, int previous);

class SettingsTabbedPanelItem : public HubMenuButton
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsTabbedPanelItemBase)
    // Whether the footswitch tile is drawn greyed and ignores touches; fixed when the tab is built.
    Q_PROPERTY(bool footswitch_disabled READ footswitch_disabled CONSTANT)
public:
    explicit SettingsTabbedPanelItem(QQuickItem *parent = nullptr);

    bool footswitch_disabled() const { return footswitch_disabled_; }

    // The tiles' handlers, called on release.
    Q_INVOKABLE void show_online_account();
    Q_INVOKABLE void show_preferences();
    Q_INVOKABLE void show_songs();
    Q_INVOKABLE void show_playlists();
    Q_INVOKABLE void show_click_sounds_popup();
    Q_INVOKABLE void show_switch_language_popup();
    Q_INVOKABLE void configure_footswitch();
    Q_INVOKABLE void show_backups();
    Q_INVOKABLE void show_partners();
    Q_INVOKABLE void show_about();
    // The only way to the platform information screen; no tile calls it.
    Q_INVOKABLE void show_system_info_popup();

signals:
    // The layout makes a new popup with this title and opens it.
    void click_sounds_popup_requested(const QString &title);
    void switch_language_popup_requested(const QString &title);
    void online_account_popup_requested(const QString &title);

private:
    bool footswitch_disabled_ = false;
};

// The column rule of the tab's grid, kept beside the layout that binds `cols`.
class SettingsGridRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int cols READ cols NOTIFY cols_changed)
    Q_PROPERTY(double density READ density WRITE set_density NOTIFY density_changed)
public:
    explicit SettingsGridRule(QObject *parent = nullptr) : QObject(parent) {}

    int cols() const { return cols_; }
    double density() const { return density_; }
    void set_density(double value);

    // The resize handler: only the width counts.
    Q_INVOKABLE void recalculate_tiles_size(double width);

signals:
    void cols_changed();
    void density_changed();

private:
    int cols_ = 6;
    double density_ = 1.0;  // Qt sizes are already logical pixels
    double last_width_ = 0;
};
