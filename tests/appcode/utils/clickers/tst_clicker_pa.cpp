#include "appcode/utils/clickers/beat_pump.h"
#include "appcode/utils/clickers/clicker_pa.h"
#include "appcode/widgets/flashing_dots.h"
#include "clicker_test_support.h"

#include <QProcess>
#include <QQmlContext>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

#include <csignal>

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
        times.push_back(timer.elapsed());
    }
    std::vector<Beat> beats;
    std::vector<QList<int>> lit_after;
    std::vector<qint64> times;
    QElapsedTimer timer;

private:
    QQuickItem *row_;
};

class TestClickerPa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void beats_light_the_row_and_retune_changes_rate();

private:
    bool start_jack();
    QTemporaryDir dir;
    QProcess jackd;
    QByteArray server;
};

void TestClickerPa::initTestCase()
{
    QVERIFY(dir.isValid());
    // ALSA offers no device, so PortAudio's default output is the JACK server started here.
    QFile alsa(dir.filePath("alsa.conf"));
    QVERIFY(alsa.open(QIODevice::WriteOnly));
    alsa.write("pcm.!default { type hw card 99 }\n");
    alsa.close();
    qputenv("ALSA_CONFIG_PATH", alsa.fileName().toLocal8Bit());
    server = "zeltamar_clickers_" + QByteArray::number(::getpid());
    qputenv("JACK_DEFAULT_SERVER", server);
    qputenv("JACK_NO_START_SERVER", "1");
    for (const auto &[strength, file] : {std::pair{1, "click_normal"}, {2, "click_accent"}, {3, "click_strong"}})
        QVERIFY(write_float_wave(dir.filePath(QStringLiteral("res/snd/test/%1.wav").arg(file)), 0.1f * strength));
}

void TestClickerPa::cleanupTestCase()
{
    if (jackd.state() != QProcess::NotRunning) {
        ::kill(pid_t(jackd.processId()), SIGTERM);
        if (!jackd.waitForFinished(5000))
            ::kill(pid_t(jackd.processId()), SIGKILL);
        jackd.waitForFinished(5000);
    }
}

bool TestClickerPa::start_jack()
{
    jackd.setProcessChannelMode(QProcess::MergedChannels);
    jackd.start("jackd", {"--no-realtime", "-n", QString::fromLatin1(server), "-d", "dummy", "-r", "48000", "-p", "128"});
    if (!jackd.waitForStarted(5000))
        return false;
    for (int attempt = 0; attempt < 50; ++attempt) {  // ready once a client can connect
        QProcess probe;
        probe.start("jack_lsp", {"-s", QString::fromLatin1(server)});
        if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return true;
        if (jackd.state() != QProcess::Running)
            return false;
        QThread::msleep(100);
    }
    return false;
}

void TestClickerPa::beats_light_the_row_and_retune_changes_rate()
{
    if (!start_jack())
        QSKIP("jackd could not be started here");
    TestApp app;
    app.audio_preferences[QStringLiteral("sample_name")] = QStringLiteral("test");
    const QString build_top = QDir::currentPath();  // the library sits at the build tree's top
    QDir::setCurrent(dir.path());

    PlayingState state;
    QmlScene scene;
    scene.engine.rootContext()->setContextProperty("playing_state", &state);
    QVERIFY(scene.load("import QtQuick\nimport Zeltamar\n"
                       "Item { Row { objectName: 'layout_metronome_flashing_points'\n"
                       "  Repeater { model: playing_state.clicks_params\n"
                       "    FlashingPointLabel { playing: playing_state; index: model.index; strength: modelData } } } }"));
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    BeatPump::instance().attach_window(&scene.window);
    auto *row = scene.root->findChild<QQuickItem *>("layout_metronome_flashing_points");
    QVERIFY(row);
    auto router = std::make_shared<RowRouter>(&state, row);
    router->timer.start();
    app.visual_clicker = router;
    BeatPump::instance().set_router(router);

    std::shared_ptr<ZeltoClickerPA> engine = ZeltoClickerPA::create(build_top);
    QVERIFY(engine->has_backend());
    engine->start(120, {2, 1, 1, 1}, 4);
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 5, 5000);
    const std::vector<Beat> first(router->beats.begin(), router->beats.begin() + 5);
    QCOMPARE(first, (std::vector<Beat>{{1, 2}, {2, 1}, {3, 1}, {4, 1}, {1, 2}}));
    for (size_t i = 0; i < 5; ++i)
        QCOMPARE(router->lit_after[i], QList<int>{first[i].count});
    const qint64 slow = router->times[4] - router->times[1];  // three periods of 0.5 s

    engine->set_bpm(480);
    const size_t at_retune = router->beats.size();
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= at_retune + 6, 5000);
    const qint64 fast = router->times[at_retune + 5] - router->times[at_retune + 2];  // three of 0.125 s
    engine->stop();
    engine->destroy();
    QDir::setCurrent(build_top);
    QVERIFY2(slow > 1300 && slow < 1700, qPrintable(QString::number(slow)));
    QVERIFY2(fast > 250 && fast < 500, qPrintable(QString::number(fast)));
    QCOMPARE(engine->beats_dropped(), size_t(0));
}

QTEST_MAIN(TestClickerPa)
#include "tst_clicker_pa.moc"
