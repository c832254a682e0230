// The render step, rendered offline: every click's first frame against the exact grid, the beat
// events and their order, the sounds laid into each period, and the pattern rules; and sounds and
// the callback replaced while another thread renders, with either reading barrier.

#include "zeltoclicker_base.h"

#include <QtTest>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

using zeltoclicker::ZeltoclickerBase;

namespace {

// Click k of a steady tempo starts at floor(k * N / (bpm * division)). At 120 with division 4 that
// is 11,520,000 / 480 = 24,000 frames per click, the period most tests below count on.
constexpr std::int64_t N = 11'520'000;  // frames in 60 s at 48 kHz, times 4 (clicks per whole note)
constexpr int soundLength = 100;

// One beat event as the callback told it. The equality compares all three fields, so a beat told
// in the wrong render call fails just as a wrong number does.
struct Beat
{
    // Counted from 1, so it is one more than the beat's index in the pattern.
    int beat;
    int strength;
    std::int64_t callStart;  // first frame of the render call that delivered it
    bool operator==(const Beat &) const = default;
};

// Collects beat events for tests that render on their own thread. Nothing here is atomic, so it
// must not be the callback's target while another thread renders.
struct Recorder
{
    std::vector<Beat> beats;
    // Whoever renders sets this before each render call. The callback runs inside that call and
    // copies it, which ties every event to its call.
    std::int64_t callStart = 0;
    static void record(void *self, int beat, int strength)
    {
        auto *r = static_cast<Recorder *>(self);
        r->beats.push_back({beat, strength, r->callStart});
    }
};

// Each strength's sound: a first sample no other sample equals (1 + strength), then a body whose
// every sample tells its strength and place, so a sample played from the wrong place shows.
float markedSample(int strength, std::int64_t index)
{
    // First samples are 2, 3 and 4 for strengths 1 to 3, while a body reaches at most 0.75 +
    // 99/1024, about 0.85. A threshold of 1.5 therefore separates onsets from bodies. The values
    // are exact in a float, so the tests may compare with ==.
    return index == 0 ? 1.0f + float(strength) : 0.25f * float(strength) + float(index) / 1024.0f;
}

std::vector<float> markedSound(int strength)
{
    std::vector<float> sound(soundLength);
    for (int i = 0; i < soundLength; ++i)
        sound[std::size_t(i)] = markedSample(strength, i);
    return sound;
}

// Gives strengths 1 to 3 a sound and leaves others, such as 7, without one. Each vector ends with
// its turn of the loop, so the tests count on the engine not reading it after the call.
void assignMarkedSounds(ZeltoclickerBase &engine)
{
    for (int strength = 1; strength <= 3; ++strength) {
        const auto sound = markedSound(strength);
        engine.assignFloatAudio(std::uint8_t(strength), sound.data(), sound.size());
    }
}

// Narrows each strength to a byte. An empty list arrives as size 0, with a pointer that may be
// null.
void setPattern(ZeltoclickerBase &engine, const QList<int> &pattern)
{
    std::vector<std::uint8_t> bytes(pattern.begin(), pattern.end());
    engine.setClicks(bytes.data(), bytes.size());
}

// Renders `frames` frames in calls of `perCall`, recording beats and the output.
std::vector<float> renderFrames(ZeltoclickerBase &engine, Recorder &recorder, std::int64_t &done, std::int64_t frames,
                                unsigned long perCall)
{
    std::vector<float> out(static_cast<std::size_t>(frames));
    // `done` is the caller's count of frames since its start and carries on from one renderFrames
    // call to the next, while `offset` counts within this one.
    std::int64_t offset = 0;
    while (offset < frames) {
        // The last call is shorter when `perCall` does not divide `frames`: 10,001 frames in calls
        // of 127 are 78 full calls and one of 95.
        const auto n = static_cast<unsigned long>(std::min<std::int64_t>(perCall, frames - offset));
        // Must come before the render, since the beats of this call are recorded while it runs.
        recorder.callStart = done + offset;
        engine.render(out.data() + offset, n);
        offset += n;
    }
    done += frames;
    return out;
}

// Finds sounding clicks by their marked first sample, so it works only with markedSound's tables,
// and a silent beat gives no onset. `firstFrame` turns places in `out` into frames of the whole
// run.
std::vector<std::int64_t> onsetsIn(const std::vector<float> &out, std::int64_t firstFrame = 0)
{
    std::vector<std::int64_t> onsets;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] > 1.5f)
            onsets.push_back(firstFrame + std::int64_t(i));
    return onsets;
}

// Captures what the engine writes to standard output as debug lines.
class CoutCapture
{
public:
    // Swaps the buffer of std::cout for the stream's own. `text_` must stay declared before
    // `previous_`, whose initializer already uses it.
    CoutCapture() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
    // Puts the old buffer back before `text_` is destroyed, so std::cout never points at a dead
    // one, even when a failing check returns early.
    ~CoutCapture() { std::cout.rdbuf(previous_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf *previous_;
};

// An engine with its reading barrier chosen by the test.
class EngineWithBarrier : public ZeltoclickerBase
{
public:
    // Asks for a barrier but does not settle it: the engine may report another through
    // readBarrier(), so the test compares the two before it relies on the choice.
    explicit EngineWithBarrier(ReadBarrier barrier) : ZeltoclickerBase(barrier) {}
};

// A callback's target that knows when it has been dropped.
struct Listener
{
    // Set by the replacing thread, and only after setCallback or clearCallback has returned. A
    // call that sees it true came after the engine should have let this listener go.
    std::atomic<bool> dropped{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterDrop{0};
    // Runs on the rendering thread while the other thread may set `dropped`, hence the atomics.
    // The counts are read for the verdict only after that thread is joined, so relaxed order is
    // enough for them.
    static void beat(void *self, int, int)
    {
        auto *l = static_cast<Listener *>(self);
        l->calls.fetch_add(1, std::memory_order_relaxed);
        if (l->dropped.load(std::memory_order_relaxed))
            l->callsAfterDrop.fetch_add(1, std::memory_order_relaxed);
    }
};

}  // namespace

// Lets the enum travel through a test's data table with addColumn and QFETCH. It has to stand
// outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(ZeltoclickerBase::ReadBarrier)

class TestZeltoclickerBase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name without
    // that ending once per row, so the two names must change together.
    void clicks_follow_exact_grid_data();
    void clicks_follow_exact_grid();
    void fresh_engine_counts_four_silent_beats();
    void accent_pattern_with_sounds();
    void intervals_at_100_and_140();
    void shortened_period_below_position_clicks_next_frame();
    void pattern_rules_data();
    void pattern_rules();
    void sound_fills_period_start_only();
    void sound_replaced_while_playing_data();
    void sound_replaced_while_playing();
    void long_sound_is_cut_with_debug_line();
    void division_change_debug_lines();
    void throwing_callback_keeps_clicks_even();
    void replaced_callback_is_not_called();
    void periods_beyond_three_seconds_play_silence_after_sound();
    void tempo_or_division_zero_clicks_nothing();
    void more_clicks_than_frames_gives_one_per_frame();
    void start_resets_to_beat_one();
    void replacements_while_another_thread_renders_data();
    void replacements_while_another_thread_renders();
};

// Rows vary the period, the call length and the changes made on the way. Periods that are no whole
// number of frames, such as 97/3 with 39,587.6, would show rounding that adds up over an hour.
void TestZeltoclickerBase::clicks_follow_exact_grid_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("division");
    QTest::addColumn<int>("perCall");
    QTest::addColumn<int>("seconds");
    // The change is made before the first call that starts at or after this frame, not on the
    // frame itself. With 127 per call, 1,000,003 becomes 1,000,125.
    QTest::addColumn<qint64>("retuneAt");  // -1: none
    QTest::addColumn<int>("newBpm");
    QTest::addColumn<int>("newDivision");
    QTest::addColumn<qint64>("patternAt");  // -1: none
    QTest::addColumn<QList<int>>("newPattern");

    const QList<int> none;
    QTest::newRow("97/3, 128 per call, 1 h") << 97 << 3 << 128 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("100/4, 128 per call, 1 h") << 100 << 4 << 128 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("133/6, odd 127 per call, 1 h") << 133 << 6 << 127 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("140/4, 128 per call, 1 h") << 140 << 4 << 128 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("286/16, 441 per call, 1 h") << 286 << 16 << 441 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    // The period is 2,400 frames, so a call of 4,096 holds one or two click starts and both must
    // land on their own frames.
    QTest::newRow("300/16, 4096 per call: two clicks in one call, 1 h")
        << 300 << 16 << 4096 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("300/12, 1024 per call, 1 h") << 300 << 12 << 1024 << 3600 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("140/4, 1 per call, 2 min") << 140 << 4 << 1 << 120 << qint64(-1) << 0 << 0 << qint64(-1) << none;
    QTest::newRow("140/8 to 97/4 mid-bar, 127 per call")
        << 140 << 8 << 127 << 3600 << qint64(1'000'003) << 97 << 4 << qint64(-1) << none;
    QTest::newRow("286/16 lengthened to 100/3 mid-period, 128 per call")
        << 286 << 16 << 128 << 3600 << qint64(480'100) << 100 << 3 << qint64(-1) << none;
    // The old period is 128,000 frames and the new one 2,400. At frame 100,096, a call's edge, the
    // new period has long passed, so a click must start right there.
    QTest::newRow("30/3 shortened to 300/16 below position, 128 per call")
        << 30 << 3 << 128 << 1800 << qint64(100'096) << 300 << 16 << qint64(-1) << none;
    // Tempo and pattern change at the same call edge. The click under way began at 1,992,000 and
    // the new period of 7,218 frames is over by 2,000,000, so the click starting there already
    // follows the new pattern.
    QTest::newRow("120/4 to 133/12 with three-beat pattern, 128 per call")
        << 120 << 4 << 128 << 3600 << qint64(2'000'000) << 133 << 12 << qint64(2'000'000) << QList<int>{3, 0, 1};
    QTest::newRow("100/8 pattern of five with silent beat, 4096 per call")
        << 100 << 8 << 4096 << 3600 << qint64(-1) << 0 << 0 << qint64(777'777) << QList<int>{2, 1, 0, 1, 3};
}

// Renders a whole row, checking each sample as it comes, then works out grid and beats
// independently with integers and compares. The engine's own period getter is left out, so an
// error there cannot hide itself.
void TestZeltoclickerBase::clicks_follow_exact_grid()
{
    QFETCH(int, bpm);
    QFETCH(int, division);
    QFETCH(int, perCall);
    QFETCH(int, seconds);
    QFETCH(qint64, retuneAt);
    QFETCH(int, newBpm);
    QFETCH(int, newDivision);
    QFETCH(qint64, patternAt);
    QFETCH(QList<int>, newPattern);

    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    assignMarkedSounds(engine);
    engine.setBPM(std::uint16_t(bpm));
    engine.setDivision(std::uint8_t(division));
    // Called after tempo and division are set, so the run starts on beat 1 at frame 0, where the
    // expected grid starts too.
    engine.prepareStart();

    const std::int64_t total = std::int64_t(seconds) * 48000;
    // The frames at which the changes really took effect; -1 until then. The expected grid is
    // built from these, not from the requested frames.
    std::int64_t retuneFrame = -1, patternFrame = -1;
    std::vector<std::int64_t> onsets;
    std::vector<int> onsetStrengths;
    // Only one call's output is kept: an hour is 172,800,000 samples, too much to hold for every
    // row.
    std::vector<float> out(static_cast<std::size_t>(perCall));
    std::int64_t lastOnset = -1;
    int lastStrength = 0;
    std::int64_t wrongSamples = 0;

    for (std::int64_t done = 0; done < total;) {
        // The check against -1 makes the change happen once. It comes between render calls, the
        // way a change reaches an engine whose output is rendered in blocks.
        if (retuneAt >= 0 && retuneFrame < 0 && done >= retuneAt) {
            retuneFrame = done;
            engine.setBPM(std::uint16_t(newBpm));
            engine.setDivision(std::uint8_t(newDivision));
        }
        if (patternAt >= 0 && patternFrame < 0 && done >= patternAt) {
            patternFrame = done;
            setPattern(engine, newPattern);
        }
        const auto n = static_cast<unsigned long>(std::min<std::int64_t>(perCall, total - done));
        recorder.callStart = done;
        engine.render(out.data(), n);
        for (unsigned long i = 0; i < n; ++i) {
            const std::int64_t frame = done + std::int64_t(i);
            if (out[i] > 1.5f) {
                lastOnset = frame;
                // Undoes markedSample's first value: 3.0 minus 1 gives strength 2.
                lastStrength = int(out[i] - 1.0f);
                onsets.push_back(frame);
                onsetStrengths.push_back(lastStrength);
                continue;
            }
            // After a sounding click: its body, then silence, until the next click.
            const float expected = lastOnset >= 0 && frame - lastOnset < soundLength
                                       ? markedSample(lastStrength, frame - lastOnset)
                                       : 0.0f;
            // The count rises only on a mismatch, and only the first four are printed, so a
            // shifted sound does not flood the log with millions of lines.
            if (out[i] != expected && ++wrongSamples < 5)
                qWarning() << "frame" << frame << "holds" << out[i] << "expected" << expected;
        }
        done += n;
    }
    QCOMPARE(wrongSamples, 0);

    // The grid: click k at floor(k * N / D) frames from the start; a retune makes the click under
    // way the first of the new grid, unless the new period has already passed, in which case
    // the next click starts on the retune's frame and the grid counts from there.
    std::vector<std::int64_t> grid;
    // Multiplying before dividing keeps each click's error below one frame however large k grows.
    // At 140/4 the divisor is 560 and the clicks fall at 0, 20,571, 41,142 and 61,714, not at
    // multiples of 20,571.
    const std::int64_t d0 = std::int64_t(bpm) * division;
    for (std::int64_t k = 0;; ++k) {
        const std::int64_t frame = k * N / d0;
        // Old-grid clicks at or after the retune are left out, because the change is made before
        // that frame is rendered.
        if (frame >= total || (retuneFrame >= 0 && frame >= retuneFrame))
            break;
        grid.push_back(frame);
    }
    if (retuneFrame >= 0) {
        const std::int64_t d1 = std::int64_t(newBpm) * newDivision;
        // The grid is never empty here: click 0 at frame 0 comes before any retune in the rows.
        std::int64_t anchor = grid.back();
        // Strictly less: a new period ending exactly on the retune's frame is already given by k =
        // 1 below, and would otherwise be listed twice. From 286/16 to 100/3 the click at 478,321
        // stays the anchor and the next one comes at 516,721.
        if (anchor + N / d1 < retuneFrame) {
            anchor = retuneFrame;
            grid.push_back(anchor);
        }
        for (std::int64_t k = 1; anchor + k * N / d1 < total; ++k)
            grid.push_back(anchor + k * N / d1);
    }

    // Beats and strengths as the pattern rules give them.
    std::vector<int> pattern{2, 1, 1, 1};
    std::vector<Beat> expectedBeats;
    std::vector<std::int64_t> soundingGrid;
    std::vector<int> soundingStrengths;
    int nextBeat = 1;
    for (std::int64_t frame : grid) {
        if (patternFrame >= 0 && frame >= patternFrame)
            pattern.assign(newPattern.begin(), newPattern.end());
        // The wrap is tested when a click is due, against the pattern in force then, not when the
        // beat is counted up. If beat 4 is next and a three-beat pattern arrives, beat 1 plays.
        if (nextBeat > int(pattern.size()))
            nextBeat = 1;
        const int strength = pattern[std::size_t(nextBeat - 1)];
        // Calls start at multiples of `perCall`, so this is the first frame of the call holding
        // the click: frame 24,000 with 128 per call belongs to the call from 23,936.
        expectedBeats.push_back({nextBeat, strength, frame - frame % perCall});
        // A beat of strength 0 is expected as an event but not as an onset, so the two lists may
        // differ in length.
        if (strength != 0) {
            soundingGrid.push_back(frame);
            soundingStrengths.push_back(strength);
        }
        ++nextBeat;
    }

    // Guards against a run that passes because almost nothing was expected.
    QVERIFY(grid.size() > 100);
    // The sizes are compared first because the loop below indexes both lists with one counter.
    QCOMPARE(onsets.size(), soundingGrid.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        if (onsets[i] != soundingGrid[i] || onsetStrengths[i] != soundingStrengths[i])
            QFAIL(qPrintable(QStringLiteral("click %1 starts at frame %2 with strength %3, grid says %4 with %5")
                                 .arg(i)
                                 .arg(onsets[i])
                                 .arg(onsetStrengths[i])
                                 .arg(soundingGrid[i])
                                 .arg(soundingStrengths[i])));
    }
    QCOMPARE(recorder.beats.size(), expectedBeats.size());
    // Reports the first differing event and ends the row there, as later ones would usually differ
    // only in consequence.
    for (std::size_t i = 0; i < expectedBeats.size(); ++i) {
        if (!(recorder.beats[i] == expectedBeats[i]))
            QFAIL(qPrintable(QStringLiteral("beat event %1 is (%2, %3) in the call from %4, expected (%5, %6) from %7")
                                 .arg(i)
                                 .arg(recorder.beats[i].beat)
                                 .arg(recorder.beats[i].strength)
                                 .arg(recorder.beats[i].callStart)
                                 .arg(expectedBeats[i].beat)
                                 .arg(expectedBeats[i].strength)
                                 .arg(expectedBeats[i].callStart)));
    }
}

// No tempo, pattern or sound is set, so this pins the defaults: 24,000 frames per click and four
// beats, counted although nothing is heard.
void TestZeltoclickerBase::fresh_engine_counts_four_silent_beats()
{
    ZeltoclickerBase engine;
    // Filled with 1.0 so that silence has to be written by the render step; samples left untouched
    // would fail the check.
    std::vector<float> out(100'000, 1.0f);
    for (std::size_t at = 0; at < out.size(); at += 128)
        engine.render(out.data() + at, std::min<std::size_t>(128, out.size() - at));
    QVERIFY(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    // The getter names the beat that will play next, not the one under way.
    QCOMPARE(engine.nextBeat(), std::uint8_t(2));  // beats 1..4 played, beat 1 again at 96000
    QCOMPARE(engine.currentStrength(), std::uint8_t(2));
    QCOMPARE(engine.framePosition(), std::uint32_t(100'000 - 96'000));
}

// Default tempo and pattern with the marked sounds: an accent is strength 2 and starts with 3.0, a
// normal beat is strength 1 and starts with 2.0.
void TestZeltoclickerBase::accent_pattern_with_sounds()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    assignMarkedSounds(engine);
    std::int64_t done = 0;
    const auto out = renderFrames(engine, recorder, done, 100'000, 128);
    QCOMPARE(out[0], 3.0f);      // accent
    QCOMPARE(out[24000], 2.0f);  // normal
    QCOMPARE(out[96000], 3.0f);  // accent again
    QCOMPARE(onsetsIn(out), (std::vector<std::int64_t>{0, 24000, 48000, 72000, 96000}));
    // The third field is the call's start. 48,000 and 96,000 are multiples of 128 and open their
    // calls; 24,000 and 72,000 fall 64 frames into theirs.
    const std::vector<Beat> expected{{1, 2, 0}, {2, 1, 23936}, {3, 1, 48000}, {4, 1, 71936}, {1, 2, 96000}};
    QCOMPARE(recorder.beats, expected);
}

// 100/4 divides evenly into 28,800 frames, while 140/4 gives 20,571.43. The uneven tempo must
// alternate between the two nearest whole lengths and never use another.
void TestZeltoclickerBase::intervals_at_100_and_140()
{
    for (const int bpm : {100, 140}) {
        ZeltoclickerBase engine;
        Recorder recorder;
        assignMarkedSounds(engine);
        engine.setBPM(std::uint16_t(bpm));
        std::int64_t done = 0;
        const auto onsets = onsetsIn(renderFrames(engine, recorder, done, 48000 * 120, 128));
        std::set<std::int64_t> intervals;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            intervals.insert(onsets[i] - onsets[i - 1]);
        if (bpm == 100) {
            QCOMPARE(engine.framesPerClick(), std::uint32_t(28800));
            QCOMPARE(intervals, (std::set<std::int64_t>{28800}));
        } else {
            QCOMPARE(intervals, (std::set<std::int64_t>{20571, 20572}));
        }
    }
}

void TestZeltoclickerBase::shortened_period_below_position_clicks_next_frame()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    assignMarkedSounds(engine);
    std::int64_t done = 0;
    renderFrames(engine, recorder, done, 10'001, 127);  // 10001 frames into a 24000-frame period
    engine.setBPM(300);                                 // period 9600: already passed
    const auto out = renderFrames(engine, recorder, done, 30'000, 127);
    // The first click comes on the first frame after the change, and the new period of 9,600
    // counts from there. The 30,000 frames end before a fifth click at 48,401.
    QCOMPARE(onsetsIn(out, 10'001), (std::vector<std::int64_t>{10'001, 19'601, 29'201, 38'801}));
}

// `clicksBefore` clicks play with the first pattern before the second replaces it, which sets the
// beat that is next at the change.
void TestZeltoclickerBase::pattern_rules_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<int>("clicksBefore");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QList<int>>("expectedBeats");  // beat numbers of the clicks after the change
    QTest::addColumn<QList<int>>("expectedStrengths");

    QTest::newRow("three replacing four while beat 4 is next")
        << QList<int>{2, 1, 1, 1} << 3 << QList<int>{3, 1, 1} << QList<int>{1, 2, 3, 1} << QList<int>{3, 1, 1, 3};
    QTest::newRow("a zero gives a silent beat still reported")
        << QList<int>{2, 1, 1, 1} << 0 << QList<int>{2, 0} << QList<int>{1, 2, 1, 2} << QList<int>{2, 0, 2, 0};
    // Beat 2 is next when the pattern is emptied. The count goes back to beat 1 and stays there,
    // with strength 3 left from the old pattern's first place.
    QTest::newRow("empty pattern plays beat 1 with the first stored strength")
        << QList<int>{3, 1} << 1 << QList<int>{} << QList<int>{1, 1, 1} << QList<int>{3, 3, 3};
    // Beat 3 is next at the change, so the new strength of beat 2 is heard only in the following
    // round, as the fourth click.
    QTest::newRow("changed strength sounds the next time its beat plays")
        << QList<int>{2, 1, 1, 1} << 2 << QList<int>{2, 3, 1, 1} << QList<int>{3, 4, 1, 2} << QList<int>{1, 1, 2, 3};
    QTest::newRow("strength without a sound is silent and reported")
        << QList<int>{7} << 0 << QList<int>{7} << QList<int>{1, 1} << QList<int>{7, 7};
}

// 9,600 frames are exactly 75 calls of 128, so each render stops just before a click is due and
// the second pattern already governs the next one.
void TestZeltoclickerBase::pattern_rules()
{
    QFETCH(QList<int>, first);
    QFETCH(int, clicksBefore);
    QFETCH(QList<int>, second);
    QFETCH(QList<int>, expectedBeats);
    QFETCH(QList<int>, expectedStrengths);

    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    assignMarkedSounds(engine);
    setPattern(engine, first);
    engine.setBPM(300);  // 9600 frames per click
    std::int64_t done = 0;
    if (clicksBefore > 0)
        renderFrames(engine, recorder, done, std::int64_t(clicksBefore) * 9600, 128);
    // Events from here on belong to the second pattern; those before it are not compared.
    const std::size_t before = recorder.beats.size();
    setPattern(engine, second);
    const auto out = renderFrames(engine, recorder, done, std::int64_t(expectedBeats.size()) * 9600, 128);

    QList<int> beats, strengths;
    for (std::size_t i = before; i < recorder.beats.size(); ++i) {
        beats << recorder.beats[i].beat;
        strengths << recorder.beats[i].strength;
    }
    QCOMPARE(beats, expectedBeats);
    QCOMPARE(strengths, expectedStrengths);
    // Each click sounds its strength's sound, or nothing for a strength without one.
    for (qsizetype i = 0; i < expectedStrengths.size(); ++i) {
        const int s = expectedStrengths[i];
        // Strengths 0 and 7 have no sound, so their clicks must begin with silence even though
        // they are reported.
        QCOMPARE(out[std::size_t(i) * 9600], s >= 1 && s <= 3 ? 1.0f + float(s) : 0.0f);
    }
}

// The one-beat pattern makes every click use the same sound, so the length assigned last is what
// the next period must show.
void TestZeltoclickerBase::sound_fills_period_start_only()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    std::vector<float> sound(1000, 0.25f);
    engine.setClicks(std::vector<std::uint8_t>{1}.data(), 1);
    engine.assignFloatAudio(1, sound.data(), sound.size());
    std::int64_t done = 0;
    auto out = renderFrames(engine, recorder, done, 24000, 128);
    QVERIFY(std::all_of(out.begin(), out.begin() + 1000, [](float s) { return s == 0.25f; }));
    QVERIFY(std::all_of(out.begin() + 1000, out.end(), [](float s) { return s == 0.0f; }));

    // Assigned exactly between two clicks. Samples 500 to 999 of the longer sound must not be
    // heard any more, though their values were there a period ago.
    engine.assignFloatAudio(1, sound.data(), 500);
    out = renderFrames(engine, recorder, done, 24000, 128);
    QVERIFY(std::all_of(out.begin(), out.begin() + 500, [](float s) { return s == 0.25f; }));
    QVERIFY(std::all_of(out.begin() + 500, out.end(), [](float s) { return s == 0.0f; }));
}

void TestZeltoclickerBase::sound_replaced_while_playing_data()
{
    QTest::addColumn<int>("replacedAt");  // frames into the click
    QTest::addColumn<int>("newLength");

    QTest::newRow("longer: its samples up to the old length") << 40 << 300;
    QTest::newRow("shorter, still beyond the place: its samples, then silence") << 40 << 70;
    QTest::newRow("shorter than the place: silence") << 40 << 20;
}

// The replacement falls 40 frames into a click. Its values start at 10 and rise by 1, so each
// sample tells both that it is new and which place it came from.
void TestZeltoclickerBase::sound_replaced_while_playing()
{
    QFETCH(int, replacedAt);
    QFETCH(int, newLength);

    ZeltoclickerBase engine;
    Recorder recorder;
    assignMarkedSounds(engine);
    engine.setClicks(std::vector<std::uint8_t>{1}.data(), 1);
    std::int64_t done = 0;
    // Calls of 20 frames: the first sound's end falls on a call's edge.
    renderFrames(engine, recorder, done, replacedAt, 20);
    std::vector<float> replacement(static_cast<std::size_t>(newLength));
    for (std::size_t i = 0; i < replacement.size(); ++i)
        replacement[i] = 10.0f + float(i);
    engine.assignFloatAudio(1, replacement.data(), replacement.size());

    // The click under way goes on in the new table, as long as the sound it started with.
    const auto out = renderFrames(engine, recorder, done, 24000 - replacedAt, 20);
    std::vector<float> expected(out.size(), 0.0f);
    // The click keeps its place and its old end. Of 300 new samples it plays 40 to 99, of 70 it
    // plays 40 to 69, and of 20 none, as the loop does not run.
    for (int frame = replacedAt; frame < std::min(soundLength, newLength); ++frame)
        expected[std::size_t(frame - replacedAt)] = 10.0f + float(frame);
    QCOMPARE(out, expected);

    // The next click plays the new table whole.
    const auto next = renderFrames(engine, recorder, done, 24000, 20);
    // The renders so far add up to exactly 24,000 frames, so `next` opens with a new click and
    // must hold the replacement from its first sample to its own length.
    expected.assign(next.size(), 0.0f);
    std::copy(replacement.begin(), replacement.end(), expected.begin());
    QCOMPARE(next, expected);
}

void TestZeltoclickerBase::long_sound_is_cut_with_debug_line()
{
    ZeltoclickerBase engine;
    engine.setDebugMode(true);
    Recorder recorder;
    std::vector<float> sound(3000);
    // Each sample holds its place plus one, so the cut can be read from the output: place 2047
    // holds 2048 and is the last one kept.
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = float(i + 1);
    engine.setClicks(std::vector<std::uint8_t>{1}.data(), 1);
    {
        CoutCapture captured;
        engine.assignFloatAudio(1, sound.data(), sound.size());
        // Compared whole, including the line's end, so an extra or missing debug line fails too.
        QCOMPARE(captured.text(), std::string("Wave file too long, have 3000 but max size is 2048, truncating\n"));
    }
    std::int64_t done = 0;
    const auto out = renderFrames(engine, recorder, done, 24000, 128);
    QCOMPARE(out[2047], 2048.0f);
    QCOMPARE(out[2048], 0.0f);
}

void TestZeltoclickerBase::division_change_debug_lines()
{
    ZeltoclickerBase engine;
    engine.setDebugMode(true);
    CoutCapture captured;
    engine.setDivision(8);
    engine.setBPM(100);
    engine.setBPM(140);
    // The values come from 120/8, 100/8 and 140/8. The last is 10,285.71 and is printed rounded to
    // the nearest frame, while the click grid itself goes on counting with the fraction.
    QCOMPARE(captured.text(), std::string("new division8\ncalculating new frames12000\n"
                                          "calculating new frames14400\ncalculating new frames10286\n"));
}

void TestZeltoclickerBase::throwing_callback_keeps_clicks_even()
{
    ZeltoclickerBase engine;
    assignMarkedSounds(engine);
    int calls = 0;
    // The callback throws on every click. An exception leaving render() would end the test here,
    // so the render step has to stop it and still lay the click's sound.
    engine.setCallback(
        [](void *count, int, int) {
            ++*static_cast<int *>(count);
            throw std::runtime_error("the program failed");
        },
        &calls);
    Recorder recorder;
    std::int64_t done = 0;
    const auto out = renderFrames(engine, recorder, done, 5 * 24000, 128);
    QCOMPARE(onsetsIn(out), (std::vector<std::int64_t>{0, 24000, 48000, 72000, 96000}));
    // Five calls for five clicks: a callback that threw is not dropped but called again next time.
    QCOMPARE(calls, 5);
}

// The three renders hold clicks at 0, then 24,000 and 48,000, then 72,000 and 96,000. The last two
// come after clearCallback and must reach neither recorder.
void TestZeltoclickerBase::replaced_callback_is_not_called()
{
    ZeltoclickerBase engine;
    Recorder first, second;
    engine.setCallback(&Recorder::record, &first);
    std::int64_t done = 0;
    renderFrames(engine, first, done, 24000, 128);
    engine.setCallback(&Recorder::record, &second);
    renderFrames(engine, second, done, 48000, 128);
    engine.clearCallback();
    renderFrames(engine, second, done, 48000, 128);
    QCOMPARE(first.beats.size(), std::size_t(1));
    QCOMPARE(second.beats.size(), std::size_t(2));
}

void TestZeltoclickerBase::periods_beyond_three_seconds_play_silence_after_sound()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    assignMarkedSounds(engine);
    engine.setDivision(3);
    engine.setBPM(20);  // 192000 frames, longer than any buffer the engine keeps
    std::int64_t done = 0;
    auto out = renderFrames(engine, recorder, done, 192000 * 3, 128);
    QCOMPARE(onsetsIn(out), (std::vector<std::int64_t>{0, 192000, 384000}));
    // Checks the long rest of the first period, where leftovers of a buffer shorter than the
    // period would show.
    QVERIFY(std::all_of(out.begin() + soundLength, out.begin() + 192000, [](float s) { return s == 0.0f; }));

    engine.setDivision(1);
    engine.setBPM(1);  // 240 s between clicks
    // The click under way is given up, so the slow grid starts at this render's first frame.
    engine.prepareStart();
    recorder.beats.clear();
    done = 0;
    // The ten extra frames bring in the second click, which starts on frame 11,520,000.
    out = renderFrames(engine, recorder, done, 11'520'000 + 10, 4096);
    QCOMPARE(onsetsIn(out), (std::vector<std::int64_t>{0, 11'520'000}));
    QCOMPARE(recorder.beats.size(), std::size_t(2));
}

void TestZeltoclickerBase::tempo_or_division_zero_clicks_nothing()
{
    for (const bool zeroTempo : {true, false}) {
        ZeltoclickerBase engine;
        Recorder recorder;
        engine.setCallback(&Recorder::record, &recorder);
        assignMarkedSounds(engine);
        std::int64_t done = 0;
        renderFrames(engine, recorder, done, 30000, 128);  // clicks at 0 and 24000
        if (zeroTempo)
            engine.setBPM(0);
        else
            engine.setDivision(0);
        // The largest 32-bit value stands for a period that never ends.
        QCOMPARE(engine.framesPerClick(), std::uint32_t(4294967295u));
        auto out = renderFrames(engine, recorder, done, 480000, 128);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
        // Still the two beats from before: a stopped grid must not report beats silently either.
        QCOMPARE(recorder.beats.size(), std::size_t(2));
        // Restored, the long-passed period starts the next click at once.
        if (zeroTempo)
            engine.setBPM(120);
        else
            engine.setDivision(4);
        // The position is far past 24,000 by now, so one click starts on the first frame. The
        // single frame beyond 24,000 brings in the click after it.
        out = renderFrames(engine, recorder, done, 24001, 128);
        QCOMPARE(onsetsIn(out), (std::vector<std::int64_t>{0, 24000}));
        // The count was only held up, not restarted: beats 1 and 2 came before the zero and beat 3
        // follows.
        QCOMPARE(recorder.beats[2].beat, 3);
    }
}

void TestZeltoclickerBase::more_clicks_than_frames_gives_one_per_frame()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    std::vector<std::uint8_t> many(40);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = std::uint8_t(i + 1);
    engine.setClicks(many.data(), many.size());  // only 32 are kept
    QCOMPARE(engine.clickCount(), std::uint8_t(32));
    // 65,535 times 255 is 16,711,425, more than N, so a click would be due about every 0.69
    // frames. The engine must limit itself to one per frame.
    engine.setBPM(65535);
    engine.setDivision(255);
    std::int64_t done = 0;
    renderFrames(engine, recorder, done, 64, 64);
    QCOMPARE(recorder.beats.size(), std::size_t(64));
    QCOMPARE(recorder.beats[31].beat, 32);
    // No sounds are assigned, but each click is still reported with its strength, here equal to
    // its beat number.
    QCOMPARE(recorder.beats[31].strength, 32);
    // The 33rd click wraps to beat 1, as beats 33 to 40 of the given pattern were not kept.
    QCOMPARE(recorder.beats[32].beat, 1);
}

void TestZeltoclickerBase::start_resets_to_beat_one()
{
    ZeltoclickerBase engine;
    Recorder recorder;
    engine.setCallback(&Recorder::record, &recorder);
    assignMarkedSounds(engine);
    std::int64_t done = 0;
    renderFrames(engine, recorder, done, 50000, 128);  // beats 1, 2, 3, in the middle of beat 3
    engine.prepareStart();
    recorder.beats.clear();
    // A single call is enough: the first frame must be beat 1's accent, although beat 3 was only
    // 2,000 frames along.
    const auto out = renderFrames(engine, recorder, done, 128, 128);
    QCOMPARE(out[0], 3.0f);
    QCOMPARE(recorder.beats.size(), std::size_t(1));
    QCOMPARE(recorder.beats[0].beat, 1);
}

void TestZeltoclickerBase::replacements_while_another_thread_renders_data()
{
    QTest::addColumn<ZeltoclickerBase::ReadBarrier>("barrier");
    QTest::newRow("full fence in the render step") << ZeltoclickerBase::ReadBarrier::fence;
    QTest::newRow("process-wide barrier from the replacing thread") << ZeltoclickerBase::ReadBarrier::processWide;
}

// One thread renders without pause while this one replaces sounds and the callback 3,000 times
// over. Three things count: no read mixes two tables, no listener is called once dropped, and
// callbacks do happen.
void TestZeltoclickerBase::replacements_while_another_thread_renders()
{
    QFETCH(ZeltoclickerBase::ReadBarrier, barrier);
    EngineWithBarrier engine(barrier);
    // The engine did not take the barrier asked for, so running on would test the other row's
    // barrier again.
    if (engine.readBarrier() != barrier)
        QSKIP("membarrier is not available here");

    // 900/100: a click every 128 frames. Calls of 100 frames start clicks and continue them, so
    // both kinds of table read meet the replacements.
    engine.setBPM(900);
    engine.setDivision(100);
    const std::uint8_t pattern[] = {1, 2};
    engine.setClicks(pattern, std::size(pattern));
    // Listeners stay on the heap until the end of the test, so their addresses hold while the
    // vector grows, and a late call is counted instead of touching freed memory.
    std::vector<std::unique_ptr<Listener>> listeners;
    listeners.push_back(std::make_unique<Listener>());
    Listener *current = listeners.back().get();
    engine.setCallback(&Listener::beat, current);

    // Every table is one value throughout, its number, so a table rewritten while it is read shows
    // as a change of value inside one read. (Under AddressSanitizer a read of a freed one fails.)
    std::vector<float> samples(ZeltoclickerBase::waveSize);
    int tableNumber = 0;
    const auto replaceSound = [&](std::uint8_t strength) {
        // Raised before use, so no table has the value 0, which the reader takes for silence.
        // Numbers up to 3,002 are exact in a float.
        ++tableNumber;
        // Spreads the lengths over 1 to waveSize, so replacements are sometimes shorter and
        // sometimes longer than the sound they meet.
        const std::size_t length = 1 + std::size_t(tableNumber * 7919) % ZeltoclickerBase::waveSize;
        std::fill_n(samples.begin(), length, float(tableNumber));
        engine.assignFloatAudio(strength, samples.data(), length);
    };
    replaceSound(1);
    replaceSound(2);

    constexpr unsigned long perCall = 100;
    // Has to match the tempo and division set above, as the reader works out the click starts from
    // it alone.
    constexpr std::uint64_t period = 128;
    std::atomic<std::uint64_t> calls{0};
    std::atomic<bool> stop{false};
    // Not atomic: only the rendering thread writes it, and it is read after the join.
    std::uint64_t tornReads = 0;
    // No check that can return early may stand between here and the join, since destroying a
    // thread that is still joinable ends the program.
    std::thread audio([&] {
        std::vector<float> out(perCall);
        for (std::uint64_t done = 0; !stop.load(std::memory_order_relaxed); done += perCall) {
            engine.render(out.data(), perCall);
            // Each piece between click starts comes from one table: one value, then silence.
            for (std::size_t from = 0; from < perCall;) {
                // Ends the piece at the next click start or the call's end. In the second call,
                // `done` is 100, so the pieces are frames 0 to 27 and 28 to 99. A new call always
                // begins a new piece, as a table may be replaced between calls.
                const std::size_t to = std::min<std::size_t>(perCall, from + period - (done + from) % period);
                std::size_t i = from;
                while (i < to && out[i] == out[from])
                    ++i;
                while (i < to && out[i] == 0.0f)
                    ++i;
                // Anything left after one run of a single value and one of zeros means a second
                // table's value, or sound after silence, within one read.
                if (i != to)
                    ++tornReads;
                from = to;
            }
            // Counted after the output is checked, so a waiting thread sees the count rise only
            // once a whole render call is over.
            calls.fetch_add(1, std::memory_order_release);
        }
    });

    // Each replacement waits for a render call after the one before, so every one meets a
    // running render step however the threads are scheduled.
    const auto awaitRender = [&calls](std::uint64_t after) {
        while (calls.load(std::memory_order_acquire) <= after)
            std::this_thread::yield();
    };
    for (int round = 0; round < 3000; ++round) {
        // Takes the count as it is now and waits for it to rise, so at least one call ends between
        // two replacements.
        awaitRender(calls.load(std::memory_order_acquire));
        replaceSound(std::uint8_t(1 + round % 2));
        // Every third round changes the callback as well. Multiples of three are even and odd by
        // turns, so setting and clearing alternate: set at 0, cleared at 3, set at 6.
        if (round % 3 == 0) {
            // Replaced and cleared by turns; a dropped listener must hear nothing from here on.
            Listener *dropped = current;
            if (round % 2 == 0) {
                listeners.push_back(std::make_unique<Listener>());
                current = listeners.back().get();
                engine.setCallback(&Listener::beat, current);
            } else {
                engine.clearCallback();
                current = nullptr;
            }
            // Marked only after the engine's call has returned; marking earlier would count calls
            // that were still allowed. After a clear there is no listener to mark.
            if (dropped)
                dropped->dropped.store(true, std::memory_order_relaxed);
        }
    }
    // Lets one more render call meet the last replacement before the thread is told to stop.
    awaitRender(calls.load(std::memory_order_acquire));
    stop.store(true, std::memory_order_relaxed);
    // After the join, the plain `tornReads` and the listeners' counts are final and may be read
    // here.
    audio.join();

    QCOMPARE(tornReads, std::uint64_t(0));
    int beats = 0, lateBeats = 0;
    for (const auto &listener : listeners) {
        beats += listener->calls.load();
        lateBeats += listener->callsAfterDrop.load();
    }
    QCOMPARE(lateBeats, 0);
    QVERIFY(beats > 0);  // the callback was called amid its replacements, not only dropped
}

QTEST_APPLESS_MAIN(TestZeltoclickerBase)
#include "tst_zeltoclicker_base.moc"
