// Tap tempo on stamped taps: the tempo of a run, the precision preference, the red button while a
// run is open and the reset 2.0 s after the last tap.

#include "tst_metronome.h"

#include "appcode/views/metronome/metronome.h"

#include <QtTest>

#include <cmath>

void TestTapTempo::init()
{
    fx = std::make_unique<MetronomeFixture>();
}

void TestTapTempo::cleanup()
{
    fx.reset();
}

void TestTapTempo::tempo_from_stamped_taps_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<QList<double>>("gaps");      // seconds before each tap after the first
    QTest::addColumn<QList<int>>("tempo_after");  // the tab's tempo after each tap

    QTest::newRow("two taps 0.5 s apart") << false << QList<double>{0.5} << QList<int>{100, 120};
    QTest::newRow("a third tap 0.6 s later: mean 0.55 s") << false << QList<double>{0.5, 0.6} << QList<int>{100, 120, 109};
    QTest::newRow("0, 0.5, 1.0, 1.6 s: every tap weighs the same")
        << false << QList<double>{0.5, 0.5, 0.6} << QList<int>{100, 120, 120, 112};
    QTest::newRow("four-tap mode waits for the fourth")
        << true << QList<double>{0.5, 0.5, 0.6} << QList<int>{100, 100, 100, 112};
    QTest::newRow("rounded down, never to the nearest") << false << QList<double>{0.51} << QList<int>{100, 117};
    QTest::newRow("faster than 300 is held at 300") << false << QList<double>{0.1} << QList<int>{100, 300};
    QTest::newRow("two taps with one stamp give 300") << false << QList<double>{0.0} << QList<int>{100, 300};
    QTest::newRow("just under two seconds gives 30") << false << QList<double>{1.99} << QList<int>{100, 30};
}

void TestTapTempo::tempo_from_stamped_taps()
{
    QFETCH(bool, precise);
    QFETCH(QList<double>, gaps);
    QFETCH(QList<int>, tempo_after);

    fx->app->set_preferences({{"precise_tap_tempo", precise}});
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    tab.state()->set_current_tempo(100);
    QList<int> seen;
    tab.tap_tempo_button();
    seen << tab.state()->current_tempo();
    for (double gap : gaps) {
        fx->clock.advance(gap);
        tab.tap_tempo_button();
        seen << tab.state()->current_tempo();
    }
    QCOMPARE(seen, tempo_after);
}

void TestTapTempo::run_ends_two_seconds_after_the_last_tap()
{
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    TaptempoMixin *taps = tab.taptempo();
    const QColor white = QColor::fromRgbF(1, 1, 1, 1), red = QColor::fromRgbF(1, 0, 0, 1);
    QSignalSpy changed(taps, &TaptempoMixin::tap_tempo_slots_changed);
    QCOMPARE(taps->tap_tempo_button_color(), white);

    tab.tap_tempo_button();
    QCOMPARE(taps->tap_tempo_button_color(), red);
    QCOMPARE(tab.state()->current_tempo(), 120);
    fx->clock.advance(1.9);
    tab.tap_tempo_button();  // cancels the pending reset and arms a new one
    QCOMPARE(tab.state()->current_tempo(), 31);
    fx->clock.advance(1.99);
    QCOMPARE(taps->tap_tempo_slots().size(), 2);
    fx->clock.advance(0.02);
    QVERIFY(taps->tap_tempo_slots().isEmpty());
    QVERIFY(!taps->reset_pending());
    QCOMPARE(taps->tap_tempo_button_color(), white);
    QCOMPARE(changed.count(), 3);

    // A fresh run: its first tap leaves the tempo alone.
    tab.tap_tempo_button();
    QCOMPARE(tab.state()->current_tempo(), 31);
}

void TestTapTempo::precision_is_read_when_the_tab_is_shown_again()
{
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    QCOMPARE(tab.taptempo()->tap_tempo_count(), 2);
    tab.tap_tempo_button();
    fx->app->set_preferences({{"precise_tap_tempo", true}});
    fx->clock.advance(0.5);
    tab.tap_tempo_button();
    QCOMPARE(tab.state()->current_tempo(), 120);  // still two taps until the tab is shown again
    tab.init();
    QCOMPARE(tab.taptempo()->tap_tempo_count(), 4);
    // Showing the tab dropped the run, but its reset stays pending and only empties it again.
    QVERIFY(tab.taptempo()->tap_tempo_slots().isEmpty());
    QVERIFY(tab.taptempo()->reset_pending());
    tab.state()->set_current_tempo(100);
    for (int i = 0; i < 3; ++i) {
        fx->clock.advance(0.5);
        tab.tap_tempo_button();
    }
    QCOMPARE(tab.state()->current_tempo(), 100);
    fx->clock.advance(0.5);
    tab.tap_tempo_button();
    QCOMPARE(tab.state()->current_tempo(), 120);
}

void TestTapTempo::taps_handled_late_count_from_when_they_happened_data()
{
    QTest::addColumn<QList<double>>("happened");  // each tap's time, in the order the taps are handled
    QTest::addColumn<QList<double>>("run");       // the run's times afterwards
    QTest::addColumn<int>("tempo");

    QTest::newRow("in order") << QList<double>{0.0, 0.4, 0.8} << QList<double>{0.0, 0.4, 0.8} << 150;
    QTest::newRow("a tap handled after a later one still lies between")
        << QList<double>{0.0, 0.8, 0.4} << QList<double>{0.0, 0.4, 0.8} << 150;
    QTest::newRow("2.0 s after the last tap the run is over, its reset due or not")
        << QList<double>{0.0, 0.4, 2.4} << QList<double>{2.4} << 150;
    QTest::newRow("just under 2.0 s it goes on") << QList<double>{0.0, 0.4, 2.39} << QList<double>{0.0, 0.4, 2.39} << 50;
}

void TestTapTempo::taps_handled_late_count_from_when_they_happened()
{
    QFETCH(QList<double>, happened);
    QFETCH(QList<double>, run);
    QFETCH(int, tempo);

    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    const double start = fx->clock.now() - 3.0;  // all handled now, the GUI thread having been busy
    for (double time : happened)
        tab.taptempo()->tap_tempo_at(start + time);
    QList<double> times;
    for (double time : tab.taptempo()->tap_tempo_slots())
        times << time - start;
    QCOMPARE(times.size(), run.size());
    for (qsizetype i = 0; i < run.size(); ++i)
        QVERIFY(std::abs(times[i] - run[i]) < 1e-9);
    QCOMPARE(tab.state()->current_tempo(), tempo);
}
