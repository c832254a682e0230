// The fallback engine's sound player: the conversions to what a device takes, and the real thing,
// Qt Multimedia playing into a PulseAudio null sink of the test's own, whose monitor is recorded.

#include "appcode/modules/sound/qt_sound_output.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/clickers/sound_player.h"
#include "clicker_test_support.h"
#include "support/pulse_null_sink.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

QAudioFormat format_of(int rate, int channels, QAudioFormat::SampleFormat sample)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sample);
    return format;
}

template <typename T>
QByteArray bytes_of(std::initializer_list<T> values)
{
    QByteArray bytes;
    for (const T value : values)
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    return bytes;
}

// A 32-bit float WAVE file at 48 kHz holding `count` samples of a 1 kHz tone.
bool write_tone(const QString &path, float amplitude, int count)
{
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Starts at its peak, so the first frame of the sound is its onset.
        samples[std::size_t(i)] = amplitude * float(std::cos(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    }
    return write_float_wave(path, samples);
}

struct Onset
{
    qsizetype frame;
    int peak;  // loudest sample of the sound
};

// Sounds in a 16-bit mono recording: a sample beyond a tenth of full scale after at least 50 ms of
// quiet begins one.
std::vector<Onset> onsets_in(const QByteArray &recording)
{
    const qsizetype frames = recording.size() / 2;
    std::vector<Onset> onsets;
    qsizetype quiet = 0;
    for (qsizetype i = 0; i < frames; ++i) {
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

class TestSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void output_format_choice_data();
    void output_format_choice();
    void frames_in_device_format_data();
    void frames_in_device_format();
    void resampling_data();
    void resampling();
    void clicks_reach_a_null_sink_at_the_set_tempo();
    void an_output_that_starts_late_starts_the_beats();
    void a_file_plays_once_and_the_output_closes();

private:
    QTemporaryDir dir;
    QString previous_dir;
    PulseNullSink pulse;
    bool have_pulse = false;
    std::unique_ptr<TestApp> app;
};

void TestSoundPlayer::initTestCase()
{
    QVERIFY(dir.isValid());
    previous_dir = QDir::currentPath();
    QDir::setCurrent(dir.path());  // the sounds are found relative to the working directory
    QVERIFY(write_tone(dir.filePath("res/snd/test/click_normal.wav"), 0.3f, 480));
    QVERIFY(write_tone(dir.filePath("res/snd/test/click_accent.wav"), 0.8f, 480));
    QVERIFY(write_tone(dir.filePath("res/snd/test/click_strong.wav"), 0.8f, 480));
    app = std::make_unique<TestApp>();

    if (!PulseNullSink::installed())
        return;  // the tests that need it skip
    // Qt Multimedia (PulseAudio on Linux) connects once per process, to this server.
    QVERIFY2(pulse.start(dir.path(), 44100, 2), pulse.server_output().constData());
    have_pulse = true;
    QCOMPARE(QMediaDevices::defaultAudioOutput().description(), QStringLiteral("Null Output"));
}

void TestSoundPlayer::cleanupTestCase()
{
    pulse.stop();
    app.reset();
    QDir::setCurrent(previous_dir);
}

void TestSoundPlayer::cleanup()
{
    pulse.stop_recorder();  // a case that failed midway leaves no recorder to the next
}

void TestSoundPlayer::output_format_choice_data()
{
    using F = QAudioFormat;
    QTest::addColumn<QList<QAudioFormat>>("supported");
    QTest::addColumn<QAudioFormat>("preferred");
    QTest::addColumn<QAudioFormat>("expected");
    const F preferred = format_of(44100, 2, F::Int16);
    QTest::newRow("our own format") << QList<F>{format_of(48000, 1, F::Float), format_of(48000, 2, F::Int16)} << preferred
                                    << format_of(48000, 1, F::Float);
    QTest::newRow("narrowed to 16 bits") << QList<F>{format_of(48000, 1, F::Int16), format_of(48000, 2, F::Float)}
                                         << preferred << format_of(48000, 1, F::Int16);
    QTest::newRow("stereo only") << QList<F>{format_of(48000, 2, F::Int16)} << preferred << format_of(48000, 2, F::Int16);
    QTest::newRow("another rate: the device's own") << QList<F>{} << preferred << preferred;
    QTest::newRow("no sample type given") << QList<F>{} << format_of(44100, 2, F::Unknown) << preferred;
}

void TestSoundPlayer::output_format_choice()
{
    QFETCH(QList<QAudioFormat>, supported);
    QFETCH(QAudioFormat, preferred);
    QFETCH(QAudioFormat, expected);
    const QAudioFormat chosen = choose_output_format([&](const QAudioFormat &f) { return supported.contains(f); },
                                                     preferred);
    QCOMPARE(chosen, expected);
}

void TestSoundPlayer::frames_in_device_format_data()
{
    using F = QAudioFormat;
    QTest::addColumn<QAudioFormat>("format");
    QTest::addColumn<QList<float>>("samples");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("float as it is") << format_of(48000, 1, F::Float) << QList<float>{0.25f, -1.0f}
                                    << bytes_of<float>({0.25f, -1.0f});
    QTest::newRow("float clipped") << format_of(48000, 1, F::Float) << QList<float>{1.5f, -3.0f}
                                   << bytes_of<float>({1.0f, -1.0f});
    QTest::newRow("16 bits, rounded and clipped") << format_of(48000, 1, F::Int16) << QList<float>{0.5f, -0.25f, 1.2f, -7.0f}
                                                  << bytes_of<qint16>({16384, -8192, 32767, -32767});
    QTest::newRow("16 bits, every channel")
        << format_of(48000, 2, F::Int16) << QList<float>{1.0f, 0.0f} << bytes_of<qint16>({32767, 32767, 0, 0});
    QTest::newRow("32 bits") << format_of(48000, 1, F::Int32) << QList<float>{0.5f, -1.0f}
                             << bytes_of<qint32>({1073741824, -2147483647});
    QTest::newRow("8 bits, offset") << format_of(48000, 1, F::UInt8) << QList<float>{0.0f, 1.0f, -1.0f}
                                    << bytes_of<quint8>({128, 255, 1});
}

void TestSoundPlayer::frames_in_device_format()
{
    QFETCH(QAudioFormat, format);
    QFETCH(QList<float>, samples);
    QFETCH(QByteArray, expected);
    // A guard byte after the frames shows a write past their end.
    QByteArray out(samples.size() * format.bytesPerFrame() + 1, '\x5a');
    write_frames({samples.constData(), std::size_t(samples.size())}, format, out.data());
    QCOMPARE(out.chopped(1), expected);
    QCOMPARE(out.back(), '\x5a');
}

void TestSoundPlayer::resampling_data()
{
    QTest::addColumn<int>("to_rate");
    QTest::addColumn<QList<float>>("expected");
    QTest::newRow("same rate") << 48000 << QList<float>{0.0f, 1.0f, 0.5f, -0.5f};
    QTest::newRow("half rate") << 24000 << QList<float>{0.0f, 0.5f};
    QTest::newRow("double rate") << 96000 << QList<float>{0.0f, 0.5f, 1.0f, 0.75f, 0.5f, 0.0f, -0.5f, -0.25f};
    QTest::newRow("44.1 kHz keeps the length in time") << 44100 << QList<float>{0.0f, 0.955782f, 0.323129f, -0.367347f};
}

void TestSoundPlayer::resampling()
{
    QFETCH(int, to_rate);
    QFETCH(QList<float>, expected);
    const std::vector<float> samples{0.0f, 1.0f, 0.5f, -0.5f};
    const std::vector<float> out = resample_linear(samples, 48000, to_rate);
    QCOMPARE(qsizetype(out.size()), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        QVERIFY2(std::abs(out[i] - expected[qsizetype(i)]) < 1e-5f,
                 qPrintable(QStringLiteral("sample %1: %2, not %3").arg(i).arg(out[i]).arg(expected[qsizetype(i)])));
}

void TestSoundPlayer::clicks_reach_a_null_sink_at_the_set_tempo()
{
    if (!have_pulse)
        QSKIP("pulseaudio is not installed");
    ClickEngineSetup setup;
    setup.sample_name = QStringLiteral("test");
    auto engine = LegacyClicker::create(setup);  // with Qt Multimedia's player
    const auto finish = qScopeGuard([&] {
        engine->stop();
        engine->destroy();
    });
    QVERIFY(pulse.start_recording());
    engine->start(120, {2, 1, 1, 1}, 4);  // 0.5 s: 24,000 frames of the recording
    // Nine clicks heard, however late a busy machine lets them come; then the last one's tail.
    QVERIFY(QTest::qWaitFor([&] { return onsets_in(pulse.recorded()).size() >= 9; }, 30000));
    engine->stop();
    QVERIFY(pulse.record_frames(14400));
    const std::vector<Onset> onsets = onsets_in(pulse.stop_recording());

    QVERIFY2(onsets.size() >= 8 && onsets.size() <= 10, qPrintable(QString::number(onsets.size())));
    std::vector<qsizetype> gaps;
    for (std::size_t i = 1; i < onsets.size(); ++i)
        gaps.push_back(onsets[i].frame - onsets[i - 1].frame);
    QString gap_text;
    for (const qsizetype gap : gaps)
        gap_text += QString::number(gap) + QLatin1Char(' ');
    // The sounds keep the spacing of the beats' due times. A busy machine may make one late, never
    // the middle of them: a late click sounds late rather than not at all, and never crowds the
    // next, which follows at least half a beat after it (12,000 frames, less a few for the
    // server's resampling), then the grid again.
    std::vector<qsizetype> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype median = sorted[sorted.size() / 2];
    QVERIFY2(std::abs(median - 24000) <= 240, qPrintable(gap_text));
    for (const qsizetype gap : gaps)
        QVERIFY2(gap >= 12000 - 48, qPrintable(gap_text));
    // Every beat heard once and in order, with its own sound: the accent of every bar is the loud
    // one, so a lost or doubled click moves the accents.
    for (std::size_t i = 0; i < onsets.size(); ++i)
        QVERIFY2((onsets[i].peak > 16000) == (i % 4 == 0),
                 qPrintable(QStringLiteral("onset %1 peaks at %2; gaps %3").arg(i).arg(onsets[i].peak).arg(gap_text)));
    // Stopped, the engine holds no output.
    QTRY_COMPARE_WITH_TIMEOUT(pulse.sink_inputs(), 0, 30000);
}

void TestSoundPlayer::an_output_that_starts_late_starts_the_beats()
{
    if (!have_pulse)
        QSKIP("pulseaudio is not installed");
    ClickEngineSetup setup;
    setup.sample_name = QStringLiteral("test");
    auto engine = LegacyClicker::create(setup);
    QVERIFY(pulse.start_recording());
    // The sink sleeps when play is pressed and wakes 1.5 s later: three beats' time.
    QVERIFY(pulse.pactl({"suspend-sink", "S", "1"}));
    const auto finish = qScopeGuard([&] {
        engine->stop();
        engine->destroy();
        pulse.pactl({"suspend-sink", "S", "0"});
    });
    engine->start(120, {2, 1, 1, 1}, 4);
    QTest::qWait(1500);
    QVERIFY(pulse.pactl({"suspend-sink", "S", "0"}));
    // Nothing is recorded while it sleeps: five clicks after it woke, then the last one's tail.
    QVERIFY(QTest::qWaitFor([&] { return onsets_in(pulse.recorded()).size() >= 5; }, 30000));
    engine->stop();
    QVERIFY(pulse.record_frames(14400));
    const std::vector<Onset> onsets = onsets_in(pulse.stop_recording());

    // Nothing of the beats missed: the bar starts when the sink plays, beat 1 first, every beat on
    // its own at its own strength (the normal one a third of full scale, the accent 0.8), none
    // crowding the next (at least half a beat apart, however late a busy machine made one).
    QString found;
    for (const Onset &onset : onsets)
        found += QStringLiteral("%1@%2 ").arg(onset.peak).arg(onset.frame);
    QVERIFY2(onsets.size() >= 4, qPrintable(found));
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const bool accent = i % 4 == 0;
        const int expected = accent ? 26214 : 9830;
        QVERIFY2(std::abs(onsets[i].peak - expected) < expected / 8,
                 qPrintable(QStringLiteral("onset %1: %2").arg(i).arg(found)));
        if (i > 0)
            QVERIFY2(onsets[i].frame - onsets[i - 1].frame >= 12000 - 48, qPrintable(found));
    }
}

void TestSoundPlayer::a_file_plays_once_and_the_output_closes()
{
    if (!have_pulse)
        QSKIP("pulseaudio is not installed");
    AudioSinkPlayer player;
    QVERIFY(pulse.start_recording());
    QVERIFY(pulse.record_frames(9600));  // quiet before the sound, so its start is found
    player.play_file(QStringLiteral("res/snd/test/click_accent.wav"));
    QTRY_VERIFY(!onsets_in(pulse.recorded()).empty());
    QTRY_COMPARE(pulse.sink_inputs(), 0);  // closed once the sound is over
    player.play_once(1);                   // a loaded strength: none was loaded, so nothing
    QVERIFY(pulse.record_frames(14400));
    const std::vector<Onset> onsets = onsets_in(pulse.stop_recording());
    QCOMPARE(onsets.size(), std::size_t(1));
    QVERIFY(onsets[0].peak > 16000);
}

QTEST_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"
