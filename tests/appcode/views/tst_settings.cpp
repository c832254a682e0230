// The settings tab and what it opens, in the real window over a real SQLite store: the tiles, the
// grid's column rule, the preferences, the click-sound and language popups, the about and
// platform screens.

#include "appcode/const.h"
#include "appcode/forms/form_rows.h"
#include "appcode/forms/popups/choice_popups.h"
#include "appcode/models/stored_values.h"
#include "appcode/playing/click_engine.h"
#include "appcode/preferences/preferences.h"
#include "appcode/queries/setting.h"
#include "appcode/queries/user.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/clickers/sound_player.h"
#include "appcode/utils/links.h"
#include "appcode/utils/markup.h"
#include "appcode/utils/misc.h"
#include "appcode/views/helpers.h"
#include "appcode/views/hub_menu_button.h"
#include "appcode/views/screens/screen_about.h"
#include "appcode/views/screens/screen_preferences.h"
#include "appcode/views/settings.h"
#include "appcode/widgets/buttons.h"
#include "appcode/widgets/not_logged_in_box.h"
#include "appcode/widgets/prompt_box.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "support/main_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Drives the settings tab with real mouse events and checks three places after a change: what the
// window shows, what the running app holds and what the store holds. Before each case init()
// builds a new app, store and window, and cleanup() takes them down and resets the navigator, link
// opener and preview player that the cases share. Most cases show the settings tab first, tap a
// tile and wait for the screen or popup before touching its controls. The failure cases switch the
// working folder around a single tap on save, to make loading fail at just that moment.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Makes some of MainApp's start-up steps callable from a case, so that one can be run again after
// the store was changed by hand, as the case on stored key order does. The inherited constructors
// build it just as the real app is built.
class SettingsApp : public MainApp
{
public:
    using MainApp::_init_disabled_features;
    using MainApp::_init_preferences;
    using MainApp::MainApp;
};

// A wait in milliseconds just past the double-click interval: with an interval of 400 it gives
// 401. Given as the delay before a press, it keeps that press from pairing with the previous one
// as a double click.
int not_double_click()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
}

// Stands in for the preview buttons' player: what was asked to play, in order.
class PreviewRecorder : public ClickSoundPlayer
{
public:
    // Previews arrive through play_file(), so the metronome's own calls are swallowed and leave no
    // trace in the list.
    void load(int, const QString &) override {}
    void play(int, Clock::time_point) override {}
    void play_file(const QString &path) override { played << path; }
    QStringList played;
};

// Reads from the store and not from the app's memory, so a case can tell what was saved from what
// is merely in force. The result is a QVariantMap, which sorts its keys; a check on their order
// has to read the JSON itself.
QVariantMap stored(const char *field)
{
    return store_values::to_variant_map(SettingQueries().get_setting(QString::fromLatin1(field)));
}

}  // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void column_rule_data();
    void column_rule();
    void grid_follows_the_window_width();

    void tiles_open_their_screens_data();
    void tiles_open_their_screens();
    void guarded_tiles_need_a_login_data();
    void guarded_tiles_need_a_login();
    void popup_tiles_make_a_new_popup_each_press();
    void footswitch_tile_follows_the_platform();

    void preference_is_saved_and_read_back_data();
    void preference_is_saved_and_read_back();
    void preferences_keep_the_order_they_were_first_stored_in();
    void opening_preferences_stores_nothing();
    void captions_follow_the_labels_preference();
    void legacy_engine_preference_rebuilds_the_engine();
    void preferences_scroll_by_a_pointer_drag_data();
    void preferences_scroll_by_a_pointer_drag();

    void click_sound_popup_stores_previews_and_rebuilds();
    void click_sound_that_cannot_load_keeps_the_previous_set();

    void language_popup_relabels_everything();
    void language_that_cannot_load_keeps_the_previous_code();

    void about_screen_pages_and_opens_links();
    void about_links_follow_the_platform_data();
    void about_links_follow_the_platform();
    void platform_screen_shows_the_version();

private:
    // Searches the window's QObject children, so with T = QObject it also finds popups that are
    // not items. It gives null when nothing matches, which is why the waits test the pointer
    // before they use it.
    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    // Starts at the window's content item instead of the window object; the cases use it for rows
    // and buttons inside an opened screen or popup.
    template <typename T = QQuickItem>
    T *item(const QString &name) const
    {
        return scene_item<T>(window->contentItem(), name);
    }
    // Looks up by type alone, so it needs no objectName; null until the tab's content has been
    // made.
    SettingsTabbedPanelItem *tab() const { return window->findChild<SettingsTabbedPanelItem *>(); }
    void click(QQuickItem *item);
    void show_settings_tab();
    void make_app(const QString &device = QStringLiteral("linux"));
    QQuickItem *opened_screen() const { return ScreenHelper::instance()->opened_screen(); }
    void close_screen();

    QTemporaryDir config_;
    std::unique_ptr<SettingsApp> app;
    // Declared after app, so that even without cleanup() the engine and its QML objects are
    // destroyed before the app.
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

void TestSettings::initTestCase()
{
    // Windows come and go with each case, and the application they share must outlive them all.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(config_.isValid());
}

// The order matters: the config variable is set before the app exists so that build() works on the
// new folder, and the navigator is reset before a window is loaded that will use it. A failed
// QVERIFY here leaves only this function; when init() made the call, Qt Test then skips the case.
void TestSettings::make_app(const QString &device)
{
    // Every case starts from a new store.
    const QString folder = config_.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QVERIFY(QDir().mkpath(folder));
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    app = std::make_unique<SettingsApp>(false, device);
    app->build();
    app->_init_translations(QStringLiteral("EN"));
    ScreenHelper::instance()->reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
}

void TestSettings::init()
{
    make_app();
}

// Besides running after each case, this is called in the middle of the cases that need another
// device, right before make_app(). It therefore has to leave the fixture as if no app had been
// made, and to cope with an app or window that is missing.
void TestSettings::cleanup()
{
    // A case that failed with a screen open leaves the navigator to the next window clean.
    if (window && opened_screen())
        close_screen();
    // The link cases install a function that refers to a list on their own stack. That list is
    // gone by now, so the function must not stay behind.
    set_link_opener({});
    // The player is shared by all preview buttons; without this the recorder of one case would
    // still be collecting in the next.
    PlaySoundButton::set_preview_player(nullptr);
    engine.reset();
    window = nullptr;
    // There is no app when make_app() failed before creating it.
    if (app)
        app->run_exit_cleanup();
    app.reset();
}

void TestSettings::click(QQuickItem *item)
{
    finger_click(item);
}

// The wait covers both the making of the tab's content and its becoming visible, so a caller may
// tap a tile straight away.
void TestSettings::show_settings_tab()
{
    click(find("header_tab_settings"));
    QTRY_VERIFY(find("tile_help") && find("tile_help")->isVisible());
}

// Waits twice because the navigator and the stack finish at different times. Once the navigator
// has no screen, the stack may still be sliding it out and could miss a tap; not busy at depth 1
// means just the hub is left.
void TestSettings::close_screen()
{
    ScreenHelper::instance()->close();
    QTRY_VERIFY(!opened_screen());
    auto *stack = find("sm");
    QTRY_VERIFY(!stack->property("busy").toBool() && stack->property("depth").toInt() == 1);
}

// ---- the grid -------------------------------------------------------------------------------------

void TestSettings::column_rule_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("density");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("expected");
    // In the rows that can compute a count, the previous count differs from the expected one, so a
    // function that merely handed back the previous count would fail them.
    QTest::newRow("desktop 800") << 800.0 << 1.0 << 7 << 6;
    QTest::newRow("small unit 480") << 480.0 << 1.0 << 7 << 6;
    QTest::newRow("420 gives seven") << 420.0 << 1.0 << 6 << 7;
    QTest::newRow("1600 at 2") << 1600.0 << 2.0 << 1 << 6;
    QTest::newRow("1080 at 2.625") << 1080.0 << 2.625 << 1 << 5;
    // Together with the next row this pins the rounding of halves: 4.5 and 3.5 must both give 4.
    // Rounding halves up would give 5 here, and rounding them down would give 3 there.
    QTest::newRow("4.5 goes to even 4") << 1080.0 << 2.25 << 1 << 4;
    QTest::newRow("3.5 goes to even 4") << 1440.0 << 3.5 << 1 << 4;
    // From here on the width leaves no usable tile, so the previous count is returned as it is: 6,
    // 3 and 5. The last row has no previous count either, and 0 becomes 1 so that the grid still
    // has a column.
    QTest::newRow("tile width zero keeps last") << 60.0 << 1.0 << 6 << 6;
    QTest::newRow("negative tile keeps last") << 30.0 << 1.0 << 3 << 3;
    QTest::newRow("no window keeps last") << 0.0 << 1.0 << 5 << 5;
    QTest::newRow("no last count gives one") << 20.0 << 1.0 << 0 << 1;
}

void TestSettings::column_rule()
{
    QFETCH(double, width);
    QFETCH(double, density);
    QFETCH(int, previous);
    QFETCH(int, expected);
    QCOMPARE(settings_grid_columns(width, density, previous), expected);
}

void TestSettings::grid_follows_the_window_width()
{
    show_settings_tab();
    auto *grid = find("settings_grid");
    QVERIFY(grid);
    QCOMPARE(grid->property("cols").toInt(), 6);
    // Six columns: tiles 1 to 6 on the first row, 7 to 10 on the second.
    QCOMPARE(find("tile_language")->y(), find("tile_account")->y());
    // The seventh tile starts the second row, directly below the first tile.
    QVERIFY(find("tile_footswitch")->y() > find("tile_account")->y());
    QCOMPARE(find("tile_footswitch")->x(), find("tile_account")->x());

    // The order is part of the test. Width 40 is too narrow to compute a count and must keep the 6
    // that 480 gave; right after 420 it would have kept 7. The second 420 shows that the grid
    // recovers from such a width.
    const QList<std::pair<int, int>> widths{{420, 7}, {800, 6}, {480, 6}, {40, 6}, {420, 7}};
    for (const auto &[width, cols] : widths) {
        window->resize(width, 360);
        QTRY_COMPARE(grid->property("cols").toInt(), cols);
    }
    // Tiles stay square.
    auto *tile = find("tile_songs");
    // Sizes are fractions of the window's width, so a difference of less than a pixel counts as
    // square.
    QTRY_VERIFY(qAbs(tile->width() - tile->height()) < 1);
}

// ---- the tiles ------------------------------------------------------------------------------------

void TestSettings::tiles_open_their_screens_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("key");    // a screen's key, or a popup's objectName
    QTest::addColumn<QString>("title");  // a popup's title
    QTest::newRow("account") << "tile_account"
                             << "popup_online_account"
                             << "Online account";
    QTest::newRow("preferences") << "tile_preferences"
                                 << "screen_preferences"
                                 << "";
    QTest::newRow("songs") << "tile_songs"
                           << "screen_song_list"
                           << "";
    QTest::newRow("playlists") << "tile_playlists"
                               << "screen_playlist_list"
                               << "";
    QTest::newRow("sounds") << "tile_sounds"
                            << "popup_select_click_sound"
                            << "Click sound";
    QTest::newRow("language") << "tile_language"
                              << "popup_select_language"
                              << "Set language";
    QTest::newRow("footswitch") << "tile_footswitch"
                                << "screen_footswitch_configuration"
                                << "";
    QTest::newRow("backups") << "tile_backups"
                             << "screen_backups"
                             << "";
    QTest::newRow("partners") << "tile_partners"
                              << "screen_partners"
                              << "";
    QTest::newRow("about") << "tile_help"
                           << "screen_about"
                           << "";
}

// The key's prefix picks the kind of check. A "popup_" key is looked up under the window and must
// leave the navigator without a screen; any other key must be the objectName of the screen the
// navigator opened.
void TestSettings::tiles_open_their_screens()
{
    QFETCH(QString, tile);
    QFETCH(QString, key);
    QFETCH(QString, title);
    // Logged in, so the guarded tiles open theirs too.
    UserQueries().update_token(QStringLiteral("drummer"), QUuid::createUuid());
    // The token was written to the store behind the app's back; this makes the running app take it
    // up.
    app->_init_online_account();
    show_settings_tab();
    click(find(tile));
    if (key.startsWith("popup_")) {
        QTRY_VERIFY(find(key) && find(key)->property("opened").toBool());
        QCOMPARE(find(key)->property("title").toString(), title);
        QVERIFY(!opened_screen());
    } else {
        // A screen can be open before it has finished setting itself up, so the wait asks for
        // both.
        QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
        QCOMPARE(opened_screen()->objectName(), key);
        close_screen();
    }
    QVERIFY(window->findChildren<NotLoggedInBox *>().isEmpty());
}

void TestSettings::guarded_tiles_need_a_login_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("key");  // the screen or popup a logged-in user reaches
    QTest::newRow("account") << "tile_account"
                             << "popup_online_account";
    QTest::newRow("backups") << "tile_backups"
                             << "screen_backups";
}

// Walks one tile through both states in a single window: logged out it must bring up the login box
// in place of its screen, and after a login the same tile must open what it stands for.
void TestSettings::guarded_tiles_need_a_login()
{
    QFETCH(QString, tile);
    QFETCH(QString, key);
    show_settings_tab();
    click(find(tile));
    // Exactly one box: none would mean the guard let the tap through, two that one tap was handled
    // twice.
    QTRY_COMPARE(window->findChildren<NotLoggedInBox *>().size(), 1);
    QVERIFY(!opened_screen());
    // The box's own button leads to the login form, made over the window.
    QTRY_VERIFY(find("login_button") && find("login_button")->isVisible());
    click(find("login_button"));
    QTRY_VERIFY(find<QObject>("popup_online_account_login_form")
                && find<QObject>("popup_online_account_login_form")->property("opened").toBool());
    QObject *login_form = find<QObject>("popup_online_account_login_form");
    QCOMPARE(login_form->property("title").toString(), QString("Online account"));
    // deleteLater() acts once control is back in the event loop, so the wait that follows is what
    // really removes the form from the tile's way.
    login_form->deleteLater();
    QTRY_VERIFY(!find<QObject>("popup_online_account_login_form"));

    UserQueries().update_token(QStringLiteral("drummer"), QUuid::createUuid());
    app->_init_online_account();
    // The boxes of the first half are removed so that the empty list at the end proves the second
    // tap made no new one.
    for (NotLoggedInBox *box : window->findChildren<NotLoggedInBox *>())
        box->deleteLater();
    QTRY_VERIFY(window->findChildren<NotLoggedInBox *>().isEmpty());
    click(find(tile));
    if (key.startsWith("popup_")) {
        QTRY_VERIFY(find(key) && find(key)->property("opened").toBool());
        QCOMPARE(find(key)->property("title").toString(), QString("Online account"));
    } else {
        QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
        QCOMPARE(opened_screen()->objectName(), key);
    }
    // A box that comes up late would escape an immediate check, so the event loop gets a moment
    // before the list is read.
    QTest::qWait(50);
    QVERIFY(window->findChildren<NotLoggedInBox *>().isEmpty());
}

// The QPointer turns null when the popup is destroyed, not when it is merely hidden. Waiting for
// that also keeps the lookup by name from finding the first popup again after the second press.
void TestSettings::popup_tiles_make_a_new_popup_each_press()
{
    show_settings_tab();
    for (const char *name : {"popup_select_click_sound", "popup_select_language"}) {
        const QString tile = QString::fromLatin1(name) == "popup_select_language" ? "tile_language" : "tile_sounds";
        click(find(tile));
        QTRY_VERIFY(find<ChoicePopup>(name) && find<ChoicePopup>(name)->opened());
        QPointer<ChoicePopup> first = find<ChoicePopup>(name);
        click(item<QQuickItem>("close_button"));
        QTRY_VERIFY(!first);  // closed and gone
        click(find(tile));
        QTRY_VERIFY(find<ChoicePopup>(name) && find<ChoicePopup>(name)->opened());
        auto *second = find<ChoicePopup>(name);
        QCOMPARE(second->title(), tile == "tile_sounds" ? QString("Click sound") : QString("Set language"));
        click(item<QQuickItem>("close_button"));
        QTRY_VERIFY(!find<ChoicePopup>(name));
    }
}

// The device is fixed when the app is built, so the second half needs a whole new app and window.
// Pointers taken from the first window are not used after cleanup().
void TestSettings::footswitch_tile_follows_the_platform()
{
    show_settings_tab();
    QVERIFY(find("tile_footswitch")->isEnabled());
    cleanup();
    make_app(QStringLiteral("ios"));
    show_settings_tab();
    auto *tile = find("tile_footswitch");
    QVERIFY(!tile->isEnabled());
    click(tile);
    // That nothing happens cannot be waited for, so the case allows 50 ms for a screen to turn up
    // before it checks that none did.
    QTest::qWait(50);
    QVERIFY(!opened_screen());
    click(find("tile_preferences"));  // the others still work
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
}

// ---- preferences ----------------------------------------------------------------------------------

void TestSettings::preference_is_saved_and_read_back_data()
{
    QTest::addColumn<QString>("key");
    for (const QVariant &row : ScreenPreferences::rows()) {
        const QString key = row.toMap().value("setting_name").toString();
        QTest::newRow(qPrintable(key)) << key;
    }
}

// Switches one preference there and back, with a fresh screen in between, so the second reading
// comes from what was kept and not from a control that remembers its state.
void TestSettings::preference_is_saved_and_read_back()
{
    QFETCH(QString, key);
    window->resize(800, 1000);  // every row on screen at once
    show_settings_tab();
    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    // Taken from the preferences in force, since the new store holds none yet; each key may start
    // on or off.
    const bool initial = Preferences::running().value(key).toBool();
    const QString switch_name = "preferences_switch_button_" + key;
    auto *toggle = item<QQuickItem>(switch_name);
    QVERIFY(toggle);
    QCOMPARE(toggle->property("checked").toBool(), initial);

    click(toggle);
    QTRY_COMPARE(app->preferences().value(key), QVariant(!initial));
    // The whole map is compared, so this also shows that no key but the one switched was written.
    QCOMPARE(stored("preferences"), (QVariantMap{{key, !initial}}));

    close_screen();
    click(find("tile_preferences"));  // a new screen reads the changed value
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    toggle = item<QQuickItem>(switch_name);
    QCOMPARE(toggle->property("checked").toBool(), !initial);
    click(toggle);
    QTRY_COMPARE(app->preferences().value(key), QVariant(initial));
    // Switched back, the key stays with its last value.
    QCOMPARE(stored("preferences"), (QVariantMap{{key, initial}}));
}

// The check reads the JSON text because stored() would sort the keys and hide their order. Two
// keys are stored beforehand; of the three switched, "enable_tempo_dial" is already there and
// changes to false in its place, while the other two are added behind it.
void TestSettings::preferences_keep_the_order_they_were_first_stored_in()
{
    // As an earlier start left them: not in alphabetical order.
    SettingQueries().update_settings({{"preferences", {{"show_labels_on_icons", true}, {"enable_tempo_dial", true}}}});
    // The app built in init() read an empty store, so it has to load the row just written before
    // the screen shows it.
    app->_init_preferences();
    window->resize(800, 1000);  // every row on screen at once
    show_settings_tab();
    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    for (const char *key : {"precise_tap_tempo", "enable_tempo_dial", "android_keep_clicking"})
        click(item<QQuickItem>(QStringLiteral("preferences_switch_button_") + QLatin1String(key)));
    // Waits for the last of the three switches; the earlier ones were tapped before it.
    QTRY_COMPARE(app->preferences().value("android_keep_clicking"), QVariant(true));
    // Stored keys keep their places, new ones follow in the order they were switched.
    QCOMPARE(QString::fromStdString(SettingQueries().get_setting("preferences").dump()),
             QString(R"({"show_labels_on_icons":true,"enable_tempo_dial":false,"precise_tap_tempo":true,)"
                     R"("android_keep_clicking":true})"));
}

// Setting the switches to their starting values must not be taken for a change by the user.
// Otherwise a mere visit would write the defaults down, and both the store and the app's map would
// no longer be empty.
void TestSettings::opening_preferences_stores_nothing()
{
    show_settings_tab();
    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    close_screen();
    QVERIFY(stored("preferences").isEmpty());
    QVERIFY(app->preferences().isEmpty());
    QVERIFY(!stored("preferences").contains("use_simplified_division_symbols"));
}

// Turns the captions off and on again through the real switch. Header captions are compared as the
// HTML on screen and tiles as their markup, so the expected strings are built with the same
// helpers.
void TestSettings::captions_follow_the_labels_preference()
{
    window->resize(800, 1000);
    show_settings_tab();
    auto *header = find<HubMenuButton>("tab_settings");
    QVERIFY(header);
    QVERIFY(!header->header_label().isEmpty());
    auto *tile = find<SymbolLabelButton>("tile_preferences");
    QVERIFY(tile);
    QVERIFY(tile->text().contains("preferences"));

    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    auto *toggle = item<QQuickItem>("preferences_switch_button_show_labels_on_icons");
    click(toggle);
    // Every registered header and every tile drops its caption at once.
    QTRY_VERIFY(header->header_label().isEmpty());
    QVERIFY(find<HubMenuButton>("tab_metronome")->header_label().isEmpty());
    // The concert tab has not been shown yet: its header follows the preference all the same.
    QVERIFY(!find<QObject>("tab_concert"));
    // Kept apart from the caption because it is the part that must remain when the label goes, and
    // it begins the full caption again once the label is back.
    const QString concert_glyph = icon_markup(QStringLiteral("\uf008"));
    QCOMPARE(find("caption_header_tab_concert")->property("text").toString(), markup_to_html(concert_glyph));
    for (auto *each : window->findChildren<SettingsTabbedPanelItem *>().first()->findChildren<SymbolLabelButton *>())
        QVERIFY2(each->text() == icon_markup(each->icon()), qPrintable(each->objectName()));
    // The same switch a second time, which has to bring back glyph and label in full.
    click(toggle);
    QTRY_VERIFY(!header->header_label().isEmpty());
    QCOMPARE(find("caption_header_tab_concert")->property("text").toString(),
             markup_to_html(concert_glyph + "    [size=12][color=#CCCCCC]Concert[/color][/size]"));
    QVERIFY(tile->text().contains("preferences"));
}

void TestSettings::legacy_engine_preference_rebuilds_the_engine()
{
    window->resize(800, 1000);
    show_settings_tab();
    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    // Holding the pointer keeps the old engine alive, so a new one cannot be given the same
    // address and pass for the old.
    const std::shared_ptr<ClickEngine> before = app->AudioClickerClass;
    click(item<QQuickItem>("preferences_switch_button_legacy_clicker_engine"));
    QTRY_VERIFY(app->AudioClickerClass != before);
    // The wait above would also end on a null pointer, so it takes this line to show that there is
    // an engine at all.
    QVERIFY(app->AudioClickerClass);
    QCOMPARE(app->AudioClickerClass->name(), QString::fromLatin1(LegacyClicker::display_name));
}

void TestSettings::preferences_scroll_by_a_pointer_drag_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(800, 360);
    QTest::newRow("stage unit") << QSize(480, 320);
}

// A mouse, or a resistive panel that reports as one, drags the rows up until the last one shows,
// whole and below the title bar; a tap then switches it.
void TestSettings::preferences_scroll_by_a_pointer_drag()
{
    QFETCH(QSize, size);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    show_settings_tab();
    click(find("tile_preferences"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    // Taken from the screen's own list, so the case still aims at the bottom row when preferences
    // are added or moved.
    const QString key = ScreenPreferences::rows().constLast().toMap().value("setting_name").toString();
    auto *last = item<QQuickItem>("preferences_switch_button_" + key);
    QVERIFY(last);
    // Climbs from the switch to the scrolling list around it; the list's frame decides what is in
    // sight.
    QQuickItem *rows = last->parentItem();
    while (rows && !rows->inherits("QQuickFlickable"))
        rows = rows->parentItem();
    QVERIFY(rows);
    // The frame stays put in the scene while the rows move through it, so it is measured once,
    // whereas the switch's box is measured anew at each call.
    const QRectF view = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
    auto box = [&] { return last->mapRectToScene(QRectF(0, 0, last->width(), last->height())); };
    // If all rows fitted from the start, no drag would run and the case would prove nothing, so
    // that counts as a failure.
    QVERIFY2(!view.contains(box()), "the last row is in sight from the start");

    const QPointF from = view.center();
    // Ten drags of 100 pixels move the finger 1000 at most, which bounds the loop when the list
    // does not scroll.
    for (int drag = 0; drag < 10 && !view.contains(box()); ++drag) {
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint(), not_double_click());
        // Twelve moves of about 8.3 pixels, 16 ms apart, ending exactly 100 above the start. One
        // big jump would not look like a drag that grows past the threshold where the list takes
        // over from the switch under the pointer.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(window, (from - QPointF(0, 100.0 * step / 12)).toPoint(), 16);
        QTest::mouseRelease(window, Qt::LeftButton, {}, (from - QPointF(0, 100)).toPoint(), 16);
        // The list may coast on after the release; the switch's position means something only once
        // it is at rest.
        QTRY_VERIFY(!rows->property("moving").toBool());
    }
    QVERIFY2(view.contains(box()), "the last row stays out of sight");
    // The drags pass over the rows, and none of them may have been taken for a tap on the last
    // switch.
    QVERIFY(!app->preferences().contains(key));
    click(last);
    QTRY_COMPARE(app->preferences().value(key), QVariant(true));
}

// ---- click sound ----------------------------------------------------------------------------------

void TestSettings::click_sound_popup_stores_previews_and_rebuilds()
{
    SettingQueries().update_settings({{"sound_settings", {{"sample_name", "cowbell"}, {"volume", 7}}}});
    // The popup preselects what the settings row holds.
    auto recorder = std::make_shared<PreviewRecorder>();
    // From here on a preview button leaves its path in the recorder instead of making a sound.
    PlaySoundButton::set_preview_player(recorder);
    const QStringList &played = recorder->played;

    show_settings_tab();
    click(find("tile_sounds"));
    QTRY_VERIFY(find<ChoicePopup>("popup_select_click_sound"));
    auto *popup = find<ChoicePopup>("popup_select_click_sound");
    // The rows may come later than the popup itself, so one of them is awaited before the others
    // are read.
    QTRY_VERIFY(item<SelectRow>("sound_row_wood"));
    QVERIFY(item<SelectRow>("sound_row_cowbell")->selected());
    QVERIFY(!item<SelectRow>("sound_row_default")->selected());
    QVERIFY(!item<SelectRow>("sound_row_wood")->selected());

    // A preview sounds on press and changes nothing.
    auto *preview = item<QQuickItem>("preview_wood_3");
    QVERIFY(preview);
    const QPointF centre = preview->mapToScene({preview->width() / 2, preview->height() / 2});
    // Press and release are sent apart so that the check between them shows the sound starts on
    // the press. With a full click it could just as well start on the release.
    QTest::mousePress(window, Qt::LeftButton, {}, centre.toPoint(), not_double_click());
    QCOMPARE(played, QStringList{"./res/snd/wood/click_strong.wav"});
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre.toPoint());
    click(item<QQuickItem>("preview_default_1"));
    // Together with the check above, this ties the number in a button's name to its file: 3 plays
    // the strong click, 1 the normal one.
    QCOMPARE(played.last(), QString("./res/snd/default/click_normal.wav"));
    // The preview of another set must leave the stored choice alone; that changes on save.
    QCOMPARE(stored("sound_settings").value("sample_name"), QVariant("cowbell"));

    click(item<SelectRow>("sound_row_wood"));
    QVERIFY(!item<SelectRow>("sound_row_cowbell")->selected());
    const std::shared_ptr<ClickEngine> before = app->AudioClickerClass;
    // Saving is expected to destroy the popup, and the plain pointer would not tell; this one
    // turns null.
    QPointer<ChoicePopup> guard = popup;
    click(item<QQuickItem>("save_button"));
    QTRY_VERIFY(!guard);
    // The rest of the record stays as it was.
    QCOMPARE(stored("sound_settings"), (QVariantMap{{"sample_name", "wood"}, {"volume", 7}}));
    QCOMPARE(app->audio_preferences.value("sample_name"), QVariant("wood"));
    // Both halves are needed: an engine that failed to build would be null and so also differ from
    // the old one.
    QVERIFY(app->AudioClickerClass && app->AudioClickerClass != before);
}

// Opens the popup in the real folder, saves in the damaged one and expects nothing to have
// changed: same stored set, same engine, popup still open and one error on the main screen.
void TestSettings::click_sound_that_cannot_load_keeps_the_previous_set()
{
    // A working folder whose "wood" set is damaged.
    QTemporaryDir place;
    const QString original = QDir::currentPath();
    // Lays out nine files, eight of them true copies, so that the single damaged one is the sole
    // reason for the failure.
    for (const char *set : {"default", "cowbell", "wood"}) {
        QVERIFY(QDir().mkpath(place.filePath(QString("res/snd/%1").arg(set))));
        for (const char *file : {"click_normal.wav", "click_accent.wav", "click_strong.wav"}) {
            const QString target = place.filePath(QString("res/snd/%1/%2").arg(set, file));
            if (QString(set) == "wood" && QString(file) == "click_accent.wav") {
                QFile broken(target);
                QVERIFY(broken.open(QIODevice::WriteOnly));
                // The file exists, opens and begins with the tag of a WAV file, but no usable
                // header follows. A check for mere presence would let it pass.
                broken.write("RIFF-not-really");
            } else {
                QVERIFY(QFile::copy(original + QString("/res/snd/%1/%2").arg(set, file), target));
            }
        }
    }
    show_settings_tab();
    click(find("tile_sounds"));
    QTRY_VERIFY(find<ChoicePopup>("popup_select_click_sound"));
    auto *popup = find<ChoicePopup>("popup_select_click_sound");
    QTRY_VERIFY(item<SelectRow>("sound_row_wood"));
    click(item<SelectRow>("sound_row_wood"));
    const std::shared_ptr<ClickEngine> before = app->AudioClickerClass;

    // Samples are found by paths relative to the working folder, such as
    // "./res/snd/wood/click_strong.wav", so moving there just for the tap makes the save meet the
    // damaged set.
    QVERIFY(QDir::setCurrent(place.path()));
    click(item<QQuickItem>("save_button"));
    // Restored before the first check, since a failing check returns at once and would leave later
    // cases in a folder that is deleted with this one.
    QDir::setCurrent(original);

    QTRY_COMPARE(window->findChildren<ErrorsBoxMainScreen *>().size(), 1);
    QVERIFY(popup->opened());
    QCOMPARE(stored("sound_settings").value("sample_name"), QVariant("default"));
    // The same pointer as before: the old engine was kept, not replaced by an equal one.
    QCOMPARE(app->AudioClickerClass, before);
    QVERIFY(PopupSelectClickSound::sound_set_problem("marimba").contains("marimba"));
    // Back in the real folder the same set has no problem, so the failure above came from the
    // damaged copy.
    QVERIFY(PopupSelectClickSound::sound_set_problem("wood").isEmpty());
}

// ---- language -------------------------------------------------------------------------------------

void TestSettings::language_popup_relabels_everything()
{
    // The store and the running translations are set separately, so both have to be brought to
    // Polish before the popup opens.
    SettingQueries().update_settings({{"lang", "PL"}});
    app->_init_translations(QStringLiteral("PL"));
    const QVariantMap before = stored("sound_settings");
    show_settings_tab();
    // A screen open under the popup relabels too.
    tab()->show_preferences();
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    // The pointer is kept across the change of language. Reading the new title through it later
    // shows that the open screen was relabelled in place and not built again.
    auto *title = item<QQuickItem>("label_title");
    QCOMPARE(title->property("text").toString(), QString("Preferencje"));
    // Called directly because the preferences screen now covers the tile that would open the
    // popup.
    tab()->show_switch_language_popup();
    QTRY_VERIFY(find<ChoicePopup>("popup_select_language"));
    auto *popup = find<ChoicePopup>("popup_select_language");
    QTRY_VERIFY(item<SelectRow>("language_row_DE"));
    QVERIFY(item<SelectRow>("language_row_PL")->selected());
    QVERIFY(!item<SelectRow>("language_row_EN")->selected());
    // Languages are listed under their own names, so German reads "Deutsch" even while the window
    // is in Polish.
    QCOMPARE(item<SelectRow>("language_row_DE")->text(), QString("Deutsch"));

    click(item<SelectRow>("language_row_DE"));
    QPointer<ChoicePopup> guard = popup;
    click(item<QQuickItem>("save_button"));
    QTRY_VERIFY(!guard);
    QCOMPARE(SettingQueries().get_setting("lang"), nlohmann::ordered_json("DE"));
    // Language and sound are separate fields of the settings, and saving one must leave the other
    // untouched.
    QCOMPARE(stored("sound_settings"), before);
    QCOMPARE(app->settings().value("lang"), QVariant("DE"));
    QCOMPARE(title->property("text").toString(), QString("Optionen"));
    QCOMPARE(find<HubMenuButton>("tab_settings")->label(), QString("Einstellungen"));
    // Every tile's caption is in the new language.
    const QList<SymbolLabelButton *> tiles = tab()->findChildren<SymbolLabelButton *>();
    // Fixes the number of tiles, so that the loop below cannot pass by finding too few of them.
    QCOMPARE(tiles.size(), 10);
    for (auto *each : tiles) {
        QVERIFY(each->label() != "???????");
        // The label is the last thing inside the colour and size marks, so the text must end with
        // it followed by the two closing marks.
        QVERIFY2(each->text().endsWith(each->label() + "[/color][/size]"), qPrintable(each->text()));
    }
    QCOMPARE(find<SymbolLabelButton>("tile_language")->label(), QString("Sprache"));
}

// Picks German in the real folder but saves where its catalogue is absent. The stored code, the
// app's settings and the labels must all stay English, with the popup left open for another
// choice.
void TestSettings::language_that_cannot_load_keeps_the_previous_code()
{
    // A working folder with an English catalogue only: German cannot be loaded there.
    QTemporaryDir place;
    const QString original = QDir::currentPath();
    QVERIFY(QDir().mkpath(place.filePath("locale/en/LC_MESSAGES")));
    QVERIFY(QFile::copy(original + "/locale/en/LC_MESSAGES/kivyapp.mo", place.filePath("locale/en/LC_MESSAGES/kivyapp.mo")));

    show_settings_tab();
    tab()->show_switch_language_popup();
    QTRY_VERIFY(find<ChoicePopup>("popup_select_language"));
    auto *popup = find<ChoicePopup>("popup_select_language");
    QTRY_VERIFY(item<SelectRow>("language_row_DE"));
    click(item<SelectRow>("language_row_DE"));
    // Catalogues are read from "locale" below the working folder, so the switch lasts just for the
    // tap on save.
    QVERIFY(QDir::setCurrent(place.path()));
    click(item<QQuickItem>("save_button"));
    // Goes back before any check can end the case and leave the process in the temporary folder.
    QDir::setCurrent(original);

    // Checked without waiting, because the save is handled within the tap itself.
    QVERIFY(popup->opened());
    QCOMPARE(SettingQueries().get_setting("lang"), nlohmann::ordered_json("EN"));
    QCOMPARE(app->settings().value("lang"), QVariant("EN"));
    QCOMPARE(find<HubMenuButton>("tab_settings")->label(), QString("Settings"));
    // A new popup still offers the language in force.
    click(item<QQuickItem>("close_button"));
    // The old popup has to be gone, or the lookup by name could return it with German still
    // selected.
    QTRY_VERIFY(!find<ChoicePopup>("popup_select_language"));
    tab()->show_switch_language_popup();
    QTRY_VERIFY(find<ChoicePopup>("popup_select_language"));
    QTRY_VERIFY(item<SelectRow>("language_row_EN"));
    QVERIFY(item<SelectRow>("language_row_EN")->selected());
}

// ---- about and platform ---------------------------------------------------------------------------

void TestSettings::about_screen_pages_and_opens_links()
{
    QList<QUrl> opened;
    // Collects the addresses instead of starting a browser. The function refers to the local list,
    // so it must not be called after the case; cleanup() removes it.
    set_link_opener([&](const QUrl &url) { opened << url; });
    show_settings_tab();
    click(find("tile_help"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    auto *about = qobject_cast<ScreenAbout *>(opened_screen());
    QVERIFY(about);
    QCOMPARE(item<QQuickItem>("label_title")->property("text").toString(),
             QString("About Zeltamar (%1)").arg(app->version()));
    QCOMPARE(about->message(), about->texts().at(0));

    click(item<QQuickItem>("button_previous"));
    // At the first paragraph the previous button has nowhere to go, and the index stays 0 instead
    // of wrapping round or going negative.
    QCOMPARE(about->index(), 0);
    // Five presses lead from 0 to 5; the sixth must change nothing, which shows that paging stops
    // at the end.
    for (int i = 0; i < 6; ++i)
        click(item<QQuickItem>("button_next"));
    QCOMPARE(about->index(), 5);
    QCOMPARE(about->message(), about->texts().at(5));

    // On a desktop the rate link's slot is empty; the other two open their pages.
    QVERIFY(!item<QQuickItem>("link_rate")->isVisible());
    click(item<QQuickItem>("link_donation"));
    click(item<QQuickItem>("link_report"));
    QCOMPARE(opened, (QList<QUrl>{QUrl(Const::url("BUYMEACOFFE")), QUrl(Const::url("REPORT_BUG_OR_SUGGESTION"))}));

    close_screen();  // a new visit starts at the first paragraph
    click(find("tile_help"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    QCOMPARE(qobject_cast<ScreenAbout *>(opened_screen())->index(), 0);
}

// The order of the links in a row matters: the case taps them from left to right and compares the
// opened pages as a list. Android shows all three, while iOS and the desktop each lack one.
void TestSettings::about_links_follow_the_platform_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<QUrl>>("opens");  // the shown links' pages, left to right
    const QUrl coffee(Const::url("BUYMEACOFFE"));
    const QUrl report(Const::url("REPORT_BUG_OR_SUGGESTION"));
    QTest::newRow("android") << "android" << QStringList{"link_donation", "link_rate", "link_report"}
                             << QList<QUrl>{coffee, play_store_url(), report};
    QTest::newRow("ios") << "ios" << QStringList{"link_rate", "link_report"} << QList<QUrl>{appstore_url(), report};
    QTest::newRow("desktop") << "linux" << QStringList{"link_donation", "link_report"} << QList<QUrl>{coffee, report};
}

void TestSettings::about_links_follow_the_platform()
{
    QFETCH(QString, device);
    QFETCH(QStringList, shown);
    QFETCH(QList<QUrl>, opens);
    // init() has already made the desktop app, so only the other devices need a new one.
    if (device != "linux") {
        cleanup();
        make_app(device);
    }
    QList<QUrl> opened;
    set_link_opener([&](const QUrl &url) { opened << url; });
    show_settings_tab();
    window->resize(480, 320);  // the narrowest window: every link still takes a press
    // The window takes its new size before its contents do; a grid narrower than 480 shows that
    // the layout has followed.
    QTRY_VERIFY(find("settings_grid")->width() < 480);
    click(find("tile_help"));
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    for (const char *name : {"link_donation", "link_rate", "link_report"}) {
        auto *link = item<QQuickItem>(name);
        QVERIFY(link);
        // A link that is not offered still exists as an item and is merely hidden, so the lookup
        // above must succeed for all three.
        QCOMPARE(link->isVisible(), shown.contains(name));
        if (link->isVisible())
            click(link);
    }
    QCOMPARE(opened, opens);
    // A hidden link's slot stays: the report link keeps the right third.
    auto *report = item<QQuickItem>("link_report");
    // The link's right edge in the window. At a width of 480 it must lie beyond 432 and no further
    // than 480; had the hidden links given up their room, it could have moved out of that range.
    const double right = report->mapToScene({report->width(), 0}).x();
    QVERIFY2(right > window->width() * 0.9 && right <= window->width(), qPrintable(QString::number(right)));
}

void TestSettings::platform_screen_shows_the_version()
{
    show_settings_tab();
    // Called on the tab directly, without tapping a tile.
    tab()->show_system_info_popup();
    QTRY_VERIFY(opened_screen() && opened_screen()->property("initialized").toBool());
    QCOMPARE(opened_screen()->objectName(), QString("screen_platform"));
    QCOMPARE(item<QQuickItem>("value")->property("text").toString(), app->version());
    QCOMPARE(item<QQuickItem>("row_name")->property("text").toString(), QString("Version"));
    QCOMPARE(item<QQuickItem>("label_title")->property("text").toString(), QString("Platform info"));
    // Changes the language under the open screen: the row's name must follow the translation while
    // the version, which is data, stays as it was.
    app->_init_translations(QStringLiteral("DE"));
    QCOMPARE(item<QQuickItem>("value")->property("text").toString(), app->version());
    QCOMPARE(item<QQuickItem>("row_name")->property("text").toString(), Trans::_("Version"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
