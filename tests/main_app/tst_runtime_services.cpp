// The footswitch re-initialisers and their auto-connect timer, pause and resume, the network
// test and the login guard: no display needed.

#include "appcode/models/stored_values.h"
#include "appcode/playing/click_engine.h"
#include "appcode/services/shell_state.h"
#include "appcode/utils/android_platform.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/decorators.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/utils/network/network.h"
#include "appcode/views/concert.h"
#include "appcode/views/hub_tab.h"
#include "appcode/views/metronome/metronome.h"
#include "main_app.h"
#include "support/fake_click_engine.h"
#include "support/stdout_capture.h"

#include <QQuickItem>
#include <QTimer>
#include <QtTest>

namespace {

// Shared record of all fake back-ends in one test. It lives in the test object, so the calls of a
// replaced back-end are still there after it is destroyed.
struct FootswitchLog
{
    int made = 0;
    QStringList calls;
    // Set by a test to decide whether the next start() succeeds.
    bool device_present = false;
};

// Connects when the log says the device is there; reports a failure only when not silent, as the
// real back-ends do.
class FakeFootswitch : public FootswitchBackend
{
    Q_OBJECT
public:
    explicit FakeFootswitch(FootswitchLog *log) : log_(log) {}
    void start() override
    {
        // Logged before silent can be cleared below, so the entry shows the mode in which the
        // attempt was made.
        log_->calls << (silent ? "start silent" : "start");
        if (log_->device_present) {
            connected = true;
            silent = false;
        } else if (!silent) {
            log_->calls << "error shown";
        }
    }
    void disconnect() override
    {
        log_->calls << "disconnect";
        connected = false;
    }

private:
    FootswitchLog *log_;
};

// Opens up set_settings() and lets a test replace the stored footswitch. Only that key is changed,
// on a copy of the current settings, so other values survive.
class TestApp : public MainApp
{
public:
    using MainApp::MainApp;
    using MainApp::set_settings;
    void store_footswitch(const QVariantMap &footswitch)
    {
        QVariantMap s = settings();
        s["footswitch_settings"] = footswitch;
        set_settings(s);
    }
};

class FakeTab : public QQuickItem, public HubTab
{
    Q_OBJECT
    Q_INTERFACES(HubTab)
public:
    explicit FakeTab(bool playable) : playable_(playable) {}
    bool can_play() const override { return playable_; }
    // Counts forced stops only; an ordinary toggle adds nothing.
    void play_pause(bool force_stop) override { stops += force_stop ? 1 : 0; }
    void reset_label() override {}
    int stops = 0;

private:
    bool playable_;
};

// A captioned widget as the language switch sees it.
class RelabelCounter : public QObject, public Relabelling
{
    Q_OBJECT
    Q_INTERFACES(Relabelling)
public:
    void reset_label() override { ++resets; }
    int resets = 0;
};

const QVariantMap stored_device{{"label", "FS-1"}, {"connection", "midi"}, {"address", "FS-1 port"}};

}  // namespace

// init() and cleanup() run around every test and every data row, so none of them sees the log,
// hooks or app of another.
class TestRuntimeServices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void auto_connect_timer_is_made_only_when_asked_data();
    void auto_connect_timer_is_made_only_when_asked();
    void auto_connect_tries_once_silently_then_cancels();
    void auto_connect_waits_while_label_is_cleared();
    void reconnect_variants_data();
    void reconnect_variants();
    void disconnect_reloads_settings_and_keeps_backend();

    void relabel_skips_widgets_already_gone();

    void close_request_stops_then_destroys_engine();
    void init_clickers_replaces_engine_held_by_tab();
    void failed_engine_rebuild_is_shown_and_leaves_an_engine();
    void missing_engine_found_after_first_frame_gives_way_to_fallback();

    void pause_stops_only_on_android_and_playing_tabs_data();
    void pause_stops_only_on_android_and_playing_tabs();
    void resume_hides_system_bars_on_android_only();

    void network_test_asks_only_android_data();
    void network_test_asks_only_android();
    void login_guard_data();
    void login_guard();

private:
    void make_app(const QString &device = "linux");
    std::unique_ptr<TestApp> app;
    FootswitchLog log;
};

void TestRuntimeServices::init()
{
    // The log is emptied before the factory is installed, and both come before make_app(), so made
    // counts from the first back-end of the test.
    log = FootswitchLog{};
    set_footswitch_factory([this] {
        ++log.made;
        return std::make_unique<FakeFootswitch>(&log);
    });
}

void TestRuntimeServices::cleanup()
{
    // The app goes first, while the log its back-ends point to still exists. Left to the
    // destructor, log would be destroyed before app, as members go in reverse order.
    app.reset();
    set_footswitch_factory({});
    set_not_logged_in_box_opener({});
    // These hooks are global and some tests give them lambdas that refer to local variables.
    // Emptying them keeps a later test from calling into a finished one.
    android_platform::run_on_ui_thread = {};
    android_platform::hide_system_bars = {};
    android_platform::active_network_connected = {};
}

void TestRuntimeServices::make_app(const QString &device)
{
    // On a second call in the same test, the new app is constructed before the old one is
    // destroyed.
    app = std::make_unique<TestApp>(false, device);
}

void TestRuntimeServices::auto_connect_timer_is_made_only_when_asked_data()
{
    QTest::addColumn<bool>("preference");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("timer");
    QTest::newRow("preference off") << false << stored_device << false;
    QTest::newRow("no stored device") << true << QVariantMap{} << false;
    // A stored entry without a label counts as no device, even though it names a connection.
    QTest::newRow("empty label") << true << QVariantMap{{"label", ""}, {"connection", "midi"}} << false;
    QTest::newRow("preference on and a device") << true << stored_device << true;
}

void TestRuntimeServices::auto_connect_timer_is_made_only_when_asked()
{
    QFETCH(bool, preference);
    QFETCH(QVariantMap, stored);
    QFETCH(bool, timer);
    make_app();
    // Preference and device must both be set before _init_footswitch(), which decides there
    // whether to make the timer.
    app->set_preferences({{"connect_footswitch_on_start", preference}});
    app->store_footswitch(stored);
    app->_init_footswitch();
    QCOMPARE(store_values::to_variant_map(app->footswitch_settings), stored);
    QCOMPARE(log.made, 1);
    // A back-end exists in every row, but it is neither started nor connected. Connecting is left
    // to the timer.
    QVERIFY(app->footswitch() && !app->footswitch()->connected);
    QCOMPARE(app->autostart_footswitch_event() != nullptr, timer);
    if (timer) {
        QCOMPARE(app->autostart_footswitch_event()->interval(), 2000);
        // Repeating, not single-shot: ticks that find no label leave the timer running, and the
        // first real attempt cancels it.
        QVERIFY(!app->autostart_footswitch_event()->isSingleShot());
        QVERIFY(app->autostart_footswitch_event()->isActive());
    }
    QVERIFY(log.calls.isEmpty());
}

void TestRuntimeServices::auto_connect_tries_once_silently_then_cancels()
{
    make_app();
    app->set_preferences({{"connect_footswitch_on_start", true}});
    app->store_footswitch(stored_device);
    app->_init_footswitch();
    // Shortens the wait from 2000 ms to 10 ms.
    app->autostart_footswitch_event()->setInterval(10);
    QTRY_COMPARE(log.calls, QStringList{"start silent"});  // the device is absent: no error shown
    QVERIFY(!app->autostart_footswitch_event());
    // One back-end came from _init_footswitch() and the second from the timer's attempt, which
    // starts on a fresh one.
    QCOMPARE(log.made, 2);
    // Six intervals of 10 ms, long enough for a timer still running to try again.
    QTest::qWait(60);
    QCOMPARE(log.calls, QStringList{"start silent"});  // no second attempt
    QVERIFY(!app->footswitch()->connected);
}

void TestRuntimeServices::auto_connect_waits_while_label_is_cleared()
{
    make_app();
    app->set_preferences({{"connect_footswitch_on_start", true}});
    app->store_footswitch(stored_device);
    app->_init_footswitch();
    app->footswitch_settings = nlohmann::ordered_json::object();  // cleared before the first tick
    app->autostart_footswitch_event()->setInterval(10);
    // About five ticks pass without an attempt, yet the timer must survive them so that it can
    // connect once a label appears.
    QTest::qWait(50);
    QVERIFY(log.calls.isEmpty());
    QVERIFY(app->autostart_footswitch_event());

    log.device_present = true;
    app->footswitch_settings = store_values::to_json(stored_device);
    QTRY_COMPARE(log.calls, QStringList{"start silent"});
    QVERIFY(app->footswitch()->connected);
    QVERIFY(!app->footswitch()->silent);  // a successful connection clears it
    QVERIFY(!app->autostart_footswitch_event());
}

void TestRuntimeServices::reconnect_variants_data()
{
    QTest::addColumn<bool>("connected_before");
    QTest::addColumn<bool>("connect_now");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("connected_after");
    QTest::newRow("indicator tap, device absent: error shown")
        << false << true << QStringList{"start", "error shown"} << false;
    QTest::newRow("device screen while connected: closed, not reopened")
        << true << false << QStringList{"disconnect"} << false;
    QTest::newRow("device screen while unconnected: fresh back-end only") << false << false << QStringList{} << false;
}

void TestRuntimeServices::reconnect_variants()
{
    QFETCH(bool, connected_before);
    QFETCH(bool, connect_now);
    QFETCH(QStringList, calls);
    QFETCH(bool, connected_after);
    make_app();
    app->store_footswitch(stored_device);
    app->_init_footswitch();
    FootswitchBackend *old = app->footswitch();
    // Set by hand, so the row begins connected without a start() entry in the log.
    old->connected = connected_before;
    app->_reconnect_footswitch(false, connect_now);
    QCOMPARE(log.calls, calls);
    // The back-end is replaced in every row, even when it is not asked to connect.
    QCOMPARE(log.made, 2);
    QVERIFY(app->footswitch() != old);
    QCOMPARE(app->footswitch()->connected, connected_after);
    QVERIFY(!app->footswitch()->silent);

    app->footswitch_settings = nlohmann::ordered_json::object();
    app->_reconnect_footswitch(false, true);  // no stored device: nothing at all
    QCOMPARE(log.made, 2);
    QCOMPARE(log.calls, calls);
}

void TestRuntimeServices::disconnect_reloads_settings_and_keeps_backend()
{
    make_app();
    app->store_footswitch(stored_device);
    app->_init_footswitch();
    FootswitchBackend *backend = app->footswitch();
    backend->connected = true;
    // Changed in memory only. The disconnect has to bring back the stored values and drop this
    // one.
    app->footswitch_settings["label"] = "changed in memory";
    app->_disconnect_footswitch();
    QCOMPARE(store_values::to_variant_map(app->footswitch_settings), stored_device);
    // Unlike a reconnect, a disconnect keeps the same object and merely closes its connection.
    QCOMPARE(app->footswitch(), backend);
    QCOMPARE(log.calls, QStringList{"disconnect"});
    QVERIFY(!backend->connected);
}

void TestRuntimeServices::relabel_skips_widgets_already_gone()
{
    // Captioned widgets register themselves and are never taken off the list, but a secondary
    // screen's widgets are deleted with the screen after every visit.
    make_app();
    RelabelCounter stays;
    auto *gone = new RelabelCounter;
    app->labels.append(gone);
    app->labels.append(&stays);
    // The deleted widget stands before the living one in the list, so relabelling must pass over
    // it and go on. The entry therefore has to notice the deletion by itself.
    delete gone;
    app->_init_translations("DE");
    QCOMPARE(stays.resets, 1);
    app->_init_translations("EN");
    QCOMPARE(stays.resets, 2);
}

void TestRuntimeServices::close_request_stops_then_destroys_engine()
{
    make_app();
    QVERIFY(!app->on_request_close());  // no engine yet: the close simply goes on
    QStringList engine_log;
    auto engine = std::make_shared<FakeEngine>(&engine_log);
    app->clicker_host().use_engine(engine);
    // A false result lets the window close; it is the same with and without an engine.
    QVERIFY(!app->on_request_close());
    // Stopping comes before destroying, so nothing is still playing when the engine is taken down.
    QCOMPARE(engine_log, QStringList({"stop", "destroy"}));
    // The app keeps its pointer, so later code finds an engine object that has been shut down and
    // not a null one.
    QCOMPARE(app->AudioClickerClass, engine);
}

void TestRuntimeServices::init_clickers_replaces_engine_held_by_tab()
{
    make_app();
    // The legacy engine can be built here without the native library.
    app->set_preferences({{"legacy_clicker_engine", true}});
    QStringList engine_log;
    auto old_engine = std::make_shared<FakeEngine>(&engine_log);
    app->clicker_host().use_engine(old_engine);
    MetronomeTabbedPanelItem tab;
    ConcertTabbedPanelItem concert;  // never shown: it gets each engine all the same
    QCOMPARE(concert.engine(), old_engine);
    tab.init();
    QCOMPARE(tab.engine(), old_engine);
    QVERIFY(app->visual_clicker);
    tab.play_pause();
    QCOMPARE(engine_log, QStringList{"start"});
    // Made and destroyed at once, so the rebuild below meets a tab that no longer exists.
    std::make_unique<MetronomeTabbedPanelItem>().reset();  // a tab that has gone is passed over

    app->_init_clickers();
    QCOMPARE(engine_log, QStringList({"start", "stop", "destroy"}));  // released before the new one
    QVERIFY(app->AudioClickerClass && app->AudioClickerClass != old_engine);
    // The visual clicker goes together with the engine it was made for, and the next init() of the
    // tab makes another.
    QVERIFY(!app->visual_clicker);
    const std::weak_ptr<FakeEngine> released = old_engine;
    // Gives up the test's own share. If the weak pointer has then expired, neither the app nor a
    // tab still holds the old engine.
    old_engine.reset();
    QVERIFY2(released.expired(), "the tab does not keep a released engine alive");
    QCOMPARE(tab.engine(), app->AudioClickerClass);  // handed over at once, before any init
    QCOMPARE(concert.engine(), app->AudioClickerClass);
    // A tab made now starts with it.
    QCOMPARE(MetronomeTabbedPanelItem().engine(), app->AudioClickerClass);
    tab.play_pause(true);  // the tab stays usable before its next init

    tab.init();  // the next switch to the tab makes a new router
    QCOMPARE(tab.engine(), app->AudioClickerClass);
    QVERIFY(app->visual_clicker);
}

void TestRuntimeServices::failed_engine_rebuild_is_shown_and_leaves_an_engine()
{
    make_app("linux");  // the native engine's library is not beside the test program
    app->set_preferences({{"legacy_clicker_engine", false}});
    QStringList engine_log;
    // With an engine already present this is a rebuild, whose failure the user is told about. The
    // test after this one covers the first build, which stays quiet.
    app->clicker_host().use_engine(std::make_shared<FakeEngine>(&engine_log));
    app->_init_clickers();
    QVERIFY(app->AudioClickerClass);
    // The capture can start after the rebuild, because the report waits in the event queue until
    // events are processed.
    StdoutCapture out;
    QTest::qWait(0);  // the report is queued; without a window it is written out
    QCoreApplication::processEvents();
    QVERIFY2(out.finish().contains("Errors: native click engine unavailable"), "the failure reaches show_error");
    app->AudioClickerClass->stop();  // a working object, never a crash
}

void TestRuntimeServices::missing_engine_found_after_first_frame_gives_way_to_fallback()
{
    make_app("linux");  // the native engine's library is not beside the test program
    app->set_preferences({{"legacy_clicker_engine", false}});
    MetronomeTabbedPanelItem tab;
    StdoutCapture out;
    app->_init_clickers();  // start-up's build: the library is left for the first frame
    // The native engine is in place by name although its library is absent, since nothing has
    // tried to load it yet.
    QCOMPARE(app->AudioClickerClass->name(), QStringLiteral("PortAudio Zeltoclicker"));
    QCOMPARE(tab.engine(), app->AudioClickerClass);

    app->clicker_host().open_output();  // what the first frame does
    // Lets queued work run before the capture ends, so an error report waiting in the queue would
    // show up in the text checked below.
    QCoreApplication::processEvents();
    const QString printed = out.finish();
    QVERIFY(std::dynamic_pointer_cast<LegacyClicker>(app->AudioClickerClass));
    QCOMPARE(tab.engine(), app->AudioClickerClass);  // the tab plays on the fallback
    QVERIFY2(printed.contains("PortAudio Zeltoclicker unavailable, using Legacy Zeltoclicker\n"), qPrintable(printed));
    QVERIFY2(!printed.contains("Errors:"), "start-up shows nothing on screen, as when found at the build");
    app->clicker_host().open_output();  // once replaced, a second call changes nothing
    QVERIFY(std::dynamic_pointer_cast<LegacyClicker>(app->AudioClickerClass));
}

void TestRuntimeServices::pause_stops_only_on_android_and_playing_tabs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("keep_clicking");
    QTest::addColumn<int>("stops");
    // The reference row: Android, a tab that can play and no wish to keep clicking. The two
    // Android rows after it change one condition each, and either change is enough to prevent the
    // stop.
    QTest::newRow("android, playing tab") << "android" << true << false << 1;
    QTest::newRow("android, keep clicking") << "android" << true << true << 0;
    QTest::newRow("android, settings tab") << "android" << false << false << 0;
    QTest::newRow("linux") << "linux" << true << false << 0;
    QTest::newRow("ios") << "ios" << true << false << 0;
}

void TestRuntimeServices::pause_stops_only_on_android_and_playing_tabs()
{
    QFETCH(QString, device);
    QFETCH(bool, playable);
    QFETCH(bool, keep_clicking);
    QFETCH(int, stops);
    make_app(device);
    app->set_preferences({{"android_keep_clicking", keep_clicking}});
    FakeTab tab(playable);
    app->set_current_tab(&tab);
    // The answer is true in every row, whether or not something was stopped.
    QVERIFY(app->on_pause());
    QCOMPARE(tab.stops, stops);
}

void TestRuntimeServices::resume_hides_system_bars_on_android_only()
{
    QStringList calls;
    android_platform::hide_system_bars = [&] { calls << "hide"; };
    // Runs the function at once and logs first, so the expected order shows that the bars are
    // hidden from within the UI-thread call.
    android_platform::run_on_ui_thread = [&](std::function<void()> fn) {
        calls << "on android ui thread";
        fn();
    };
    // Both hooks are already installed, so an empty list means they were not called, and not that
    // they were missing.
    make_app("linux");
    app->on_resume();
    QVERIFY(calls.isEmpty());
    make_app("android");
    app->on_resume();
    QCOMPARE(calls, QStringList({"on android ui thread", "hide"}));
}

void TestRuntimeServices::network_test_asks_only_android_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QVariant>("android_answer");  // invalid: the platform is not asked
    QTest::addColumn<bool>("expected");
    QTest::newRow("ios") << "ios" << QVariant() << true;
    QTest::newRow("raspberry") << "raspberry" << QVariant() << true;
    QTest::newRow("linux") << "linux" << QVariant() << true;
    QTest::newRow("android connected") << "android" << QVariant(true) << true;
    QTest::newRow("android without connection") << "android" << QVariant(false) << false;
}

void TestRuntimeServices::network_test_asks_only_android()
{
    QFETCH(QString, device);
    QFETCH(QVariant, android_answer);
    QFETCH(bool, expected);
    int asked = 0;
    android_platform::active_network_connected = [&] {
        // Counting the question matters as much as the answer: on other devices the result must be
        // true without the hook being called.
        ++asked;
        return android_answer.toBool();
    };
    QCOMPARE(is_network_enabled(device), expected);
    // An invalid QVariant in the row stands for zero questions. For Android one is expected,
    // whichever way it is answered.
    QCOMPARE(asked, android_answer.isValid() ? 1 : 0);
}

void TestRuntimeServices::login_guard_data()
{
    QTest::addColumn<QVariantMap>("user");
    QTest::addColumn<bool>("runs");
    QTest::newRow("both set") << QVariantMap{{"token", "t-1"}, {"username", "ann"}} << true;
    QTest::newRow("username empty") << QVariantMap{{"token", "t-1"}, {"username", ""}} << false;
    QTest::newRow("token missing") << QVariantMap{{"username", "ann"}} << false;
    // Null values, as a user row without a login holds them, must be refused just like a missing
    // key or an empty text.
    QTest::newRow("logged out") << QVariantMap{{"token", QVariant()}, {"username", QVariant()}} << false;
}

void TestRuntimeServices::login_guard()
{
    QFETCH(QVariantMap, user);
    QFETCH(bool, runs);
    make_app();
    int boxes = 0;
    set_not_logged_in_box_opener([&] { ++boxes; });
    QStringList seen;
    // The wrapper takes the same arguments as the function and returns an optional. With 21 and
    // "x" the function notes "21x" and gives 42; when nobody is logged in it is not run and the
    // optional is empty.
    auto guarded = require_logged_user([&](int a, const QString &b) {
        seen << QString::number(a) + b;
        return a * 2;
    });
    // Assigned after the guard was made, so the guard cannot have settled the matter when it was
    // created.
    app->user_data = user;
    const std::optional<int> result = guarded(21, QStringLiteral("x"));
    QCOMPARE(result.has_value(), runs);
    if (runs) {
        QCOMPARE(*result, 42);
        QCOMPARE(seen, QStringList{"21x"});
    }
    // The box opens once for a refused call and not at all for an allowed one.
    QCOMPARE(boxes, runs ? 0 : 1);

    // The test is made at each call: a logout counts at once.
    app->user_data.clear();
    QVERIFY(!guarded(1, QStringLiteral("y")).has_value());
}

// The fakes above also use Q_OBJECT in this .cpp file, so the moc output included next serves them
// as well as the test class.
QTEST_MAIN(TestRuntimeServices)
#include "tst_runtime_services.moc"
