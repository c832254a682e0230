#include "appcode/playing/beat_pump.h"
#include "appcode/utils/clickers/base.h"
#include "appcode/widgets/flashing_dots.h"
#include "clicker_test_support.h"
#include "support/jack_server.h"

#include <QQmlContext>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

// Records each beat and what the row of dots shows right after the router handled it.
class RowRouter : public VisualClicker
{
public:
    RowRouter(PlayingState *state, QQuickItem *row) : VisualClicker(state, Mode::metronome), row_(row) {}
    void update(int count, int strength) override
    {
        VisualClicker::update(count, strength);
        beats.push_back({count, strength});
        QList<int> lit;
        int n = 0;
        for (QQuickItem *child : row_->childItems())
            if (auto *dot = qobject_cast<FlashingPointLabelBase *>(child)) {
                ++n;
                if (dot->lighted_up())
                    lit << n;
            }
        lit_after.push_back(lit);
    }
    std::vector<Beat> beats;
    std::vector<QList<int>> lit_after;

private:
    QQuickItem *row_;
};

// Stops and destroys an engine when the test leaves its scope, failing or not.
struct StopOnExit
{
    std::shared_ptr<ClickEngine> engine;
    ~StopOnExit()
    {
        engine->stop();
        engine->destroy();
    }
};

class TestClickerPa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void beats_light_the_row_and_retune_changes_rate_data();
    void beats_light_the_row_and_retune_changes_rate();
    void frames_are_drawn_only_when_the_dots_change();

private:
    // A row of four dots following `state`, shown in the scene's window; the row, or null.
    QQuickItem *show_row(QmlScene &scene, PlayingState &state);
    std::shared_ptr<ZeltoClicker> make_engine(const QString &build_top, bool open_output_later = false);

    QTemporaryDir dir;
    JackServer jack;
    QByteArray server;
};

void TestClickerPa::initTestCase()
{
    QVERIFY(dir.isValid());
    // ALSA offers no device, so PortAudio's default output is the JACK server started here.
    QVERIFY(JackServer::hide_alsa(dir.path()));
    server = JackServer::name_for("zeltamar_clickers");
    JackServer::make_default(server);
    for (const auto &[strength, file] : {std::pair{1, "click_normal"}, {2, "click_accent"}, {3, "click_strong"}})
        QVERIFY(write_float_wave(dir.filePath(QStringLiteral("res/snd/test/%1.wav").arg(file)), 0.1f * strength));
}

void TestClickerPa::cleanupTestCase()
{
    jack.stop();
}

QQuickItem *TestClickerPa::show_row(QmlScene &scene, PlayingState &state)
{
    scene.engine.rootContext()->setContextProperty("playing_state", &state);
    if (!scene.load("import QtQuick\nimport Zeltamar\n"
                    "Item { Row { objectName: 'layout_metronome_flashing_points'\n"
                    "  Repeater { model: playing_state.clicks_params\n"
                    "    FlashingPointLabel { playing: playing_state; index: model.index; strength: modelData } } } }")
        || !QTest::qWaitForWindowExposed(&scene.window))
        return nullptr;
    return scene.root->findChild<QQuickItem *>("layout_metronome_flashing_points");
}

std::shared_ptr<ZeltoClicker> TestClickerPa::make_engine(const QString &build_top, bool open_output_later)
{
    ClickEngineSetup setup;
    setup.device = QStringLiteral("linux");
    setup.sample_name = QStringLiteral("test");
    setup.module_folder = build_top;
    setup.open_output_later = open_output_later;
    return ZeltoClicker::create(ClickEngineKind::PortAudio, setup);
}

void TestClickerPa::beats_light_the_row_and_retune_changes_rate_data()
{
    QTest::addColumn<bool>("open_output_later");
    QTest::newRow("output opened at creation") << false;
    QTest::newRow("output opened by the first start") << true;  // as the program starts up
}

void TestClickerPa::beats_light_the_row_and_retune_changes_rate()
{
    QFETCH(bool, open_output_later);
    if (!jack.running() && !jack.start(server))
        QSKIP("jackd could not be started here");
    TestApp app;
    const QString build_top = QDir::currentPath();  // the library sits at the build tree's top
    QDir::setCurrent(dir.path());
    const auto back_home = qScopeGuard([&] { QDir::setCurrent(build_top); });

    PlayingState state;
    QmlScene scene;
    QQuickItem *row = show_row(scene, state);
    QVERIFY(row);
    auto router = std::make_shared<RowRouter>(&state, row);
    app.visual_clicker = router;
    BeatPump::instance().set_router(router);

    std::shared_ptr<ZeltoClicker> engine = make_engine(build_top, open_output_later);
    // Left for later, the library itself is loaded with the output.
    QCOMPARE(engine->has_backend(), !open_output_later);
    QCOMPARE(engine->name(), QStringLiteral("PortAudio Zeltoclicker"));
    const StopOnExit stop_on_exit{engine};
    JackProbe probe;
    QVERIFY(probe.open(server));
    // Opened at creation, the output comes up on the server before any start, in its own time;
    // left for later, the engine holds none until it starts.
    if (open_output_later)
        QCOMPARE(probe.listen_to_others(), 0);
    else
        QVERIFY(QTest::qWaitFor([&] { return probe.listen_to_others() > 0; }, 30000));
    engine->start(120, {2, 1, 1, 1}, 4);

    QVERIFY(QTest::qWaitFor([&] { return probe.listen_to_others() > 0; }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 5, 30000);
    const std::vector<Beat> first(router->beats.begin(), router->beats.begin() + 5);
    QCOMPARE(first, (std::vector<Beat>{{1, 2}, {2, 1}, {3, 1}, {4, 1}, {1, 2}}));
    for (size_t i = 0; i < 5; ++i)
        QCOMPARE(router->lit_after[i], QList<int>{first[i].count});
    // The rate is judged in the frames JACK carried: 0.5 s is 24,000 frames at 48 kHz.
    QTRY_VERIFY_WITH_TIMEOUT(probe.onsets().size() >= 3, 30000);
    for (const std::int64_t gap : onset_gaps(probe.onsets()))
        QCOMPARE(gap, std::int64_t(24000));

    engine->set_bpm(480);  // 6,000 frames; the period under way is cut short at once
    const std::size_t at_retune = probe.onsets().size();
    QTRY_VERIFY_WITH_TIMEOUT(probe.onsets().size() >= at_retune + 5, 30000);
    const std::vector<std::int64_t> fast = onset_gaps(probe.onsets(), at_retune + 1);
    QVERIFY(fast.size() >= 3);
    for (const std::int64_t gap : fast)
        QCOMPARE(gap, std::int64_t(6000));
    QCOMPARE(engine->beats_dropped(), size_t(0));
}

void TestClickerPa::frames_are_drawn_only_when_the_dots_change()
{
    if (!jack.running() && !jack.start(server))
        QSKIP("jackd could not be started here");
    TestApp app;
    const QString build_top = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back_home = qScopeGuard([&] { QDir::setCurrent(build_top); });
    PlayingState state;
    QmlScene scene;
    QVERIFY(show_row(scene, state));
    QSignalSpy frames(&scene.window, &QQuickWindow::frameSwapped);
    auto router = std::make_shared<VisualClicker>(&state, VisualClicker::Mode::metronome);
    app.visual_clicker = router;
    BeatPump::instance().set_router(router);
    std::shared_ptr<ZeltoClicker> engine = make_engine(build_top);
    QVERIFY(engine->has_backend());
    const StopOnExit stop_on_exit{engine};
    JackProbe probe;
    QVERIFY(probe.open(server));

    // Idle: once a picture is up nothing changes, so nothing more is drawn. The picture asked for
    // here is drawn with the first one if that is still to come, however late.
    scene.window.update();
    QVERIFY(frames.wait(30000));
    frames.clear();
    QTest::qWait(500);
    QCOMPARE(frames.count(), 0);

    // Playing 300 beats a minute, one click a beat: each beat moves the lit dot once. The beats are
    // counted in the audio JACK carried, so a late GUI on a busy machine shifts the count by a beat
    // or two at most, never by the frames a busy window would draw between beats.
    engine->start(300, {2, 1, 1, 1}, 1);
    QVERIFY(QTest::qWaitFor([&] { return probe.listen_to_others() > 0; }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(probe.onsets().size() >= 2, 30000);
    const std::size_t from = probe.onsets().size();
    frames.clear();
    constexpr int beats = 8;
    QTRY_VERIFY_WITH_TIMEOUT(probe.onsets().size() >= from + beats, 30000);  // a busy machine slows the dummy server
    const int drawn = int(frames.count());
    QVERIFY2(drawn <= 2 * beats + 2, qPrintable(QStringLiteral("%1 frames over %2 beats").arg(drawn).arg(beats)));
    QVERIFY2(drawn >= beats / 2, qPrintable(QStringLiteral("only %1 frames over %2 beats").arg(drawn).arg(beats)));

    // Stopped: what the last beats changed is drawn, then nothing is drawn again. The picture asked
    // for here comes after every change already under way, however late the machine runs them.
    engine->stop();
    scene.window.update();
    QVERIFY(frames.wait(30000));
    frames.clear();
    QTest::qWait(500);
    QCOMPARE(frames.count(), 0);
    QCOMPARE(engine->beats_dropped(), size_t(0));
}

QTEST_MAIN(TestClickerPa)
#include "tst_clicker_pa.moc"
