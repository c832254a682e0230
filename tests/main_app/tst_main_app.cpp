/*
 * Drives MainApp's start-up, exit clean-up and single steps, plus the window shown when the
 * library cannot be opened. Most cases use a MainApp subclass that writes down each step and
 * replaces those that need a database, screens or devices; others run the real steps against a
 * scratch configuration folder. Environment variables, the umask and standard output belong to the
 * whole process, so a test that changes one puts it back or ends its capture before comparing. An
 * app that was built ends with run_exit_cleanup(), which removes its temporary folder, and apps
 * with a real click engine get on_request_close() before that.
 */
#include "appcode/queries/setting.h"
#include "appcode/utils/file_tools.h"
#include "appcode/utils/footswitch/footswitch_backend.h"
#include "appcode/views/start_failure.h"
#include "main_app.h"

#include "support/stdout_capture.h"
#include "tests/appcode/queries/store_testing.h"

#include <QFontDatabase>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QtTest>

#include <stdexcept>
#include <sys/stat.h>

// A statically linked QML module is registered only if something refers to its plugin class. This
// macro makes that reference, so the linker keeps the plugin in the test program.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Records the start-up steps instead of running the subsystems behind them.
class RecordingApp : public MainApp
{
public:
    using MainApp::MainApp;
    // Names in call order. The failing step is included, because its name is added before the
    // throw.
    QStringList steps;
    QString lang_given;
    // Copied from the icon member as the first step begins, so a value here proves the icon path
    // was set before any step ran.
    QString icon_at_first_step;
    QString fail_at;  // the step that throws, if any
    // Takes the place of the stored row: load_settings() hands it to set_settings(), since the
    // database steps above it only leave their names.
    QVariantMap loaded_settings;

    using MainApp::set_settings;

    // Public here, so the tests can run single steps.
    void step(const char *name)
    {
        steps << QString::fromLatin1(name);
        // The check comes after the name is recorded and before the base version is called. A step
        // made to fail thus shows up in steps but has none of its real effects.
        if (fail_at == QLatin1String(name))
            throw std::runtime_error(std::string(name) + " failed");
    }
    void register_exit_cleanup() override
    {
        icon_at_first_step = icon;
        step("register_exit_cleanup");
        MainApp::register_exit_cleanup();
    }
    void prepare_temp_dir_step() override
    {
        // With fail_at set to this step, the base call below is never reached and temp_dir() stays
        // empty. The failed start-up test relies on that.
        step("prepare_temp_dir");
        MainApp::prepare_temp_dir_step();
    }
    // This step and the next four only record their names, so no library file is opened, filled or
    // repaired by a RecordingApp.
    void open_database() override { step("open_database"); }
    void create_settings_queries() override { step("create_settings_queries"); }
    void init_if_empty() override { step("init_if_empty"); }
    void validate_database() override { step("validate_database"); }
    void fix_if_needed() override { step("fix_if_needed"); }
    void load_settings() override
    {
        step("load_settings");
        set_settings(loaded_settings);
    }
    void _init_preferences() override
    {
        step("_init_preferences");
        MainApp::_init_preferences();
    }
    void _init_colors() override
    {
        step("_init_colors");
        MainApp::_init_colors();
    }
    void _init_online_account() override { step("_init_online_account"); }
    // Keeps the language code and leaves out the base version, so the tests check which language
    // was chosen and not what it does to the captions.
    void _init_translations(const QString &lang) override
    {
        step("_init_translations");
        lang_given = lang;
    }
    void _init_footswitch() override { step("_init_footswitch"); }
    void _init_clickers() override { step("_init_clickers"); }
    void _init_disabled_features() override
    {
        step("_init_disabled_features");
        MainApp::_init_disabled_features();
    }
    // Builds no screens. A window that appears after start() therefore comes from other start-up
    // code.
    void _init_screens() override { step("_init_screens"); }
    void _show_debug_info() override
    {
        step("_show_debug_info");
        MainApp::_show_debug_info();
    }
    void make_screen_helper_reachable() override { step("make_screen_helper_reachable"); }
};

// A back-end whose disconnect() always throws, to show that one failing clean-up action does not
// hold up the others.
class FailingFootswitch : public FootswitchBackend
{
public:
    int disconnects = 0;
    void start() override {}
    void disconnect() override
    {
        // Counted before the throw, so the attempt is visible even though the call never returns
        // normally.
        ++disconnects;
        throw std::runtime_error("footswitch port vanished");
    }
};

}  // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first and once. A slot
// whose name ends in _data is not a test itself: it fills the rows for the slot of the same name,
// which then runs once per row.
class TestMainApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void start_up_runs_its_steps_in_order();
    void language_comes_from_the_settings_data();
    void language_comes_from_the_settings();
    void failed_start_up_still_cleans_up_data();
    void failed_start_up_still_cleans_up();
    void exit_clean_up_survives_a_failing_footswitch();
    void disabled_features_per_device_data();
    void disabled_features_per_device();
    void palette();
    void stored_preferences_data();
    void stored_preferences();
    void window_shows_title_size_and_font();
    void start_up_and_rebuilds_read_the_stored_settings();
    void store_steps_open_the_per_user_file();
    void unwritable_library_is_told_once_data();
    void unwritable_library_is_told_once();
    void folders_and_files_made_are_owner_only_data();
    void folders_and_files_made_are_owner_only();
    void library_failure_window_shows_the_reason_until_closed();

private:
    // Lives as long as the test object, so the folder outlasts every test. Tests that point
    // XDG_CONFIG_HOME elsewhere set it back to this path.
    QTemporaryDir config_;
};

void TestMainApp::initTestCase()
{
    // The per-user folder goes to a scratch place, never to the tester's own.
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
}

void TestMainApp::start_up_runs_its_steps_in_order()
{
    RecordingApp app(false);
    // Must exist before build(), which prints the folder lines compared below.
    StdoutCapture out;
    app.build();
    const QString written = out.finish();
    // Comparing the whole list catches a missing, an extra and a swapped step alike.
    QCOMPARE(app.steps,
             (QStringList{"register_exit_cleanup", "prepare_temp_dir", "open_database", "create_settings_queries",
                          "init_if_empty", "validate_database", "fix_if_needed", "load_settings", "_init_preferences",
                          "_init_colors", "_init_online_account", "_init_translations", "_init_footswitch", "_init_clickers",
                          "_init_disabled_features", "_init_screens", "_show_debug_info", "make_screen_helper_reachable"}));
    QVERIFY(app.icon_at_first_step.endsWith("/res/img/icon.png"));
    QVERIFY(QFileInfo(app.icon_at_first_step).isAbsolute());
    QCOMPARE(app.title(), QString("Zeltamar"));
    QVERIFY(QFileInfo(app.temp_dir()).isDir());

    const QString user_dir = config_.filePath("main");
    // The full text is compared, so with debug mode off nothing but these two lines may be
    // printed.
    QCOMPARE(written, "user_dir " + user_dir + "\napp_dir " + QCoreApplication::applicationDirPath() + "\n");
    QVERIFY(QFileInfo(user_dir).isDir());

    app.run_exit_cleanup();
    // The path is still readable after the clean-up, and only the folder behind it is gone. The
    // test for failed start-ups uses the same property.
    QVERIFY(!QFileInfo::exists(app.temp_dir()));
}

void TestMainApp::language_comes_from_the_settings_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("lang");
    QTest::newRow("no lang starts in English") << QVariantMap{} << "EN";
    // RecordingApp passes this map on as the loaded settings, so "PL" travels through
    // load_settings() and arrives as the argument of _init_translations().
    QTest::newRow("stored lang") << QVariantMap{{"lang", "PL"}} << "PL";
}

void TestMainApp::language_comes_from_the_settings()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, lang);
    RecordingApp app(false);
    app.loaded_settings = settings;
    StdoutCapture out;
    app.build();
    out.finish();
    QCOMPARE(app.lang_given, lang);
    app.run_exit_cleanup();
}

void TestMainApp::failed_start_up_still_cleans_up_data()
{
    QTest::addColumn<QString>("fail_at");
    QTest::addColumn<bool>("debug");
    // validate_database comes after prepare_temp_dir, so a folder already exists and has to be
    // removed. The other pair of rows fails before there is one. Each pair runs with debug off and
    // on, as debug output must not alter the outcome.
    QTest::newRow("database step fails") << "validate_database" << false;
    QTest::newRow("database step fails, debug") << "validate_database" << true;
    QTest::newRow("before the temporary folder") << "prepare_temp_dir" << false;
    QTest::newRow("before the temporary folder, debug") << "prepare_temp_dir" << true;
}

void TestMainApp::failed_start_up_still_cleans_up()
{
    QFETCH(QString, fail_at);
    QFETCH(bool, debug);
    RecordingApp app(debug);
    app.fail_at = fail_at;
    // Opened before run() and ended after the clean-up, so it covers the failure itself and both
    // clean-up calls.
    StdoutCapture out;
    QCOMPARE(app.run(), 1);  // the start-up error stops the program before the event loop
    QCOMPARE(app.steps.last(), fail_at);
    // _init_screens stands late in the order, so its absence shows that the error ended the
    // sequence and was not merely noted.
    QVERIFY(!app.steps.contains("_init_screens"));
    app.run_exit_cleanup();
    app.run_exit_cleanup();  // runs once only
    // Nothing at all on standard output: the debug output has stopped with the application.
    QCOMPARE(out.finish(), QString());
    // The recorded step throws before the base version makes a folder, so there is no path at all.
    // In the other rows the path is kept while the folder must be gone.
    if (fail_at == "prepare_temp_dir")
        QVERIFY(app.temp_dir().isEmpty());
    else
        QVERIFY(!app.temp_dir().isEmpty() && !QFileInfo::exists(app.temp_dir()));
}

void TestMainApp::exit_clean_up_survives_a_failing_footswitch()
{
    RecordingApp app(false);
    StdoutCapture out;
    app.build();
    out.finish();
    auto footswitch = std::make_unique<FailingFootswitch>();
    // Ownership moves to the host on the next line, so this plain pointer is the only way left to
    // read the counter. It is read after the clean-up, which therefore must not destroy the
    // back-end.
    FailingFootswitch *backend = footswitch.get();
    app.footswitch_host().set_backend(std::move(footswitch));

    // A second capture keeps the start-up lines out of the comparison, leaving only what the
    // clean-up writes.
    StdoutCapture at_exit;
    app.run_exit_cleanup();
    QCOMPARE(at_exit.finish(), QString("footswitch port vanished\n"));  // even with debug mode off
    QCOMPARE(backend->disconnects, 1);
    // The folder is removed although the disconnect threw, so the exception is caught inside the
    // clean-up and the remaining work still happens.
    QVERIFY(!QFileInfo::exists(app.temp_dir()));
}

void TestMainApp::disabled_features_per_device_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("features");
    const QStringList rate{"rate_app"};
    QTest::newRow("linux") << "linux" << rate;
    QTest::newRow("macos") << "macos" << rate;
    QTest::newRow("windows") << "windows" << rate;
    QTest::newRow("raspberry") << "raspberry" << rate;
    QTest::newRow("android") << "android" << QStringList{};
    // The order counts, since the lists are compared element by element.
    QTest::newRow("ios") << "ios" << QStringList{"footswitch", "donations", "register"};
}

void TestMainApp::disabled_features_per_device()
{
    QFETCH(QString, device);
    QFETCH(QStringList, features);
    // No build() here: the step needs only the device name given to the constructor.
    RecordingApp app(false, device);
    app._init_disabled_features();
    app._init_disabled_features();  // built fresh each time, never appended to
    QCOMPARE(app.disabled_features(), features);
}

void TestMainApp::palette()
{
    RecordingApp app(false);
    // The spy has to be connected before _init_colors(), or the single signal would be missed.
    QSignalSpy changed(&app, &MainApp::color_pallet_changed);
    app._init_colors();
    QCOMPARE(changed.count(), 1);
    const QVariantMap pallet = app.color_pallet();
    // Looks a colour up as dots, then strength, then mode. Strengths are text keys, so dot(2,
    // "light") reads pallet["dots"]["2"]["light"]. A missing key yields an invalid QColor, which
    // fails the comparison instead of crashing.
    auto dot = [&](int strength, const char *mode) {
        return pallet["dots"].toMap()[QString::number(strength)].toMap()[mode].value<QColor>();
    };
    // 171 / 255 is the same channel value as 171 in an eight-bit colour; writing it as a fraction
    // matches colours built from floating-point parts.
    QCOMPARE(dot(2, "light"), QColor::fromRgbF(1, 171 / 255.0f, 0, 1));
    QCOMPARE(dot(0, "dark"), QColor(0, 0, 0));
    QCOMPARE(dot(0, "light"), QColor(0x22, 0x22, 0x22));
    QCOMPARE(dot(3, "light"), QColor(0xD5, 0x01, 0x00));
    QCOMPARE(pallet["yellow"].value<QColor>(), QColor::fromRgbF(0.8f, 0.8f, 0, 1));
    // QVariantMap returns its keys sorted, so the expected list does not depend on the order in
    // which they were inserted.
    QCOMPARE(pallet["dots"].toMap().keys(), (QStringList{"0", "1", "2", "3"}));
}

void TestMainApp::stored_preferences_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QVariantMap>("expected");
    const QVariantMap stored{{"enable_tempo_dial", false}};
    QTest::newRow("nothing stored") << QVariantMap{} << QVariantMap{};
    // The key exists but holds an invalid QVariant, which differs from a missing key. Both must
    // come out as an empty map.
    QTest::newRow("stored as none") << QVariantMap{{"preferences", QVariant()}} << QVariantMap{};
    QTest::newRow("stored empty") << QVariantMap{{"preferences", QVariantMap{}}} << QVariantMap{};
    QTest::newRow("stored values used unchanged") << QVariantMap{{"preferences", stored}} << stored;
}

void TestMainApp::stored_preferences()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QVariantMap, expected);
    RecordingApp app(false);
    // _init_preferences() reads the settings, so they have to be in place first.
    app.set_settings(settings);
    app._init_preferences();
    QCOMPARE(app.preferences(), expected);
}

void TestMainApp::window_shows_title_size_and_font()
{
    // A relative path, so the answer depends on the directory the test is started from.
    const bool font_present = QFileInfo::exists("res/vevadod.otf");
    // Both branches act before start(), because they only affect messages that come later.
    // ignoreMessage() also fails the test if the warning never comes, so each branch checks for
    // the opposite behaviour.
    if (font_present)
        QTest::failOnWarning(QRegularExpression("icon font not loaded"));
    else  // the program still starts without it
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("icon font not loaded"));
    RecordingApp app(false, "linux");
    StdoutCapture out;
    app.start();
    out.finish();
    QQuickWindow *window = app.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->title(), QString("Zeltamar"));
    QCOMPARE(window->size(), QSize(800, 360));
    // The minimum equals the opening size, so the window can grow but not shrink below 800 by 360.
    QCOMPARE(window->minimumSize(), QSize(800, 360));
    if (font_present) {
        // QRawFont reads the family name straight from the file without registering it. Finding
        // that name in QFontDatabase afterwards shows that the program did the registering. The
        // size 12 has no bearing on the name.
        const QString family = QRawFont(QStringLiteral("res/vevadod.otf"), 12).familyName();
        QVERIFY(!family.isEmpty());
        QVERIFY(QFontDatabase::families().contains(family));
    }
    app.run_exit_cleanup();
}

void TestMainApp::start_up_and_rebuilds_read_the_stored_settings()
{
    // A first run stores what the preferences screen and the sound popup would store.
    {
        // The inner block ends this app's life before the second one is made, so the values found
        // later can only have come through the library file.
        MainApp first(false, "linux");
        StdoutCapture out;
        first.build();
        out.finish();
        QVERIFY(first.queries_settings);
        QVERIFY(first.queries_settings->update_settings(
            {{"preferences", {{"legacy_clicker_engine", true}}}, {"sound_settings", {{"sample_name", "wood"}}}}));
        first.on_request_close();
        first.run_exit_cleanup();
    }
    // A plain MainApp, so the real database steps run and read back what the first app stored.
    MainApp app(false, "linux");
    StdoutCapture out;
    app.build();
    QCOMPARE(app.preferences().value("legacy_clicker_engine"), QVariant(true));
    QCOMPARE(app.audio_preferences.value("sample_name"), QVariant("wood"));

    // The sound popup stores the new set, then rebuilds the engine, which reads the stored row.
    QVERIFY(app.queries_settings->update_settings({{"sound_settings", {{"sample_name", "cowbell"}}}}));
    app._init_clickers();
    out.finish();
    QCOMPARE(app.audio_preferences.value("sample_name"), QVariant("cowbell"));
    QVERIFY(app.AudioClickerClass);
    app.on_request_close();
    app.run_exit_cleanup();
}

namespace {
// Makes the protected store steps callable in their start-up order, without preferences, colours,
// engines or screens. XDG_CONFIG_HOME must be set before run_store_steps(), as it decides where
// the library is made.
class StoreStartUp : public MainApp
{
public:
    using MainApp::MainApp;
    void run_store_steps()
    {
        open_database();
        create_settings_queries();
        init_if_empty();
        validate_database();
        fix_if_needed();
        load_settings();
        _init_online_account();
    }
};
}  // namespace

void TestMainApp::store_steps_open_the_per_user_file()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    StoreStartUp app(false);
    app.run_store_steps();
    // Restored before the first check, because a failing QVERIFY returns from the function at once
    // and would leave later tests with a folder that no longer exists.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("main/zeltamar.db"))));
    QVERIFY(app.queries_settings);
    // The folder was empty, so these are the values init_if_empty() puts into a new library: the
    // default sound and user 1 without a token.
    QCOMPARE(app.settings().value("sound_settings").toMap().value("sample_name").toString(), QStringLiteral("default"));
    QCOMPARE(app.user_data.value("id").toInt(), 1);
    QVERIFY(app.user_data.value("token").isNull());
    // A UUID in text form without braces has 32 hexadecimal digits and 4 hyphens, hence 36
    // characters.
    QCOMPARE(app.user_data.value("device_uuid").toString().size(), 36);
}

void TestMainApp::unwritable_library_is_told_once_data()
{
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<int>("notices");
    // The writable row is the control: the same damaged value is repaired there without any
    // notice.
    QTest::newRow("writable library") << false << 0;
    QTest::newRow("read-only library") << true << 1;
}

void TestMainApp::unwritable_library_is_told_once()
{
    QFETCH(bool, unwritable);
    QFETCH(int, notices);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("main"));
    QVERIFY(QDir().mkpath(folder));
    // A library whose settings need a repair, which the file will refuse.
    initialize_connection_to_db(folder);
    SettingQueries().init_if_empty();
    // The opening bracket is never closed, so the text is not valid JSON and start-up has
    // something to repair.
    store_exec(QStringLiteral("UPDATE setting SET preferences = '[damaged'"));

    // Empty in the writable row. Being declared after dir and before app, it is destroyed after
    // the app and before the folder is deleted, so the refusal covers the app's whole life.
    std::optional<store_testing::WriteRefusal> refusal;
    if (unwritable) {
        refusal.emplace(folder, store_testing::WriteRefusal::File);
        if (!refusal->active())
            QSKIP("this machine writes the file all the same");
    }
    // Set only after the library is prepared and past the possible skip, which would otherwise
    // leave the variable changed.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    MainApp app(false, "linux");
    StdoutCapture out;
    app.build();                        // starts either way
    QCoreApplication::processEvents();  // the notice comes after the start-up, on the event loop
    QCoreApplication::processEvents();
    const QString written = out.finish();
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // An exact count fails both when the notice is missing and when it is repeated.
    QCOMPARE(written.count(QStringLiteral("Errors: Changes will not be saved: the library file cannot be written.")),
             notices);
    QVERIFY(app.preferences().isEmpty());  // repaired, in memory at least
    app.on_request_close();
    app.run_exit_cleanup();
}

// Qt Test's main() for this class. The moc output is included here because Q_OBJECT is used in a
// .cpp file; moc needs only the class declaration, so the slots defined further down still belong
// to it.
QTEST_MAIN(TestMainApp)
#include "tst_main_app.moc"

void TestMainApp::folders_and_files_made_are_owner_only_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0000;
    QTest::newRow("umask 022") << 0022;
    QTest::newRow("umask 077") << 0077;
    // Relying on a creation mode alone is not enough here: 0700 with mask 0277 gives 0500, a
    // folder its owner cannot write to. The opposite case is mask 000, which removes nothing from
    // an over-generous mode.
    QTest::newRow("umask 277: no write for the owner") << 0277;
}

void TestMainApp::folders_and_files_made_are_owner_only()
{
    QFETCH(int, mask);
    QTemporaryDir dir;
    // None of these levels exists yet, so start-up has to make each of them, and each is checked
    // below.
    const QString config = dir.filePath("config/of/user");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // The umask applies to the whole process. It is put back before the first check, since a
    // failing one returns early.
    const mode_t before = ::umask(mode_t(mask));
    StoreStartUp app(false);
    app.run_store_steps();
    // StoreStartUp leaves out the temporary-folder step, so the function behind it is called
    // directly while the mask is in force.
    const QString temp = prepare_temp_dir();
    ::umask(before);
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());

    // Masking with 07777 drops the file-type bits and keeps the permissions. A path that cannot be
    // examined gives -1, which matches no expected mode, so a missing file fails too.
    const auto mode = [](const QString &path) {
        struct stat status
        {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    for (const QString &folder : {dir.filePath("config"), dir.filePath("config/of"), config, config + "/main", temp})
        QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(config + "/main/zeltamar.db"), 0600);
    QCOMPARE(mode(temp + "/run_lock"), 0600);
    // No app owns this folder, so no exit clean-up would remove it.
    clean_temp_dir(temp);
}

void TestMainApp::library_failure_window_shows_the_reason_until_closed()
{
    // The path is only text to be shown. The last argument selects the language, which is why the
    // title and button are expected in Polish.
    StartFailure failure("/home/u/.config/main/zeltamar.db", "file is not a database", "PL");
    QQuickWindow *window = failure.show();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->title(), QString::fromUtf8("Nie można otworzyć biblioteki"));
    // Finds an item by its object name. An absent one gives "(missing)", so the comparison fails
    // with a readable message instead of following a null pointer.
    const auto text_of = [window](const char *name) {
        QQuickItem *found = window->findChild<QQuickItem *>(name);
        return found ? found->property("text").toString() : QString("(missing)");
    };
    QCOMPARE(text_of("label_start_failure_title"), QString::fromUtf8("Nie można otworzyć biblioteki"));
    QCOMPARE(text_of("label_start_failure_path"), QString("/home/u/.config/main/zeltamar.db"));
    QCOMPARE(text_of("label_start_failure_reason"), QString("file is not a database"));
    QCOMPARE(text_of("button_start_failure_close"), QString("Zamknij"));

    auto *close = window->findChild<QQuickItem *>("button_start_failure_close");
    QVERIFY(close && close->isVisible());
    const QPointF centre = close->mapToScene({close->width() / 2, close->height() / 2});
    // Without this check, a button laid out beyond the window's edge would make the click miss and
    // the test fail later for no visible reason.
    QVERIFY(window->contentItem()->contains(window->contentItem()->mapFromScene(centre)));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    // Polls while events are processed, so the test does not depend on the click being handled at
    // once.
    QTRY_VERIFY(failure.closed());
    QTRY_VERIFY(!window->isVisible());
    // The path and the ": " after it are cut off, because the window shows the path in a label of
    // its own.
    QCOMPARE(StartFailure::reason_of("/a/zeltamar.db: disk I/O error", "/a/zeltamar.db"), QString("disk I/O error"));
}
