// The sound preview button heard for real: the fallback engine's player sounds the set's file into
// a PulseAudio null sink of the test's own, whose monitor is recorded and searched for clicks.

#include "appcode/widgets/buttons.h"
#include "support/test_server.h"
#include "widget_scene.h"

#include <QMediaDevices>
#include <QAudioDevice>
#include <QQmlEngineExtensionPlugin>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

struct Onset
{
    qsizetype frame;
    int peak;
};

// Clicks in a 16-bit mono recording: a sample beyond a tenth of full scale after at least 50 ms
// (2400 frames) of quiet begins one.
std::vector<Onset> onsets_in(const QByteArray &recording)
{
    std::vector<Onset> onsets;
    qsizetype quiet = 0;
    for (qsizetype i = 0; i < recording.size() / 2; ++i) {
        qint16 sample;
        std::memcpy(&sample, recording.constData() + 2 * i, 2);
        const int level = std::abs(int(sample));
        if (level > 3277) {
            if (quiet >= 2400)
                onsets.push_back({i, level});
            else if (!onsets.empty())
                onsets.back().peak = std::max(onsets.back().peak, level);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

}  // namespace

class TestSoundPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void each_press_sounds_the_file_once();

private:
    bool start_recording();
    QByteArray stop_recording();

    QTemporaryDir dir;
    QProcessEnvironment pulse_env;
    TestServer pulseaudio;
    TestServer parec;
    bool have_pulse = false;
    std::unique_ptr<WidgetsApp> app;
};

void TestSoundPreview::initTestCase()
{
    QVERIFY(dir.isValid());
    app = std::make_unique<WidgetsApp>();
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        return;  // the test skips
    const QString runtime = dir.filePath("pulse-runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    pulse_env = QProcessEnvironment::systemEnvironment();
    pulse_env.insert("XDG_RUNTIME_DIR", runtime);
    pulse_env.insert("HOME", dir.filePath("pulse-home"));
    pulse_env.insert("XDG_CONFIG_HOME", dir.filePath("pulse-home/.config"));
    QVERIFY(pulseaudio.start("pulseaudio",
                             {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--load=module-null-sink sink_name=S format=s16le rate=48000 channels=1",
                              "--load=module-native-protocol-unix"},
                             pulse_env));
    const QByteArray server = "unix:" + QFile::encodeName(runtime) + "/pulse/native";
    pulse_env.insert("PULSE_SERVER", QString::fromLocal8Bit(server));
    // Qt Multimedia connects once per process: to this server, before anything plays.
    qputenv("PULSE_SERVER", server);
    const bool ready = QTest::qWaitFor([&] {
        QProcess info;
        info.setProcessEnvironment(pulse_env);
        info.start("pactl", {"info"});
        return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }, 10000);
    QVERIFY2(ready, pulseaudio.output().constData());
    QCOMPARE(QMediaDevices::defaultAudioOutput().description(), QStringLiteral("Null Output"));
    have_pulse = true;
}

void TestSoundPreview::cleanupTestCase()
{
    parec.stop();
    pulseaudio.stop();
    app.reset();
}

void TestSoundPreview::cleanup()
{
    parec.stop();
    PlaySoundButton::set_preview_player(nullptr);  // the real player goes with its output
}

bool TestSoundPreview::start_recording()
{
    if (!parec.start("parec", {"-d", "S.monitor", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=10"},
                     pulse_env, QProcess::ForwardedErrorChannel))
        return false;
    QByteArray first;
    return QTest::qWaitFor([&] { return !(first += parec.output()).isEmpty(); }, 5000);
}

QByteArray TestSoundPreview::stop_recording()
{
    QTest::qWait(50);
    QByteArray recording = parec.output();
    parec.stop();
    return recording + parec.output();
}

void TestSoundPreview::each_press_sounds_the_file_once()
{
    if (!have_pulse)
        QSKIP("pulseaudio is not installed");
    PlaySoundButton::set_preview_player(nullptr);  // the fallback engine's own kind of player
    WidgetScene scene(R"(
        PlaySoundButton { objectName: "strong"; strength: 3; sound: "wood" }
        PlaySoundButton { objectName: "normal"; x: 60; strength: 1; sound: "wood" }
        PlaySoundButton { objectName: "missing"; x: 120; strength: 1; sound: "no such set" }
    )");
    auto *strong = scene.find<PlaySoundButton>("strong");
    auto *normal = scene.find<PlaySoundButton>("normal");
    auto *missing = scene.find<PlaySoundButton>("missing");
    QVERIFY2(strong && normal && missing, qPrintable(scene.errors()));
    QVERIFY(start_recording());
    QTest::qWait(200);  // quiet before the first sound, so its start is found
    // Pressed and held: the sound does not wait for the release.
    QTest::mousePress(scene.window(), Qt::LeftButton, {}, scene.point(strong));
    QTest::qWait(400);
    QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, scene.point(strong));
    scene.click(missing);
    QTest::qWait(400);
    scene.click(normal);
    QTest::qWait(400);
    scene.click(strong);
    QTest::qWait(400);
    const std::vector<Onset> onsets = onsets_in(stop_recording());

    // Three sounds, each the file of its strength: the strong click near full scale (0.92), the
    // normal one at half (0.5); the set without the file adds none.
    QString found;
    for (const Onset &onset : onsets)
        found += QStringLiteral("%1@%2 ").arg(onset.peak).arg(onset.frame);
    QCOMPARE(onsets.size(), std::size_t(3));
    QVERIFY2(onsets[0].peak > 26000 && onsets[2].peak > 26000, qPrintable(found));
    QVERIFY2(onsets[1].peak > 13000 && onsets[1].peak < 19000, qPrintable(found));
}

QTEST_MAIN(TestSoundPreview)
#include "tst_sound_preview.moc"
