/*
 * Sends the settings tiles to their destinations and works out how many columns their grid has.
 * Screens are opened by name through ScreenHelper, while popups are only requested by a signal
 * carrying a translated title. The online account and the backups go through require_logged_user()
 * first. The grid rule remembers the last width, so a later density change can recompute the
 * columns without a resize.
 */
#include "appcode/views/settings.h"

#include "appcode/utils/decorators.h"
#include "appcode/views/helpers.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"

#include <cmath>

int settings_grid_columns(double width, double density, int previous)
{
    const int keep = std::max(previous, 1);
    // For width 1200 and density 1 a tile is 200 - 10 = 190 wide, 6 of them fit, and the result is
    // 6.
    const double tile_width = std::floor(density * width / 6) - density * 10;
    if (!(tile_width > 0))
        return keep;
    // Halves go to the even neighbour, as the rule was first written.
    const double columns = std::nearbyint(density * std::floor(width / tile_width));
    // With density 1.5, width 300 fits 5 tiles and 7.5 becomes 8; width 140 fits 7 and 10.5
    // becomes 10. The negated test also turns away NaN.
    if (!(columns >= 1))
        return keep;
    return static_cast<int>(columns);
}

void SettingsGridRule::set_density(double value)
{
    if (value == density_ || !(value > 0))
        return;
    density_ = value;
    emit density_changed();
    // Zero means that no width has been reported yet.
    if (last_width_ > 0)
        recalculate_tiles_size(last_width_);
}

void SettingsGridRule::recalculate_tiles_size(double width)
{
    // Kept even when the column count stays the same, for set_density() to use.
    last_width_ = width;
    const int cols = settings_grid_columns(width, density_, cols_);
    if (cols == cols_)
        return;
    cols_ = cols;
    emit cols_changed();
}

SettingsTabbedPanelItem::SettingsTabbedPanelItem(QQuickItem *parent) : HubMenuButton(parent)
{
    if (MainApp *app = MainApp::instance())
        footswitch_disabled_ = app->disabled_features().contains(QStringLiteral("footswitch"));
}

void SettingsTabbedPanelItem::show_online_account()
{
    // require_logged_user() returns a callable; the trailing () runs it at once.
    require_logged_user([this] { emit online_account_popup_requested(Trans::_("Online account")); })();
}

void SettingsTabbedPanelItem::show_preferences()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_preferences"));
}

void SettingsTabbedPanelItem::show_songs()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_song_list"));
}

void SettingsTabbedPanelItem::show_playlists()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_playlist_list"));
}

void SettingsTabbedPanelItem::show_click_sounds_popup()
{
    emit click_sounds_popup_requested(Trans::_("Click sound"));
}

void SettingsTabbedPanelItem::show_switch_language_popup()
{
    emit switch_language_popup_requested(Trans::_("Set language"));
}

void SettingsTabbedPanelItem::configure_footswitch()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_footswitch_configuration"));
}

void SettingsTabbedPanelItem::show_backups()
{
    require_logged_user([] { ScreenHelper::instance()->open(QStringLiteral("screen_backups")); })();
}

void SettingsTabbedPanelItem::show_partners()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_partners"));
}

void SettingsTabbedPanelItem::show_about()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_about"));
}

void SettingsTabbedPanelItem::show_system_info_popup()
{
    ScreenHelper::instance()->open(QStringLiteral("screen_platform"));
}
