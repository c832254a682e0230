// The audio output lost while playing, on the real native engine and a JACK server of the test's
// own: the server is killed under a running click, the tab stops and says so once, the window
// keeps answering, a play with no server says there is no output, and once the server is back a
// play opens the output again and beat 1 sounds first, with its accent; loss after loss, in one
// process.

#include "appcode/utils/clickers/base.h"
#include "appcode/views/metronome/metronome.h"
#include "evening/x_display.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "support/held_time.h"
#include "support/jack_server.h"
#include "support/main_window.h"
#include "support/playing_tab.h"
#include "tests/appcode/queries/store_testing.h"
#include "tests/appcode/utils/clickers/clicker_test_support.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
// Levels of the test's click sounds: each strength its own constant, so an onset tells its accent.
constexpr float normal_level = 0.1f;
constexpr float accent_level = 0.2f;
using playing_tab::stuck_ms;
// One beat at the test's 240 BPM, in the server's 48 kHz frames.
constexpr std::int64_t beat_frames = 48000 * 60 / 240;
}  // namespace

// The server under the program when it is asked to end.
enum class Server { running, killed, lost_told };
Q_DECLARE_METATYPE(Server)

class TestOutputLost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void server_killed_while_playing_data();
    void server_killed_while_playing();
    // Escape on its window or SIGTERM ends the program in every state of its output.
    void program_ends_within_two_seconds_data();
    void program_ends_within_two_seconds();

private:
    QTemporaryDir dir;
    JackServer jack;
    QString build_top;
};

void TestOutputLost::initTestCase()
{
    QVERIFY(dir.isValid());
    build_top = QDir::currentPath();  // the engine library sits at the build tree's top
    // ALSA offers no device, so PortAudio's default output is the JACK server started here.
    QVERIFY(JackServer::hide_alsa(dir.path()));
    QVERIFY(playing_tab::write_sounds(dir.path(), build_top, normal_level));
    store_testing::start_store(dir.path());
}

void TestOutputLost::cleanupTestCase()
{
    jack.kill();
    QDir::setCurrent(build_top);
}

void TestOutputLost::server_killed_while_playing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("starts");  // how the translated message begins
    QTest::addColumn<int>("returns");     // how often the server comes back in one run
    // More than the namespaces of libraries a process may have: a copy of the audio library
    // left with each dead server must not use them up.
    QTest::newRow("English, server back sixteen times") << "EN"
                                                        << "Audio output lost" << 16;
    QTest::newRow("Polish") << "PL"
                            << "Utracono wyjście dźwięku" << 0;
    QTest::newRow("German") << "DE"
                            << "Audioausgabe verloren" << 0;
}

void TestOutputLost::server_killed_while_playing()
{
    QFETCH(QString, language);
    QFETCH(QString, starts);
    QFETCH(int, returns);
    // Each row in a process of its own: each language's message is shown through the whole path,
    // from a process that has not lost an output before, and a row that fails midway leaves its
    // dead server's client in its own process, not in the one that runs the next rows.
    static const char row_marker[] = "ZELTAMAR_OUTPUT_LOST_ROW";
    if (!qEnvironmentVariableIsSet(row_marker)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(row_marker), QStringLiteral("1"));
        QProcess row;
        row.setProcessEnvironment(environment);
        row.setProcessChannelMode(QProcess::ForwardedChannels);
        row.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        row.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("server_killed_while_playing:") + QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(row.waitForStarted());
        const auto end_row = qScopeGuard([&] {
            if (row.state() != QProcess::NotRunning) {
                row.kill();
                row.waitForFinished(5000);
            }
        });
        QVERIFY(row.waitForFinished(400000));
        QCOMPARE(row.exitStatus(), QProcess::NormalExit);
        QCOMPARE(row.exitCode(), 0);
        return;
    }
    const QByteArray server = JackServer::name_for("zeltamar_output_lost");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    // A failing check leaves no server behind.
    const auto kill_server = qScopeGuard([this] { jack.kill(); });
    TestApp app;
    app._init_translations(language);
    QDir::setCurrent(dir.path());  // the click sounds are read relative to the working folder
    std::shared_ptr<ZeltoClicker> engine = ZeltoClicker::create(ClickEngineKind::PortAudio,
                                                                playing_tab::sound_setup(build_top));
    QVERIFY(engine->has_backend());
    app.clicker_host().use_engine(engine);
    const auto destroy_engine = qScopeGuard([&] {
        engine->destroy();
        QDir::setCurrent(build_top);
    });

    QQmlApplicationEngine qml;
    QQuickWindow *window = load_main_window(qml);
    QVERIFY(window);
    window->resize(480, 320);  // the unit's small screen
    auto *tab = window->findChild<MetronomeTabbedPanelItem *>("tab_metronome");
    auto *play = window->findChild<QQuickItem *>("button_metronome_play_pause");
    auto *main_root = window->findChild<QQuickItem *>("main_root");
    QVERIFY(tab && play && main_root);
    QTRY_COMPARE(main_root->size(), QSizeF(480, 320));
    QVERIFY(tab->state()->set_clicks_params({2, 1, 1, 1}));
    tab->state()->set_current_tempo(240);
    const auto overlays = [&] { return playing_tab::overlays(main_root); };
    const auto tap = [&](QQuickItem *item) { playing_tab::tap(window, item); };
    const auto dismiss = [&] { playing_tab::dismiss(window, main_root); };
    const QString play_glyph(QChar(0xf04b));
    std::vector<int> beats;
    connect(tab->state(), &PlayingState::current_beat_changed, this, [&] {
        if (tab->state()->current_beat() != 0)
            beats.push_back(tab->state()->current_beat());
    });

    // Playing, heard.
    tap(play);
    QVERIFY(tab->play());
    QTRY_VERIFY_WITH_TIMEOUT(beats.size() >= 2, stuck_ms);

    for (int loss = 0; loss < std::max(returns, 1); ++loss) {
        // The server dies under the click.
        jack.kill();
        QElapsedTimer since_loss;
        since_loss.start();
        QTRY_COMPARE_WITH_TIMEOUT(overlays().size(), 1, stuck_ms);
        const qint64 told_after = since_loss.elapsed();
        const QString lost = Trans::_("Audio output lost: the click stopped");
        QVERIFY2(lost.startsWith(starts), qPrintable(lost));  // translated
        QCOMPARE(overlays().constFirst()->message(), QStringLiteral(" - %1\n").arg(lost));
        QVERIFY(!tab->play());
        QTRY_COMPARE(play->property("icon").toString(), play_glyph);
        QCOMPARE(tab->state()->current_beat(), 0);
        // Short enough to show whole on the small screen: no scroll bar sends the eye after more.
        auto *message_view = overlays().constFirst()->findChild<QQuickItem *>("errors_message_view");
        QVERIFY(message_view);
        QTRY_VERIFY(message_view->height() > 0);
        QVERIFY2(message_view->property("contentHeight").toReal() <= message_view->height(),
                 qPrintable(QStringLiteral("%1 of text in %2")
                                .arg(message_view->property("contentHeight").toReal())
                                .arg(message_view->height())));
        if (const QString shots = qEnvironmentVariable("ZELTAMAR_SHOTS"); !shots.isEmpty() && loss == 0) {
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(window->grabWindow().save(QDir(shots).filePath(QStringLiteral("output_lost_%1.png").arg(language))));
        }
        QTest::qWait(300);  // and told once
        QCOMPARE(overlays().size(), 1);
        qInfo("loss %d was told %lld ms after the server died", loss + 1, told_after);

        // The window answers: the message closes, and a play with no server says there is no
        // output, without holding the window.
        dismiss();
        if (QTest::currentTestFailed())
            return;
        HeldTime press;  // the GUI thread's own time: a busy machine's delays are not a hold
        press.start();
        tap(play);
        const qint64 play_held = press.held_ms();
        QTRY_COMPARE_WITH_TIMEOUT(overlays().size(), 1, stuck_ms);
        QCOMPARE(overlays().constFirst()->message(),
                 QStringLiteral(" - %1\n").arg(Trans::_("No audio output: the click cannot be heard")));
        QVERIFY(!tab->play());
        qInfo("a play with the server gone held the window %lld ms", play_held);
        QVERIFY2(play_held < 2000, "a play with the server gone held the window");  // a hang guard; half a second by design
        dismiss();
        if (QTest::currentTestFailed() || returns == 0)
            return;

        // The server is back: the next play opens the output again and the click sounds.
        QVERIFY(jack.start(server));
        JackProbe probe;
        QVERIFY(probe.open(server));
        beats.clear();
        tap(play);
        QVERIFY(tab->play());
        QCOMPARE(overlays().size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!beats.empty(), stuck_ms);
        QCOMPARE(beats.front(), 1);
        // Heard through the routing the user makes; the stream keeps it from play to play.
        QTRY_VERIFY_WITH_TIMEOUT(probe.listen_to_others() > 0, stuck_ms);
        QTRY_VERIFY_WITH_TIMEOUT(probe.heard() > 0, stuck_ms);
        tap(play);
        QVERIFY(!tab->play());
        // The stop reaches the render thread a cycle or two after the tap, and a click may begin in
        // between: let a beat's frames pass before counting what was heard.
        const std::int64_t paused_at = probe.frames() + beat_frames;
        QTRY_VERIFY_WITH_TIMEOUT(probe.frames() >= paused_at, stuck_ms);
        const std::size_t heard_before = probe.heard();
        tap(play);
        QVERIFY(tab->play());
        QTRY_VERIFY_WITH_TIMEOUT(probe.heard() >= heard_before + 2, stuck_ms);
        const std::vector<std::int64_t> onsets = probe.onsets();
        const std::vector<float> levels = probe.onset_levels();
        QVERIFY(onsets[heard_before] >= paused_at);
        QCOMPARE(levels[heard_before], accent_level);      // beat 1 first, with its accent
        QCOMPARE(levels[heard_before + 1], normal_level);  // then beat 2
        qInfo("return %d heard, beat 1 first with its accent", loss + 1);
        // Still playing: the next loss comes under a running click.
        probe.close();
    }
    tap(play);
    QVERIFY(!tab->play());
}

void TestOutputLost::program_ends_within_two_seconds_data()
{
    QTest::addColumn<bool>("escape");  // the key on the window, or SIGTERM
    QTest::addColumn<bool>("playing");
    QTest::addColumn<Server>("server_state");
    for (const bool escape : {false, true}) {
        const char *way = escape ? "Escape" : "SIGTERM";
        QTest::addRow("%s, idle, server gone", way) << escape << false << Server::lost_told;
        QTest::addRow("%s, playing", way) << escape << true << Server::running;
        QTest::addRow("%s, playing, server just killed", way) << escape << true << Server::killed;
        QTest::addRow("%s, playing, server loss told", way) << escape << true << Server::lost_told;
    }
}

void TestOutputLost::program_ends_within_two_seconds()
{
    QFETCH(bool, escape);
    QFETCH(bool, playing);
    QFETCH(Server, server_state);
    const QByteArray server = JackServer::name_for("zeltamar_output_lost");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    const auto kill_server = qScopeGuard([this] { jack.kill(); });
    XDisplay display;
    if (!display.start(QSize(1024, 768)))
        QSKIP("Xvfb could not be started here");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();  // the ALSA and JACK choice
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("ZELTODEBUG"), QStringLiteral("1"));  // tells when play changes
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(build_top);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    program.start(build_top + QStringLiteral("/zeltamar"), {});
    QVERIFY(program.waitForStarted());
    const auto end_program = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
    QByteArray said;
    const auto printed = [&](const QByteArray &line) {
        said += program.readAll();
        return said.contains(line);
    };

    QRect window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = display.window_of(program.processId())).isEmpty(), stuck_ms);
    // Its output is up on the server: a client of ours hears it.
    JackProbe probe;
    QVERIFY(probe.open(server));
    QTRY_VERIFY_WITH_TIMEOUT(probe.listen_to_others() > 0, stuck_ms);
    if (playing) {
        // The play button is where the same window, laid out here at the program's size, has it.
        TestApp twin;
        twin._init_translations(QStringLiteral("EN"));
        QQmlApplicationEngine qml;
        QQuickWindow *twin_window = load_main_window(qml);
        QVERIFY(twin_window);
        twin_window->resize(window.size());
        auto *play = twin_window->findChild<QQuickItem *>("button_metronome_play_pause");
        QVERIFY(play);
        QTRY_COMPARE(twin_window->contentItem()->size(), QSizeF(window.size()));
        const QPoint play_at = playing_tab::centre_of(play);
        QTRY_VERIFY_WITH_TIMEOUT(display.ping(program.processId(), stuck_ms) >= 0, stuck_ms);  // its events flow
        display.click(window.topLeft() + play_at);
        QTRY_VERIFY_WITH_TIMEOUT(printed("play: True"), stuck_ms);
        QTRY_VERIFY_WITH_TIMEOUT(probe.heard() >= 2, stuck_ms);  // the click is heard
    }
    probe.close();  // a client of ours is no part of the program's state
    if (server_state != Server::running) {
        jack.kill();
        if (server_state == Server::lost_told && playing)
            QTRY_VERIFY_WITH_TIMEOUT(printed("play: False"), stuck_ms);  // the tab stopped on the loss
        else if (server_state == Server::lost_told)
            QTest::qWait(500);  // what a musician takes to notice; nothing to wait for in the program
    }

    // Its main thread's own time from the key or signal to its end: the time it stood ready to
    // run while a busy machine gave the processors to others is no part of how long it took.
    HeldTime clock(QString::number(program.processId()));
    clock.start();
    if (escape)
        display.key("Escape", window.center());
    else
        ::kill(pid_t(program.processId()), SIGTERM);
    QElapsedTimer fallback;
    fallback.start();
    while (program.state() != QProcess::NotRunning && fallback.elapsed() < stuck_ms) {
        clock.sample();  // the last reading before it is gone
        program.waitForFinished(5);
    }
    const bool ended = program.state() == QProcess::NotRunning;
    const qint64 took = clock.held_ms();
    qInfo("%s ended the program %lld ms after it was given (%lld ms on the wall clock)%s", escape ? "Escape" : "SIGTERM",
          took, fallback.elapsed(),
          playing && server_state != Server::running && !printed("play: False") ? ", before the loss was noticed" : "");
    said += program.readAll();
    QVERIFY2(ended, said.right(2000).constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(took < 2000, "the program held itself longer than 2 s before it ended");
}

QTEST_MAIN(TestOutputLost)
#include "tst_output_lost.moc"
