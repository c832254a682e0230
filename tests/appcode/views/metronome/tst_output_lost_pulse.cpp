// The audio output lost while playing, on the fallback engine and a PulseAudio server of the test's
// own: the server is killed under a running click, the tab stops and says so once, once the server
// is back the first play is heard, and a play with no server says there is no output while the
// window keeps answering.

#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/views/metronome/metronome.h"
#include "appcode/widgets/prompt_box.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "support/held_time.h"
#include "support/main_window.h"
#include "support/playing_tab.h"
#include "support/pulse_null_sink.h"
#include "tests/appcode/queries/store_testing.h"
#include "tests/appcode/utils/clickers/clicker_test_support.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

#include <cstring>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

using namespace playing_tab;

namespace {
// Whether a 16-bit recording holds a sound: a sample beyond a tenth of full scale.
bool heard_in(const QByteArray &recording)
{
    for (qsizetype i = 0; i + 1 < recording.size(); i += 2) {
        qint16 sample;
        std::memcpy(&sample, recording.constData() + i, 2);
        if (std::abs(int(sample)) > 3277)
            return true;
    }
    return false;
}
}  // namespace

class TestOutputLostPulse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void server_killed_while_playing();

private:
    QTemporaryDir dir;
    PulseNullSink pulse;
    QString build_top;
};

void TestOutputLostPulse::initTestCase()
{
    QVERIFY(dir.isValid());
    build_top = QDir::currentPath();
    QVERIFY(write_sounds(dir.path(), build_top, 0.3f, 480));
    store_testing::start_store(dir.path());
}

void TestOutputLostPulse::cleanupTestCase()
{
    pulse.kill();
    QDir::setCurrent(build_top);
}

void TestOutputLostPulse::server_killed_while_playing()
{
    if (!PulseNullSink::installed())
        QSKIP("pulseaudio is not installed");
    // Qt Multimedia connects once per process, to this server; a failing check leaves none behind.
    QVERIFY2(pulse.start(dir.path(), 48000, 1), pulse.server_output().constData());
    const auto kill_server = qScopeGuard([this] { pulse.kill(); });
    TestApp app;
    app._init_translations(QStringLiteral("EN"));
    QDir::setCurrent(dir.path());  // the click sounds are read relative to the working folder
    // With Qt Multimedia's player.
    std::shared_ptr<LegacyClicker> engine = LegacyClicker::create(sound_setup(build_top));
    app.clicker_host().use_engine(engine);
    const auto destroy_engine = qScopeGuard([&] {
        engine->destroy();
        QDir::setCurrent(build_top);
    });

    QQmlApplicationEngine qml;
    QQuickWindow *window = load_main_window(qml);
    QVERIFY(window);
    window->resize(480, 320);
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

    // Playing, heard.
    QVERIFY(pulse.start_recording());
    tap(play);
    QVERIFY(tab->play());
    QTRY_VERIFY_WITH_TIMEOUT(heard_in(pulse.recorded()), stuck_ms);

    // The server dies under the click.
    pulse.kill();
    QElapsedTimer since_loss;
    since_loss.start();
    QTRY_COMPARE_WITH_TIMEOUT(overlays().size(), 1, stuck_ms);
    const qint64 told_after = since_loss.elapsed();
    QCOMPARE(overlays().constFirst()->message(),
             QStringLiteral(" - %1\n").arg(Trans::_("Audio output lost: the click stopped")));
    QVERIFY(!tab->play());
    QTRY_COMPARE(play->property("icon").toString(), QString(QChar(0xf04b)));
    QCOMPARE(tab->state()->current_beat(), 0);
    QTest::qWait(300);  // and told once
    QCOMPARE(overlays().size(), 1);
    qInfo("the loss was told %lld ms after the server died", told_after);

    // The server is back: a musician who restarted it presses play once and hears the click, with
    // nothing saying there is no output, though Qt Multimedia connects to it again only seconds
    // after the loss.
    dismiss();
    QVERIFY2(pulse.start(dir.path(), 48000, 1), pulse.server_output().constData());
    qInfo("the server was back %lld ms after the loss", since_loss.elapsed());
    tap(play);
    QVERIFY(tab->play());
    QVERIFY(pulse.start_recording());
    QVERIFY(QTest::qWaitFor([&] { return heard_in(pulse.recorded()) || !overlays().isEmpty(); }, stuck_ms));
    if (!overlays().isEmpty())
        qInfo("the first play after the return was told: %s", qPrintable(overlays().constFirst()->message()));
    QCOMPARE(overlays().size(), 0);
    QVERIFY(heard_in(pulse.recorded()));
    QVERIFY(tab->play());
    qInfo("the first play after the return was heard %lld ms after the loss", since_loss.elapsed());

    // The server dies again, and stays away: the window answers, the message closes, and a play
    // with no server says there is no output, without holding the window. Last, as Qt Multimedia
    // tries once to reach a server that went away, and never again when it is not back by then.
    pulse.kill();
    QTRY_COMPARE_WITH_TIMEOUT(overlays().size(), 1, stuck_ms);
    QCOMPARE(overlays().constFirst()->message(),
             QStringLiteral(" - %1\n").arg(Trans::_("Audio output lost: the click stopped")));
    QVERIFY(!tab->play());
    dismiss();
    HeldTime press;  // the GUI thread's own time: a busy machine's delays are not a hold
    press.start();
    tap(play);
    const qint64 play_held = press.held_ms();
    QTRY_COMPARE_WITH_TIMEOUT(overlays().size(), 1, stuck_ms);
    QCOMPARE(overlays().constFirst()->message(),
             QStringLiteral(" - %1\n").arg(Trans::_("No audio output: the click cannot be heard")));
    QVERIFY(!tab->play());
    qInfo("a play with the server gone held the window %lld ms", play_held);
    QVERIFY2(play_held < 2000, "a play with the server gone held the window");  // a hang guard
}

QTEST_MAIN(TestOutputLostPulse)
#include "tst_output_lost_pulse.moc"
