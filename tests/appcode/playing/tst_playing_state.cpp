// The playing state without a display: bounds, steps, silence on equal writes, and the calls the
// click engine receives.

#include "appcode/playing/click_engine.h"
#include "appcode/playing/playing_state.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Writes every call with its arguments into one log, so the order across operations shows. The log
// outlives the engine, so a test can check that a released engine heard nothing.
class RecordingEngine : public ClickEngine
{
public:
    // Keeps a reference, not a copy, so the caller's list must outlive the engine.
    explicit RecordingEngine(QStringList &out) : log(out) {}
    QString name() const override { return "recording"; }
    void start(int bpm, const QList<int> &clicks_params, int division) override
    {
        // Yields for example "start 121 [2,1,1,1,0] 6": tempo, pattern, division. The tests
        // compare these strings literally, so a change of format here breaks their expectations.
        log << QString("start %1 %2 %3").arg(bpm).arg(text(clicks_params)).arg(division);
    }
    void stop() override { log << "stop"; }
    void destroy() override { log << "destroy"; }
    void set_bpm(int value) override { log << QString("set_bpm %1").arg(value); }
    void set_clicks(const QList<int> &clicks_params) override { log << "set_clicks " + text(clicks_params); }
    void set_division(int division) override { log << QString("set_division %1").arg(division); }

    // Turns {2, 1, 1} into "[2,1,1]", with no spaces, and an empty list into "[]".
    static QString text(const QList<int> &pattern)
    {
        QStringList items;
        for (int strength : pattern)
            items << QString::number(strength);
        return "[" + items.join(',') + "]";
    }
    QStringList &log;
};

}  // namespace

// Each test builds its own PlayingState, so no init or cleanup is needed and every case begins
// from the defaults. Signal spies count what the state announces, while a RecordingEngine, where
// one is set, shows what is passed on to the engine.
class TestPlayingState : public QObject
{
    Q_OBJECT
private slots:
    void starts_from_the_defaults();
    void tempo_is_clamped_and_equal_writes_are_silent_data();
    void tempo_is_clamped_and_equal_writes_are_silent();
    void pattern_outside_its_bounds_is_refused_data();
    void pattern_outside_its_bounds_is_refused();
    void division_and_label_data();
    void division_and_label();
    void count_steps_stop_at_the_bounds();
    void division_steps_do_not_wrap();
    void tempo_steps_clamp();
    void strength_at_writes_one_beat();
    void beat_stays_within_the_row();
    void engine_follows_every_change_in_order();
    void released_engine_gets_no_calls();
};

// Later tests count on these values: rows marked silent write the default again, and refused
// writes are expected to leave it in place. Changing a default means revisiting those tables.
void TestPlayingState::starts_from_the_defaults()
{
    PlayingState state;
    QCOMPARE(state.current_tempo(), 120);
    QCOMPARE(state.clicks_params(), (QList<int>{2, 1, 1, 1}));
    QCOMPARE(state.count_to(), 4);
    QCOMPARE(state.division(), 4);
    QCOMPARE(state.division_label(), QString("4"));
    QCOMPARE(state.current_beat(), 0);
    QVERIFY(!state.engine());
}

// The emitted column is the total over all the writes the test makes for a row, not over the first
// alone. A tempo out of range is pulled to 30 or 300, and that counts as one change because the
// start is 120.
void TestPlayingState::tempo_is_clamped_and_equal_writes_are_silent_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");  // not "signals": Qt defines it as a macro
    QTest::newRow("same value is silent") << 120 << 120 << 0;
    QTest::newRow("inside the range") << 97 << 97 << 1;
    QTest::newRow("lowest") << 30 << 30 << 1;
    QTest::newRow("highest") << 300 << 300 << 1;
    QTest::newRow("just above") << 301 << 300 << 1;
    QTest::newRow("far above") << std::numeric_limits<int>::max() << 300 << 1;
    QTest::newRow("just below") << 29 << 30 << 1;
    QTest::newRow("zero") << 0 << 30 << 1;
    QTest::newRow("negative") << -500 << 30 << 1;
}

void TestPlayingState::tempo_is_clamped_and_equal_writes_are_silent()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QFETCH(int, emitted);
    PlayingState state;
    QStringList log;
    // The test holds this shared pointer to the end, because the state does not keep its engine
    // alive.
    auto engine = std::make_shared<RecordingEngine>(log);
    state.set_engine(engine);
    QSignalSpy changed(&state, &PlayingState::current_tempo_changed);
    state.set_current_tempo(value);
    state.set_current_tempo(value);     // a second, equal write must stay silent
    // With 301, the first write moves 120 to 300 and signals once. The second is clamped to 300
    // again and this one writes 300 directly, so neither may add a signal or an engine call.
    state.set_current_tempo(expected);  // so must the value it was clamped to
    QCOMPARE(state.current_tempo(), expected);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(log.size(), emitted);  // the engine hears only real changes too
}

// Unlike a tempo, a bad pattern is refused whole, not clamped: 1 to 12 beats, each of strength 0
// to 3. The count signal is expected only when the length changes, so {0, 3, 1, 2} gives one
// pattern signal and no count signal.
void TestPlayingState::pattern_outside_its_bounds_is_refused_data()
{
    QTest::addColumn<QList<int>>("pattern");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("pattern_signals");
    QTest::addColumn<int>("count_signals");
    QTest::newRow("same pattern is silent") << QList<int>{2, 1, 1, 1} << true << 0 << 0;
    QTest::newRow("same length, other strengths") << QList<int>{0, 3, 1, 2} << true << 1 << 0;
    QTest::newRow("one beat") << QList<int>{3} << true << 1 << 1;
    QTest::newRow("twelve beats") << QList<int>(12, 1) << true << 1 << 1;
    QTest::newRow("empty") << QList<int>{} << false << 0 << 0;
    QTest::newRow("thirteen beats") << QList<int>(13, 1) << false << 0 << 0;
    QTest::newRow("strength above 3") << QList<int>{2, 4} << false << 0 << 0;
    QTest::newRow("negative strength") << QList<int>{-1, 1} << false << 0 << 0;
}

void TestPlayingState::pattern_outside_its_bounds_is_refused()
{
    QFETCH(QList<int>, pattern);
    QFETCH(bool, accepted);
    QFETCH(int, pattern_signals);
    QFETCH(int, count_signals);
    PlayingState state;
    QSignalSpy pattern_changed(&state, &PlayingState::clicks_params_changed);
    QSignalSpy count_changed(&state, &PlayingState::count_to_changed);
    QCOMPARE(state.set_clicks_params(pattern), accepted);
    // The repeat must add no signal, whether the first write was accepted or refused.
    state.set_clicks_params(pattern);
    const QList<int> expected = accepted ? pattern : QList<int>{2, 1, 1, 1};
    QCOMPARE(state.clicks_params(), expected);
    QCOMPARE(state.count_to(), expected.size());
    QCOMPARE(pattern_changed.count(), pattern_signals);
    QCOMPARE(count_changed.count(), count_signals);
}

// Allowed divisions are 3, 4, 6, 8, 12 and 16. Any other value leaves the default 4 and is not
// moved to a neighbour, as the row with 5 shows.
void TestPlayingState::division_and_label_data()
{
    QTest::addColumn<int>("division");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("emitted");
    QTest::newRow("half-note triplets") << 3 << 3 << "2t" << 1;
    QTest::newRow("quarters again is silent") << 4 << 4 << "4" << 0;
    QTest::newRow("quarter triplets") << 6 << 6 << "4t" << 1;
    QTest::newRow("eighths") << 8 << 8 << "8" << 1;
    QTest::newRow("eighth triplets") << 12 << 12 << "8t" << 1;
    QTest::newRow("sixteenths") << 16 << 16 << "16" << 1;
    QTest::newRow("between two allowed") << 5 << 4 << "4" << 0;
    QTest::newRow("zero") << 0 << 4 << "4" << 0;
    QTest::newRow("negative of an allowed one") << -8 << 4 << "4" << 0;
    QTest::newRow("beyond the last") << 32 << 4 << "4" << 0;
}

void TestPlayingState::division_and_label()
{
    QFETCH(int, division);
    QFETCH(int, expected);
    QFETCH(QString, label);
    QFETCH(int, emitted);
    PlayingState state;
    QStringList log;
    auto engine = std::make_shared<RecordingEngine>(log);
    state.set_engine(engine);
    QSignalSpy changed(&state, &PlayingState::division_changed);
    // The setter returns true exactly when the value is allowed. Refused rows expect the old 4,
    // which differs from what they write, so this comparison yields false for them; writing 4
    // again yields true though nothing changes.
    QCOMPARE(state.set_division(division), division == expected);
    state.set_division(division);
    QCOMPARE(state.division(), expected);
    QCOMPARE(state.division_label(), label);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(log, emitted ? QStringList{QString("set_division %1").arg(expected)} : QStringList{});
}

void TestPlayingState::count_steps_stop_at_the_bounds()
{
    PlayingState state;
    state.more_count();
    QCOMPARE(state.clicks_params(), (QList<int>{2, 1, 1, 1, 1}));  // a new beat is normal
    QCOMPARE(state.count_to(), 5);

    // The strong last beat shows that removal goes by position: {2, 1, 3} becomes {2, 1}.
    state.set_clicks_params({2, 1, 3});
    state.less_count();
    QCOMPARE(state.clicks_params(), (QList<int>{2, 1}));  // the last beat goes whatever its strength

    // One beat is the lower bound, so this step must leave the pattern as it is.
    state.set_clicks_params({2});
    QSignalSpy changed(&state, &PlayingState::clicks_params_changed);
    state.less_count();
    QCOMPARE(state.clicks_params(), QList<int>{2});

    state.set_clicks_params(QList<int>(12, 3));
    // Filling the row with twelve beats has itself signalled; clearing leaves only what the
    // refused step might add.
    changed.clear();
    state.more_count();
    QCOMPARE(state.count_to(), 12);
    QCOMPARE(changed.count(), 0);
}

void TestPlayingState::division_steps_do_not_wrap()
{
    PlayingState state;
    state.less_division();
    QCOMPARE(state.division(), 3);
    QCOMPARE(state.division_label(), QString("2t"));
    QSignalSpy changed(&state, &PlayingState::division_changed);
    state.less_division();
    QCOMPARE(state.division(), 3);

    // From 3 the steps climb through the allowed values. The second 16 is a sixth step at the top
    // that changes nothing, hence five signals for six calls.
    for (int expected : {4, 6, 8, 12, 16, 16}) {
        state.more_division();
        QCOMPARE(state.division(), expected);
    }
    QCOMPARE(changed.count(), 5);
}

void TestPlayingState::tempo_steps_clamp()
{
    PlayingState state;
    state.set_current_tempo(298);
    // 298 + 5 would be 303, so the step lands on 300 and is shortened, not refused.
    state.step_tempo(5);
    QCOMPARE(state.current_tempo(), 300);
    QSignalSpy changed(&state, &PlayingState::current_tempo_changed);
    state.step_tempo(5);
    QCOMPARE(changed.count(), 0);

    state.set_current_tempo(32);
    state.step_tempo(-5);
    QCOMPARE(state.current_tempo(), 30);
    state.step_tempo(std::numeric_limits<int>::min());  // no wrap-around to a high tempo
    QCOMPARE(state.current_tempo(), 30);
    // 30 plus the largest int does not fit an int, so this passes only if the sum is bounded
    // without overflowing.
    state.step_tempo(std::numeric_limits<int>::max());
    QCOMPARE(state.current_tempo(), 300);
}

// Positions count from 0, so position 2 is the third beat. Position 4 is already past a row of
// four, and strength 4 is above the highest, 3; both are refused and leave the pattern alone.
void TestPlayingState::strength_at_writes_one_beat()
{
    PlayingState state;
    QSignalSpy pattern_changed(&state, &PlayingState::clicks_params_changed);
    QSignalSpy count_changed(&state, &PlayingState::count_to_changed);
    QVERIFY(state.set_strength_at(2, 3));
    QCOMPARE(state.clicks_params(), (QList<int>{2, 1, 3, 1}));
    QVERIFY(state.set_strength_at(2, 3));  // equal: accepted, silent
    QVERIFY(!state.set_strength_at(4, 1));
    QVERIFY(!state.set_strength_at(-1, 1));
    QVERIFY(!state.set_strength_at(0, 4));
    QCOMPARE(state.clicks_params(), (QList<int>{2, 1, 3, 1}));
    QCOMPARE(pattern_changed.count(), 1);
    QCOMPARE(count_changed.count(), 0);
}

// Beats count from 1 and 0 means that none is lit, so a row of four accepts 4 and refuses 5,
// unlike the positions taken by set_strength_at.
void TestPlayingState::beat_stays_within_the_row()
{
    PlayingState state;
    QSignalSpy changed(&state, &PlayingState::current_beat_changed);
    QVERIFY(state.set_current_beat(4));
    QVERIFY(!state.set_current_beat(5));
    QVERIFY(!state.set_current_beat(-1));
    QCOMPARE(state.current_beat(), 4);

    // Any pattern change rebuilds the row unlit; so does a stop.
    state.set_strength_at(0, 3);
    QCOMPARE(state.current_beat(), 0);
    state.set_current_beat(2);
    state.stop_click();
    QCOMPARE(state.current_beat(), 0);
    // The four changes are to 4, back to 0 with the new pattern, to 2, and to 0 with the stop. The
    // two refused writes add none.
    QCOMPARE(changed.count(), 4);
}

// One log for every kind of call lets a single comparison check order as well as content. The
// tempo goes 120, 121, 140 and the division 4, 6, 12, 8.
void TestPlayingState::engine_follows_every_change_in_order()
{
    PlayingState state;
    QStringList log;
    auto engine = std::make_shared<RecordingEngine>(log);
    state.set_engine(engine);
    // Sent while stopped as well: the next start uses them.
    state.step_tempo(1);
    state.more_count();
    state.set_strength_at(4, 0);
    state.more_division();
    // The start carries the full settings gathered while stopped, so the engine need not have kept
    // the earlier calls.
    state.start_click();
    state.set_current_tempo(140);
    state.less_count();
    state.set_division(12);
    state.less_division();
    state.stop_click();
    state.stop_click();  // a stop is sent even when nothing plays
    QCOMPARE(log, (QStringList{"set_bpm 121", "set_clicks [2,1,1,1,1]", "set_clicks [2,1,1,1,0]", "set_division 6",
                               "start 121 [2,1,1,1,0] 6", "set_bpm 140", "set_clicks [2,1,1,1]", "set_division 12",
                               "set_division 8", "stop", "stop"}));
}

void TestPlayingState::released_engine_gets_no_calls()
{
    PlayingState state;
    QStringList log;
    auto engine = std::make_shared<RecordingEngine>(log);
    state.set_engine(engine);
    // This drops the last owning pointer, so engine() must now be null. If the state held an
    // owning pointer, the engine would live on and log the calls below.
    engine.reset();  // the application let it go: the state does not keep it alive
    QVERIFY(!state.engine());
    state.set_current_tempo(90);
    state.more_count();
    state.more_division();
    // Starting and stopping with no engine must simply do nothing, not reach through a null
    // pointer.
    state.start_click();
    state.stop_click();
    QCOMPARE(state.current_tempo(), 90);  // the state still changes
    QCOMPARE(state.count_to(), 5);
    QCOMPARE(state.division(), 6);
    // An empty log also shows that letting the engine go did not make the state call destroy on
    // it.
    QVERIFY(log.isEmpty());
}

// A core application is enough: neither the state nor the recording engine needs a display.
QTEST_GUILESS_MAIN(TestPlayingState)
#include "tst_playing_state.moc"
