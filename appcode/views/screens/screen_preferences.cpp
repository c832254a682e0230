/*
 * Lists the switches as data rows and applies a switch the user moves. A row's setting_name is the
 * key used to read and write the preference, and its post_save names the hook to run afterwards.
 * set_value() changes the value in the settings service first, then writes all preferences to the
 * store, then runs the hook. A failed write is logged and does not stop the hook.
 */
#include "appcode/views/screens/screen_preferences.h"

#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/preferences/preferences.h"
#include "appcode/queries/setting.h"
#include "main_app.h"

#include <exception>

QVariantList ScreenPreferences::rows()
{
    // The hook defaults to an empty name, which set_value() matches to no hook. fromLatin1 limits
    // the texts in these rows to Latin-1 characters.
    auto row = [](const char *name, const char *text, const char *help, const char *hook = "") {
        return QVariant(QVariantMap{{QStringLiteral("setting_name"), QString::fromLatin1(name)},
                                    {QStringLiteral("text"), QString::fromLatin1(text)},
                                    {QStringLiteral("text_help"), QString::fromLatin1(help)},
                                    {QStringLiteral("post_save"), QString::fromLatin1(hook)}});
    };
    // "use_simplified_division_symbols" has no row: nothing reads it.
    return {
        row("precise_tap_tempo", "Tap tempo precise mode", "(4 clicks to calculate instead of 2)"),
        row("show_labels_on_icons", "Show icon labels", "(Show icons and labels on buttons)", "restart_labels"),
        row("force_double_tap_in_normal_mode", "Force double tap to change focus on normal mode",
            "(prevents accidental taps)"),
        row("show_dynamic_playlists", "Show dynamic playlists", "(All, covers, favorites, etc)"),
        row("enable_tempo_dial", "Enable tempo dial", "(Dial movement to change tempo)"),
        row("connect_footswitch_on_start", "Connect footswitch as start", "(Will try to connect if configured)"),
        row("android_keep_clicking", "Keep clicking in background", "(Only android, experimental)"),
        row("enable_bt_footswitch_scan", "Search for BT footswitch", "(BT scan is slow, disable to speed up)"),
        row("get_only_supported_footswitch", "Show only supported footswitches", "(Other devices can work as well)"),
        row("legacy_clicker_engine", "Use legacy sound engine", "(Only when you have problem with sound)", "reinit_clicker"),
    };
}

void ScreenPreferences::init()
{
    if (initialized()) {
        debug_print("already initialized");
        return;
    }
    set_initialized(true);
}

bool ScreenPreferences::get_default_value(const QString &setting_name) const
{
    // Read by the stored name the row carries: the list of rows is the screen's data.
    return Preferences::running().value(setting_name).toBool();
}

void ScreenPreferences::set_value(const QString &setting_name, bool value, const QString &post_save)
{
    // Without a running MainApp there is nowhere to keep the value, so neither the store nor a
    // hook is reached.
    MainApp *app = MainApp::instance();
    if (!app)
        return;
    // Must come before preferences_in_order(), whose result is what gets written and has to
    // include the new value.
    app->settings_service().set_preference(setting_name, value);
    try {
        // The whole object, its keys in the order they were first stored.
        const nlohmann::ordered_json stored = app->settings_service().preferences_in_order();
        // Uses the application's shared queries when they are set, else a temporary object that
        // lasts for this write.
        auto queries = app->queries_settings ? app->queries_settings : std::make_shared<SettingQueries>();
        queries->update_settings({{"preferences", stored}});
    } catch (const std::exception &e) {
        // The store reports its own failures; the value holds for this run either way.
        debug_print(QString::fromUtf8(e.what()));
    }
    debug_print("saved", setting_name);
    // These names must equal the ones given in rows(); a name that matches neither runs nothing.
    if (post_save == QLatin1String("restart_labels"))
        PostSaveHooks::restart_labels(value);
    else if (post_save == QLatin1String("reinit_clicker"))
        PostSaveHooks::reinit_clicker(value);
}

// The new state is not used here: set_value() has already passed it to set_preference().
void PostSaveHooks::restart_labels(bool)
{
    if (MainApp *app = MainApp::instance())
        app->shell().relabel_all();
}

// Called the same way whether the switch went on or off.
void PostSaveHooks::reinit_clicker(bool)
{
    if (MainApp *app = MainApp::instance())
        app->_init_clickers();
}
