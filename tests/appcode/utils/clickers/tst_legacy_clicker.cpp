#include "appcode/playing/beat_pump.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "clicker_test_support.h"

#include <QtTest>

using namespace std::chrono_literals;
using Clock = RecordingPlayer::Clock;

namespace {

// The period of one click, from the tempo in whole nanoseconds as the test works it out.
Clock::duration period(int bpm, int division)
{
    return std::chrono::nanoseconds(240'000'000'000LL / (std::int64_t(bpm) * division));
}

// The fault in the schedule the worker aimed at, if any (judged by the due times, not by when the
// machine let it run): each beat is due one period after the one before it, or, where the worker
// woke a whole period late, at least two periods after it (the grid starts afresh from that wake-up
// instead of rushing). No beat sounds before it is due. `exact` counts the gaps of one period.
QString grid_fault(const std::vector<RecordingPlayer::Play> &plays, Clock::duration interval, int *exact = nullptr)
{
    int on_grid = 0;
    for (std::size_t i = 0; i < plays.size(); ++i) {
        if (plays[i].at < plays[i].due)
            return QStringLiteral("beat %1 sounded before it was due").arg(i);
        if (i == 0)
            continue;
        const Clock::duration gap = plays[i].due - plays[i - 1].due;
        if (std::chrono::abs(gap - interval) <= 1ns)
            ++on_grid;
        else if (gap < 2 * interval)
            return QStringLiteral("beat %1 is due %2 ns after the one before, the period is %3 ns")
                .arg(i)
                .arg(std::chrono::nanoseconds(gap).count())
                .arg(std::chrono::nanoseconds(interval).count());
    }
    if (exact)
        *exact = on_grid;
    return {};
}

}  // namespace

class TestLegacyClicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void beats_follow_the_pattern_data();
    void beats_follow_the_pattern();
    void shortened_pattern_finishes_the_beat_then_restarts();
    void stop_and_start_at_once_leave_one_worker();
    void schedule_keeps_the_grid_data();
    void schedule_keeps_the_grid();
    void retune_measures_from_the_last_beat();
    void empty_pattern_or_zero_tempo_clicks_nothing();
    void beats_start_when_the_output_plays();
    void one_live_engine_and_destroy();
    void worker_touches_only_what_it_shares();

private:
    std::shared_ptr<LegacyClicker> make_engine();
    std::unique_ptr<TestApp> app;
    std::shared_ptr<RecordingRouter> router;
    std::shared_ptr<RecordingPlayer> player;
    std::shared_ptr<LegacyClicker> engine;
};

// How long a condition may take before it counts as a hang: far beyond a busy machine's lateness.
constexpr int hang_guard = 30000;

void TestLegacyClicker::init()
{
    app = std::make_unique<TestApp>();
    router = std::make_shared<RecordingRouter>();
    app->visual_clicker = router;
    BeatPump::instance().set_router(router);
    engine = make_engine();
}

void TestLegacyClicker::cleanup()
{
    if (engine) {
        engine->stop();
        engine->destroy();
    }
    engine.reset();
    app.reset();
}

std::shared_ptr<LegacyClicker> TestLegacyClicker::make_engine()
{
    player = std::make_shared<RecordingPlayer>();
    ClickEngineSetup setup;
    setup.sample_name = QStringLiteral("wood");
    return LegacyClicker::create(setup, player);
}

void TestLegacyClicker::beats_follow_the_pattern_data()
{
    QTest::addColumn<QList<int>>("pattern");
    QTest::addColumn<QList<int>>("expected");  // count, strength pairs of the first reports
    QTest::newRow("accent first") << QList<int>{2, 1, 1, 1} << QList<int>{1, 2, 2, 1, 3, 1, 4, 1, 1, 2};
    QTest::newRow("silent beat unreported") << QList<int>{0, 1, 3} << QList<int>{2, 1, 3, 3, 2, 1, 3, 3};
    QTest::newRow("one beat") << QList<int>{3} << QList<int>{1, 3, 1, 3, 1, 3};
}

void TestLegacyClicker::beats_follow_the_pattern()
{
    QFETCH(QList<int>, pattern);
    QFETCH(QList<int>, expected);
    QCOMPARE(player->loaded.size(), size_t(3));
    QCOMPARE(player->loaded[1], std::make_pair(2, QStringLiteral("./res/snd/wood/click_accent.wav")));

    engine->start(600, pattern, 8);  // a click every 0.05 s
    const size_t want = size_t(expected.size() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= want, hang_guard);
    engine->stop();
    std::vector<Beat> want_beats;
    for (qsizetype i = 0; i < expected.size(); i += 2)
        want_beats.push_back({expected[i], expected[i + 1]});
    const std::vector<Beat> got(router->beats.begin(), router->beats.begin() + qsizetype(want));
    QCOMPARE(got, want_beats);
    // Every report had its sound, and only those.
    const auto plays = player->plays();
    QVERIFY(plays.size() >= want);
    for (size_t i = 0; i < want; ++i)
        QCOMPARE(plays[i].strength, want_beats[i].strength);
    // The player holds its output only while the engine clicks.
    QCOMPARE(player->running(), (std::vector<bool>{true, false}));
}

void TestLegacyClicker::shortened_pattern_finishes_the_beat_then_restarts()
{
    // The change lands between beats 3 and 4, 0.5 s apart. The worker sounds a beat holding the
    // pattern, so a change after which the player still holds three beats landed there; a machine
    // too busy to land it in time plays the bar again.
    for (int attempt = 1;; ++attempt) {
        engine->start(120, {2, 1, 1, 3}, 4);
        QTRY_VERIFY_WITH_TIMEOUT(player->plays().size() >= 3, hang_guard);
        if (player->plays().size() == 3) {
            engine->set_clicks({2, 1, 1});
            if (player->plays().size() == 3)
                break;
        }
        QVERIFY2(attempt < 10, "the change never landed between beats 3 and 4");
        cleanup();
        init();
    }
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 6, hang_guard);
    engine->stop();
    const std::vector<Beat> got(router->beats.begin() + 3, router->beats.begin() + 6);
    QCOMPARE(got, (std::vector<Beat>{{4, 1}, {1, 2}, {2, 1}}));
}

void TestLegacyClicker::stop_and_start_at_once_leave_one_worker()
{
    engine->start(240, {2, 1, 1, 1}, 4);  // 0.25 s apart
    QTRY_VERIFY_WITH_TIMEOUT(!router->beats.empty(), hang_guard);
    for (int i = 0; i < 5; ++i) {  // well within one wake-up of each other
        engine->stop();
        engine->start(240, {2, 1, 1, 1}, 4);
    }
    // Only the loop's last worker can still sound (a start returns only once no older one will).
    // It sounds its beat 1 whenever it first runs, late on a busy machine: wait for a beat of it,
    // so none of it falls after the stamp, its next being 0.25 s away.
    const size_t played = player->plays().size();
    QTRY_VERIFY_WITH_TIMEOUT(player->plays().size() > played, hang_guard);
    const Clock::time_point last_start = Clock::now();
    engine->start(240, {2, 1, 1, 1}, 4);  // a start without a stop replaces the worker too
    const auto played_since = [&] {
        const auto plays = player->plays();
        return std::count_if(plays.begin(), plays.end(), [&](const auto &p) { return p.due >= last_start; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(played_since() >= 5, hang_guard);
    engine->stop();
    // Whatever the earlier runs left, the last run's beats form one bar at one tempo: a second
    // worker would put beats between them or repeat a count.
    std::vector<RecordingPlayer::Play> last_run;
    for (const auto &p : player->plays())
        if (p.due >= last_start)
            last_run.push_back(p);
    QVERIFY2(last_run.size() >= 2, qPrintable(QString::number(last_run.size())));
    QCOMPARE(last_run[0].strength, 2);
    for (size_t i = 1; i < last_run.size(); ++i)
        QCOMPARE(last_run[i].strength, i % 4 == 0 ? 2 : 1);
    const QString fault = grid_fault(last_run, period(240, 4));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTRY_COMPARE_WITH_TIMEOUT(LegacyClicker::live_workers(), 0, hang_guard);
}

void TestLegacyClicker::schedule_keeps_the_grid_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("division");
    QTest::addColumn<int>("run_ms");
    QTest::newRow("130 in quarters") << 130 << 4 << 2500;  // a period of no whole microseconds
    QTest::newRow("300 in sixteenths") << 300 << 16 << 1500;
    QTest::newRow("30 in triplet halves") << 30 << 3 << 6000;  // the slowest: longer than a wake-up
}

void TestLegacyClicker::schedule_keeps_the_grid()
{
    QFETCH(int, bpm);
    QFETCH(int, division);
    QFETCH(int, run_ms);
    engine->start(bpm, {1}, division);
    QTest::qWait(run_ms);
    engine->stop();
    const auto plays = player->plays();
    QVERIFY2(plays.size() >= 3, qPrintable(QString::number(plays.size())));
    // Late wake-ups may restart the grid now and then, never most of the time.
    int exact = 0;
    const QString fault = grid_fault(plays, period(bpm, division), &exact);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(exact * 2 >= int(plays.size() - 1), qPrintable(QStringLiteral("%1 of %2").arg(exact).arg(plays.size() - 1)));
}

void TestLegacyClicker::retune_measures_from_the_last_beat()
{
    engine->start(120, {1}, 4);  // 0.5 s
    QTRY_VERIFY_WITH_TIMEOUT(player->plays().size() >= 2, hang_guard);
    engine->set_bpm(240);  // 0.25 s, counted from the beat just sounded
    QTRY_VERIFY_WITH_TIMEOUT(player->plays().size() >= 5, hang_guard);
    engine->stop();
    const auto plays = player->plays();
    const auto retuned = std::find_if(plays.begin() + 1, plays.end(), [&](const RecordingPlayer::Play &p) {
        return p.due - plays[0].due != period(120, 4) * (&p - plays.data());
    });
    QVERIFY(retuned != plays.end());
    const QString fault = grid_fault({retuned - 1, plays.end()}, period(240, 4));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestLegacyClicker::empty_pattern_or_zero_tempo_clicks_nothing()
{
    engine->start(0, {1, 1}, 4);
    QTest::qWait(250);
    QVERIFY(player->plays().empty());
    engine->set_clicks({});
    engine->set_bpm(600);
    QTest::qWait(250);
    QVERIFY(player->plays().empty());
    engine->set_clicks({3});
    QTRY_VERIFY_WITH_TIMEOUT(!router->beats.empty(), hang_guard);
    QCOMPARE(router->beats.front(), (Beat{1, 3}));
}

void TestLegacyClicker::beats_start_when_the_output_plays()
{
    player->output_waiting = true;
    engine->start(600, {2, 1, 1}, 8);  // a click every 0.05 s
    QTest::qWait(400);
    QVERIFY(router->beats.empty());  // nothing sounds or shows while the output sleeps
    QVERIFY(player->plays().empty());
    const Clock::time_point woke = Clock::now();
    player->output_waiting = false;
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 4, hang_guard);
    // The bar starts at the wake-up, beat 1 first, its due time then and not before.
    QCOMPARE(router->beats[0], (Beat{1, 2}));
    QCOMPARE(router->beats[1], (Beat{2, 1}));
    const std::vector<RecordingPlayer::Play> plays = player->plays();
    QVERIFY(plays[0].due >= woke);
    QCOMPARE(grid_fault(plays, period(600, 8)), QString());
}

void TestLegacyClicker::one_live_engine_and_destroy()
{
    const auto again = LegacyClicker::create({}, std::make_shared<RecordingPlayer>());
    QCOMPARE(again.get(), engine.get());

    engine->destroy();
    const auto fresh = LegacyClicker::create({}, std::make_shared<RecordingPlayer>());
    QVERIFY(fresh.get() != engine.get());

    // A tab that kept the destroyed engine cannot make it click beside the new one.
    engine->start(600, {1}, 8);
    engine->set_bpm(120);
    engine->stop();
    QTest::qWait(150);
    QVERIFY(router->beats.empty());
    fresh->destroy();
}

void TestLegacyClicker::worker_touches_only_what_it_shares()
{
    // Engines, players and the application end while a worker sleeps or is about to sound a beat.
    // A worker that reached past what it shares with its engine shows here, at once under
    // AddressSanitizer or ThreadSanitizer, and as a crash or a stray beat otherwise.
    cleanup();
    std::weak_ptr<RecordingPlayer> last_player;
    for (int round = 0; round < 3000; ++round) {
        app = std::make_unique<TestApp>();
        auto round_player = std::make_shared<RecordingPlayer>();
        last_player = round_player;
        auto round_engine = LegacyClicker::create({}, std::move(round_player));
        round_engine->start(3000, {1, 2}, 16);  // 1.25 ms apart: a beat is nearly always at hand
        if (round % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(round % 2000));
        if (round % 2 == 0)
            round_engine->stop();
        if (round % 5 != 0)
            round_engine->destroy();
        round_engine.reset();
        app.reset();
    }
    // Nothing is left running, and the last player went with its engine, not with a worker.
    QVERIFY(last_player.expired());
    QTRY_COMPARE_WITH_TIMEOUT(LegacyClicker::live_workers(), 0, hang_guard);
}

QTEST_MAIN(TestLegacyClicker)
#include "tst_legacy_clicker.moc"
