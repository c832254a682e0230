// The sound preview button heard for real: the fallback engine's player sounds the set's file into
// a PulseAudio null sink of the test's own, whose monitor is recorded and searched for clicks.

#include "appcode/forms/popups/choice_popups.h"
#include "appcode/utils/clickers/sound_player.h"
#include "appcode/widgets/buttons.h"
#include "support/pulse_null_sink.h"
#include "widget_scene.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QQmlEngineExtensionPlugin>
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

// Threads of this process by the name the system shows for them.
int threads_named(const QByteArray &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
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
    void the_player_goes_with_its_popup();

private:
    QTemporaryDir dir;
    PulseNullSink pulse;
    bool have_pulse = false;
    std::unique_ptr<WidgetsApp> app;
};

void TestSoundPreview::initTestCase()
{
    QVERIFY(dir.isValid());
    app = std::make_unique<WidgetsApp>();
    if (!PulseNullSink::installed())
        return;  // the test skips
    // Qt Multimedia connects once per process: to this server, before anything plays.
    QVERIFY2(pulse.start(dir.path(), 48000, 1), pulse.server_output().constData());
    QCOMPARE(QMediaDevices::defaultAudioOutput().description(), QStringLiteral("Null Output"));
    have_pulse = true;
}

void TestSoundPreview::cleanupTestCase()
{
    pulse.stop();
    app.reset();
}

void TestSoundPreview::cleanup()
{
    pulse.stop_recorder();
    PlaySoundButton::set_preview_player(nullptr);  // the real player goes with its output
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
    QVERIFY(pulse.start_recording());
    QVERIFY(pulse.record_frames(9600));  // quiet before the first sound, so its start is found
    // Pressed and held: the sound does not wait for the release.
    QTest::mousePress(scene.window(), Qt::LeftButton, {}, scene.point(strong));
    QTest::qWait(400);
    QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, scene.point(strong));
    scene.click(missing);
    QTest::qWait(400);
    scene.click(normal);
    QTest::qWait(400);
    scene.click(strong);
    // The last sound heard however late a busy machine plays it, then its tail.
    QVERIFY(QTest::qWaitFor([&] { return onsets_in(pulse.recorded()).size() >= 3; }, 30000));
    QVERIFY(pulse.record_frames(19200));
    const std::vector<Onset> onsets = onsets_in(pulse.stop_recording());

    // Three sounds, each the file of its strength: the strong click near full scale (0.92), the
    // normal one at half (0.5); the set without the file adds none.
    QString found;
    for (const Onset &onset : onsets)
        found += QStringLiteral("%1@%2 ").arg(onset.peak).arg(onset.frame);
    QCOMPARE(onsets.size(), std::size_t(3));
    QVERIFY2(onsets[0].peak > 26000 && onsets[2].peak > 26000, qPrintable(found));
    QVERIFY2(onsets[1].peak > 13000 && onsets[1].peak < 19000, qPrintable(found));
}

void TestSoundPreview::the_player_goes_with_its_popup()
{
    if (!have_pulse)
        QSKIP("pulseaudio is not installed");
    PlaySoundButton::set_preview_player(nullptr);
    // The player's output plays on a thread of its own, by this name.
    const QByteArray output_thread("click sounds");
    const int threads_before = threads_named(output_thread);
    WidgetScene scene(R"(
        PopupSelectClickSound { objectName: "popup"; title: "Click sound" }
    )");
    QPointer<PopupSelectClickSound> popup = scene.find<PopupSelectClickSound>("popup");
    QVERIFY2(popup, qPrintable(scene.errors()));
    popup->open();
    QQuickItem *preview = nullptr;
    QTRY_VERIFY((preview = items_named(scene.window()->contentItem(), "preview_wood_3").value(0)) && preview->isVisible());
    QTRY_VERIFY(popup->opened());
    QCOMPARE(threads_named(output_thread), threads_before);  // no player before a press
    QVERIFY(pulse.start_recording());
    QVERIFY(pulse.record_frames(9600));
    scene.click(preview);
    QVERIFY(QTest::qWaitFor([&] { return onsets_in(pulse.recorded()).size() >= 1; }, 30000));
    pulse.stop_recording();
    const std::weak_ptr<ClickSoundPlayer> player = PlaySoundButton::preview_player();
    QCOMPARE(threads_named(output_thread), threads_before + 1);

    // Closed, the popup goes, and with it the player and its output.
    auto *close = items_named(scene.window()->contentItem(), "close_button").value(0);
    QVERIFY(close);
    scene.click(close);
    QTRY_VERIFY(!popup);
    QVERIFY(player.expired());
    QTRY_COMPARE(threads_named(output_thread), threads_before);
}

QTEST_MAIN(TestSoundPreview)
#include "tst_sound_preview.moc"
