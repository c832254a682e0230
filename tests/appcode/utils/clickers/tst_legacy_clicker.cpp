#include "appcode/utils/clickers/beat_pump.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "clicker_test_support.h"

#include <QtTest>

using namespace std::chrono_literals;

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
    void average_tempo_is_the_set_tempo_data();
    void average_tempo_is_the_set_tempo();
    void empty_pattern_or_zero_tempo_clicks_nothing();
    void one_live_engine_and_destroy();

private:
    std::shared_ptr<LegacyClicker> make_engine();
    std::unique_ptr<TestApp> app;
    std::shared_ptr<RecordingRouter> router;
    std::shared_ptr<RecordingPlayer> player;
    std::shared_ptr<LegacyClicker> engine;
};

void TestLegacyClicker::init()
{
    app = std::make_unique<TestApp>();
    app->audio_preferences[QStringLiteral("sample_name")] = QStringLiteral("wood");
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
    return LegacyClicker::create(player);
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
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= want, 3000);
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
}

void TestLegacyClicker::shortened_pattern_finishes_the_beat_then_restarts()
{
    engine->start(300, {2, 1, 1, 3}, 4);  // 0.2 s apart
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 3, 3000);
    QCOMPARE(router->beats.size(), size_t(3));  // beat 4 is still ahead
    engine->set_clicks({2, 1, 1});
    QTRY_VERIFY_WITH_TIMEOUT(router->beats.size() >= 6, 3000);
    engine->stop();
    const std::vector<Beat> got(router->beats.begin() + 3, router->beats.begin() + 6);
    QCOMPARE(got, (std::vector<Beat>{{4, 1}, {1, 2}, {2, 1}}));
}

void TestLegacyClicker::stop_and_start_at_once_leave_one_worker()
{
    engine->start(240, {2, 1, 1, 1}, 4);  // 0.25 s apart
    QTRY_VERIFY_WITH_TIMEOUT(!router->beats.empty(), 2000);
    for (int i = 0; i < 5; ++i) {  // well within one wake-up of each other
        engine->stop();
        engine->start(240, {2, 1, 1, 1}, 4);
    }
    engine->start(240, {2, 1, 1, 1}, 4);  // a start without a stop replaces the worker too
    // Beat 1 sounds as the worker begins; what follows must be one bar at one tempo.
    const auto after_beat_one = RecordingPlayer::Clock::now() + 20ms;
    QTest::qWait(1100);
    engine->stop();
    std::vector<RecordingPlayer::Play> after;
    for (const auto &p : player->plays())
        if (p.at >= after_beat_one)
            after.push_back(p);
    QVERIFY2(after.size() >= 3 && after.size() <= 5, qPrintable(QString::number(after.size())));
    for (size_t i = 1; i < after.size(); ++i)
        QVERIFY(after[i].at - after[i - 1].at > 200ms);
    QCOMPARE(after[0].strength, 1);
    QCOMPARE(after[1].strength, 1);
    QCOMPARE(after[2].strength, 1);
}

void TestLegacyClicker::average_tempo_is_the_set_tempo_data()
{
    QTest::addColumn<int>("bpm");
    QTest::addColumn<int>("division");
    QTest::addColumn<int>("run_ms");
    QTest::newRow("130 in quarters") << 130 << 4 << 3500;
    QTest::newRow("300 in sixteenths") << 300 << 16 << 1500;
}

void TestLegacyClicker::average_tempo_is_the_set_tempo()
{
    QFETCH(int, bpm);
    QFETCH(int, division);
    QFETCH(int, run_ms);
    engine->start(bpm, {1}, division);
    QTest::qWait(run_ms);
    engine->stop();
    const auto plays = player->plays();
    QVERIFY(plays.size() > 5);
    const double seconds = std::chrono::duration<double>(plays.back().at - plays.front().at).count();
    const double period = seconds / double(plays.size() - 1);
    const double expected = 60.0 / bpm / (division / 4.0);
    QVERIFY2(std::abs(period - expected) / expected < 0.01,
             qPrintable(QStringLiteral("period %1 s, expected %2 s").arg(period).arg(expected)));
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
    QTRY_VERIFY_WITH_TIMEOUT(!router->beats.empty(), 1000);
    QCOMPARE(router->beats.front(), (Beat{1, 3}));
}

void TestLegacyClicker::one_live_engine_and_destroy()
{
    const auto again = LegacyClicker::create(std::make_shared<RecordingPlayer>());
    QCOMPARE(again.get(), engine.get());

    engine->destroy();
    const auto fresh = LegacyClicker::create(std::make_shared<RecordingPlayer>());
    QVERIFY(fresh.get() != engine.get());

    // A tab that kept the destroyed engine cannot make it click beside the new one.
    engine->start(600, {1}, 8);
    engine->set_bpm(120);
    engine->stop();
    QTest::qWait(150);
    QVERIFY(router->beats.empty());
    fresh->destroy();
}

QTEST_MAIN(TestLegacyClicker)
#include "tst_legacy_clicker.moc"
