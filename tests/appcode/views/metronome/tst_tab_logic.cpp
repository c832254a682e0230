// The tab's own rules without a window: steps and bounds, hold-to-repeat on a stepped clock, play and
// pause, the deferred dot row, the first and later inits, the lock and the pedal table.

#include "tst_metronome.h"

#include "appcode/playing/visual_clicker.h"
#include "appcode/queries/song.h"
#include "appcode/views/metronome/metronome.h"
#include "support/stdout_capture.h"

#include <QtTest>

namespace {
// Drives a tab through its public calls, against a clock that moves when a test advances it and an
// engine that writes calls down as text. init() hands each test a started tab and an emptied call
// log; the test then presses, waits or releases and checks the tab's state together with the log.
// Tests with a _data partner run once per row of its table. take() hands over the log and empties
// it, so a test interested in a single press calls it right before that press.
QVariantMap favourite(int tempo)
{
    // The name doubles as the entry's label: favourite(90) is listed as "90", a line break and the
    // pattern. The pattern is written out twice, here and in click_order, so both have to change
    // together.
    return {{"name", QStringLiteral("%1\n[2, 1, 1, 1]").arg(tempo)},
            {"tempo_normal", tempo},
            {"tempo_concert", tempo},
            {"count_to", 4},
            {"click_order", QVariantList{2, 1, 1, 1}}};
}
}  // namespace

void TestMetronomeTab::init()
{
    // The fixture comes first because the tab needs its application and its clock. The last take()
    // discards whatever init() sent, so a test's log starts with its own calls.
    fx = std::make_unique<MetronomeFixture>();
    tab = std::make_unique<MetronomeTabbedPanelItem>();
    tab->set_clock(&fx->clock);
    tab->init();
    fx->engine->take();
}

void TestMetronomeTab::cleanup()
{
    // The tab goes before the fixture, since it was given a pointer to the fixture's clock.
    tab.reset();
    fx.reset();
}

void TestMetronomeTab::minus_and_plus_step_each_mode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QList<int>>("pattern");
    QTest::addColumn<int>("division");
    QTest::addColumn<bool>("step_by_five");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<int>("expected_tempo");
    QTest::addColumn<QList<int>>("expected_pattern");
    QTest::addColumn<int>("expected_division");
    // The exact calls one press may cause, in order. An empty list is a check too: a press that
    // changes nothing must stay silent.
    QTest::addColumn<QStringList>("engine_calls");

    const QList<int> bar{2, 1, 1, 1};
    QTest::newRow("tempo plus by 1") << "tempo" << 120 << bar << 4 << false << true << 121 << bar << 4
                                     << QStringList{"set_bpm 121"};
    // A step that would cross a bound lands on it instead of being refused: 32 - 5 is 27, held at
    // 30. In the next row 298 + 5 is 303, held at 300.
    QTest::newRow("tempo minus by 5 from 32 stops at 30")
        << "tempo" << 32 << bar << 4 << true << false << 30 << bar << 4 << QStringList{"set_bpm 30"};
    QTest::newRow("tempo plus by 5 from 298 stops at 300")
        << "tempo" << 298 << bar << 4 << true << true << 300 << bar << 4 << QStringList{"set_bpm 300"};
    QTest::newRow("tempo plus at 300 stays and sends nothing")
        << "tempo" << 300 << bar << 4 << true << true << 300 << bar << 4 << QStringList{};
    QTest::newRow("tempo minus at 30 stays")
        << "tempo" << 30 << bar << 4 << false << false << 30 << bar << 4 << QStringList{};
    QTest::newRow("beats plus appends a normal beat")
        << "count_to" << 120 << bar << 4 << false << true << 120 << QList<int>{2, 1, 1, 1, 1} << 4
        << QStringList{"set_clicks [2, 1, 1, 1, 1]"};
    // The pattern is cut from its end: {2, 1, 3} loses the 3 and the strengths before it stay as
    // they were.
    QTest::newRow("beats minus drops the last beat whatever its strength")
        << "count_to" << 120 << QList<int>{2, 1, 3} << 4 << false << false << 120 << QList<int>{2, 1} << 4
        << QStringList{"set_clicks [2, 1]"};
    QTest::newRow("beats minus at one beat does nothing")
        << "count_to" << 120 << QList<int>{2} << 4 << false << false << 120 << QList<int>{2} << 4 << QStringList{};
    QTest::newRow("beats plus at twelve does nothing")
        << "count_to" << 120 << QList<int>(12, 1) << 4 << false << true << 120 << QList<int>(12, 1) << 4 << QStringList{};
    QTest::newRow("division minus from 4 gives 3")
        << "division" << 120 << bar << 4 << false << false << 120 << bar << 3 << QStringList{"set_division 3"};
    // Divisions move along a list of allowed values, not by one: 4 is followed by 6, and 3 and 16
    // are the ends.
    QTest::newRow("division plus from 4 gives 6")
        << "division" << 120 << bar << 4 << false << true << 120 << bar << 6 << QStringList{"set_division 6"};
    QTest::newRow("division minus at 3 does nothing")
        << "division" << 120 << bar << 3 << false << false << 120 << bar << 3 << QStringList{};
    QTest::newRow("division plus at 16 does nothing")
        << "division" << 120 << bar << 16 << false << true << 120 << bar << 16 << QStringList{};
    // With the step at 5 a press still adds one beat, 4 to 5, because the step size belongs to the
    // tempo.
    QTest::newRow("the step of 5 leaves beats alone")
        << "count_to" << 120 << bar << 4 << true << true << 120 << QList<int>{2, 1, 1, 1, 1} << 4
        << QStringList{"set_clicks [2, 1, 1, 1, 1]"};
}

void TestMetronomeTab::minus_and_plus_step_each_mode()
{
    QFETCH(QString, mode);
    QFETCH(int, tempo);
    QFETCH(QList<int>, pattern);
    QFETCH(int, division);
    QFETCH(bool, step_by_five);
    QFETCH(bool, plus);
    QFETCH(int, expected_tempo);
    QFETCH(QList<int>, expected_pattern);
    QFETCH(int, expected_division);
    QFETCH(QStringList, engine_calls);

    // The starting point is written straight into the state, so no press is spent on it and no
    // hold is begun. The setters that can refuse a value are verified, or a bad row would test the
    // wrong start.
    PlayingState *state = tab->state();
    state->set_current_tempo(tempo);
    QVERIFY(state->set_clicks_params(pattern));
    QVERIFY(state->set_division(division));
    QVERIFY(tab->set_mode(mode));
    if (step_by_five)
        tab->change_by_toggle();
    // Drops the calls caused by the preparation, so that the comparison below sees those of the
    // press alone.
    fx->engine->take();

    plus ? tab->button_plus() : tab->button_minus();
    QCOMPARE(state->current_tempo(), expected_tempo);
    QCOMPARE(state->clicks_params(), expected_pattern);
    // The number of beats has to follow the length of the pattern in every row, also where the
    // mode is not count_to.
    QCOMPARE(state->count_to(), expected_pattern.size());
    QCOMPARE(state->division(), expected_division);
    // Sent at once, though nothing plays.
    QCOMPARE(fx->engine->take(), engine_calls);
    // The button has not been released, so the hold is on even in the rows where the press changed
    // nothing. At 300 the press still arms its delayed call.
    QVERIFY(tab->button_hold());
    // Only the tempo arms a repeat.
    QCOMPARE(fx->clock.pending(), mode == "tempo" ? 1 : 0);
}

// The press itself steps from 120 to 121. The delayed call at 0.5 s starts the repeat, whose first
// step comes at 0.6 s. Held until 2.05 s there are steps at 0.6, 0.7 and so on to 2.0, which is
// 15, and 121 + 15 = 136. The release times lie between two steps, so the results do not hang on
// which of two events at the same instant runs first.
void TestMetronomeTab::hold_repeats_after_half_a_second_data()
{
    QTest::addColumn<double>("release_at");
    QTest::addColumn<int>("expected");
    QTest::newRow("released at 0.3 s: the one step of the press") << 0.3 << 121;
    QTest::newRow("released at 0.55 s: repeating, no step yet") << 0.55 << 121;
    QTest::newRow("released at 0.65 s: the first repeat") << 0.65 << 122;
    QTest::newRow("held for two seconds: one step every 0.1 s from 0.6 s") << 2.05 << 136;
}

void TestMetronomeTab::hold_repeats_after_half_a_second()
{
    QFETCH(double, release_at);
    QFETCH(int, expected);
    tab->button_plus();
    QCOMPARE(tab->state()->current_tempo(), 121);
    fx->clock.advance(release_at);
    tab->stop_hold_button();
    QCOMPARE(tab->state()->current_tempo(), expected);
    QVERIFY(!tab->button_hold());
    QVERIFY(!tab->hold_repeating());
    // Time goes on after the release to catch a late step. In the 0.3 s row the delayed call is
    // still to come at this point; at 0.5 s it must find the hold over and do nothing.
    fx->clock.advance(3.0);
    QCOMPARE(tab->state()->current_tempo(), expected);
}

void TestMetronomeTab::second_press_soon_after_repeats_from_the_first()
{
    // The first press's delayed call is never cancelled: it starts the repeat of the second press.
    tab->button_plus();
    fx->clock.advance(0.2);
    tab->stop_hold_button();
    fx->clock.advance(0.1);
    tab->button_plus();
    QCOMPARE(tab->state()->current_tempo(), 122);
    // The second press came at 0.3 s, so its own call is due at 0.8 s. A repeat that runs at 0.55
    // s can come from the first press alone.
    fx->clock.advance(0.25);  // 0.55 s after the first press
    QVERIFY(tab->hold_repeating());
    fx->clock.advance(0.1);
    QCOMPARE(tab->state()->current_tempo(), 123);
    // This reaches 0.85 s: steps at 0.7 and 0.8 s take 123 to 125. The call of the second press
    // falls due at 0.8 s and must leave the running repeat as it is.
    fx->clock.advance(0.2);  // the second press's call finds the repeat running
    tab->stop_hold_button();
    QCOMPARE(tab->state()->current_tempo(), 125);
}

void TestMetronomeTab::forced_stop_ends_a_hold_data()
{
    QTest::addColumn<bool>("by_pedal");
    QTest::newRow("held on the screen") << false;
    QTest::newRow("held on a pedal whose release never came") << true;
}

void TestMetronomeTab::forced_stop_ends_a_hold()
{
    QFETCH(bool, by_pedal);
    if (by_pedal)
        tab->command_mapping(PedalFunction::plus, PedalState::press);
    else
        tab->button_plus();
    // Far enough for the repeat to have stepped at 0.6 and 0.7 s. The tempo reached is read back
    // below, as what counts is that it stays put after the stop.
    fx->clock.advance(0.75);
    QVERIFY(tab->hold_repeating());
    const int reached = tab->state()->current_tempo();
    tab->play_pause(true);  // what the hub does to every tab when it switches
    // The forced stop has to end the hold itself, because in the pedal row no release follows.
    // Otherwise the tempo would go on climbing during the next five seconds.
    QVERIFY(!tab->button_hold());
    fx->clock.advance(5.0);
    QCOMPARE(tab->state()->current_tempo(), reached);
}

void TestMetronomeTab::play_pause_drives_the_engine_in_order()
{
    QSignalSpy play_changed(tab.get(), &HubPlayingTab::play_changed);
    tab->play_pause();
    QVERIFY(tab->play());
    // A tempo change while playing goes out as set_bpm between start and stop; the engine is not
    // restarted for it.
    tab->button_plus();
    tab->stop_hold_button();
    tab->play_pause();
    QVERIFY(!tab->play());
    tab->play_pause(true);  // a forced stop of a stopped tab still sends stop
    QVERIFY(!tab->play());
    QCOMPARE(fx->engine->take(), (QStringList{"start 120 [2, 1, 1, 1] 4", "set_bpm 121", "stop", "stop"}));
    // Three calls but two changes: the forced stop finds the tab already stopped, so it reaches
    // the engine without announcing a new play value.
    QCOMPARE(play_changed.count(), 2);
}

void TestMetronomeTab::released_engine_gets_no_calls()
{
    // The log belongs to the test and outlives the engine, so it can still be read once the engine
    // is gone.
    QStringList gone_log;
    auto gone = std::make_shared<RecordingEngine>(&gone_log);
    fx->app->clicker_host().use_engine(gone);
    tab->init();
    // The tab is left playing on the engine about to go. That is why the next play_pause() is a
    // stop, and why play() must be false afterwards although no engine took the call.
    tab->play_pause();
    gone_log.clear();
    // The shell replaces its engine and the old one goes; the tab's reference no longer resolves.
    fx->app->clicker_host().use_engine(nullptr);
    gone.reset();
    tab->button_plus();
    tab->stop_hold_button();
    tab->play_pause();
    // If something still kept the old engine alive, the tempo step and the stop would show up
    // here.
    QCOMPARE(gone_log, QStringList{});
    QCOMPARE(tab->state()->current_tempo(), 121);
    QVERIFY(!tab->play());
    // The host hands the tab its next engine at once: no init is needed.
    fx->app->clicker_host().use_engine(fx->engine);
    // The new engine gets the tempo of 121 that was set while there was none: start carries the
    // tab's current state, so nothing has to be replayed.
    tab->play_pause();
    QCOMPARE(fx->engine->take(), QStringList{"start 121 [2, 1, 1, 1] 4"});
}

void TestMetronomeTab::dot_row_is_rebuilt_at_the_next_turn()
{
    // The row is filled in a later turn of the event loop even after init(), so the test waits for
    // it before it starts counting signals.
    QTRY_COMPARE(tab->flashing_points(), (QList<int>{2, 1, 1, 1}));
    QSignalSpy redrawn(tab.get(), &MetronomeTabbedPanelItem::flashing_points_changed);
    tab->set_mode("count_to");
    tab->button_plus();
    tab->button_plus();
    tab->stop_hold_button();
    // Not yet: the row is rebuilt at the next turn, once, from the pattern current then.
    QCOMPARE(tab->flashing_points().size(), 4);
    QTRY_COMPARE(tab->flashing_points(), (QList<int>{2, 1, 1, 1, 1, 1}));
    // Gives a second rebuild the chance to run. Without this turn the count of 1 would not prove
    // that the two presses were merged into one.
    QCoreApplication::processEvents();
    QCOMPARE(redrawn.count(), 1);
    QVERIFY(tab->state()->set_strength_at(0, 3));
    QTRY_COMPARE(tab->flashing_points().first(), 3);
}

void TestMetronomeTab::first_init_sets_up_later_ones_refresh()
{
    MetronomeTabbedPanelItem fresh;
    fresh.set_clock(&fx->clock);
    QVERIFY(!fresh.initialized());
    QVERIFY(!fresh.has_command_mapping());
    SongQueries songs;
    // The same tempo, pattern and division as a new tab has, which is why in_favorite() is true
    // right after the first init.
    QVariantMap stored = favourite(120);
    songs.create_favorites(stored);

    fresh.init();
    QVERIFY(fresh.initialized());
    QVERIFY(fresh.has_command_mapping());
    QVERIFY(fresh.favorites()->in_favorite());
    QVERIFY(fresh.training()->training_popup());
    QCOMPARE(fresh.engine().get(), static_cast<ClickEngine *>(fx->engine.get()));
    // Kept for comparison: the later init must put a different router in its place.
    const auto first_router = fx->app->visual_clicker;
    QCOMPARE(first_router->state(), fresh.state());
    // Opens a run of one tap, so that the later init has something to drop.
    fresh.tap_tempo_button();
    QCOMPARE(fresh.taptempo()->tap_tempo_slots().size(), 1);

    // A new engine arrives without an init; a later init re-takes the router and drops a tap run,
    // nothing more.
    QVariantMap other = favourite(90);
    // Stored after the favourites were read. The list below still holds the 120 entry alone, which
    // shows that a later init does not read them again.
    songs.create_favorites(other);
    auto replaced = std::make_shared<RecordingEngine>();
    fx->app->clicker_host().use_engine(replaced);
    QCOMPARE(fresh.engine().get(), static_cast<ClickEngine *>(replaced.get()));
    // The popup is built once; the same pointer has to come back after the second init.
    auto *popup = fresh.training()->training_popup();
    fresh.init();
    QCOMPARE(fresh.engine().get(), static_cast<ClickEngine *>(replaced.get()));
    QVERIFY(fx->app->visual_clicker && fx->app->visual_clicker != first_router);
    QCOMPARE(fresh.taptempo()->tap_tempo_slots().size(), 0);
    QCOMPARE(fresh.favorites()->favorite_list(), QStringList{"120\n[2, 1, 1, 1]"});
    QVERIFY(fresh.has_command_mapping());
    QCOMPARE(fresh.training()->training_popup(), popup);
}

void TestMetronomeTab::lock_follows_the_screen_lock()
{
    tab->lock_toggle();
    QVERIFY(tab->locked());
    QVERIFY(fx->app->screen_locked());
    // The application remembers who asked for the lock, and through that it can reach the tab when
    // the screen is unlocked elsewhere.
    QCOMPARE(fx->app->lock_caller(), static_cast<QObject *>(tab.get()));
    // The overlay's corner button unlocks through the application, which returns the tab.
    fx->app->set_screen_locked(false);
    QVERIFY(!tab->locked());
    QVERIFY(!fx->app->lock_caller());
}

void TestMetronomeTab::change_by_and_mode()
{
    QCOMPARE(tab->change_by(), 1);
    tab->change_by_toggle();
    QCOMPARE(tab->change_by(), 5);
    tab->change_by_toggle();
    QCOMPARE(tab->change_by(), 1);

    QSignalSpy mode_changed(tab.get(), &MetronomeTabbedPanelItem::mode_changed);
    // An unknown mode is refused with false. Setting the current mode is accepted with true but
    // sends no signal, so the count is still 0 after both calls.
    QVERIFY(!tab->set_mode("bpm"));
    QVERIFY(tab->set_mode("tempo"));
    QCOMPARE(mode_changed.count(), 0);
    QVERIFY(tab->set_mode("division"));
    QCOMPARE(tab->mode(), QString("division"));
    QCOMPARE(mode_changed.count(), 1);
}

void TestMetronomeTab::pedal_table_maps_ids_to_actions_data()
{
    QTest::addColumn<QString>("function_id");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("tempo");
    // A small script: "start" is a pedal press, "stop" its release, and "wait" with a number
    // advances the clock by that many seconds.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("expected_tempo");
    QTest::addColumn<int>("expected_beats");
    QTest::addColumn<bool>("expected_play");

    QTest::newRow("play: down starts, up leaves it playing")
        << "f_play"
        << "tempo" << 120 << QStringList{"start", "stop"} << 120 << 4 << true;
    QTest::newRow("play: the next down stops")
        << "f_play"
        << "tempo" << 120 << QStringList{"start", "stop", "start", "stop"} << 120 << 4 << false;
    // The same sum as for a button held on the screen: 121 at the press and 15 repeats until 2.05
    // s. The last wait shows that the release ended it.
    QTest::newRow("plus held two seconds repeats from 0.5 s")
        << "f_plus"
        << "tempo" << 120 << QStringList{"start", "wait 2.05", "stop", "wait 1"} << 136 << 4 << false;
    QTest::newRow("plus in beats mode: one beat a press, no repeat")
        << "f_plus"
        << "count_to" << 120 << QStringList{"start", "wait 2", "stop", "start", "stop"} << 120 << 6 << false;
    // Press and release arrive together, so each message is one step, 120 to 118 after two. The
    // waits let the delayed calls run out with no repeat.
    QTest::newRow("minus as a control change: one step a message")
        << "f_minus"
        << "tempo" << 120 << QStringList{"start", "stop", "wait 1", "start", "stop", "wait 1"} << 118 << 4 << false;
    // Gaps of 0.5 s make 60 / 0.5 = 120. The row starts at 90 so that the result cannot be the old
    // tempo.
    QTest::newRow("tap tempo: four presses 0.5 s apart")
        << "f_tap_tempo"
        << "tempo" << 90 << QStringList{"start", "stop", "wait 0.5", "start", "stop", "wait 0.5",
                                        "start", "stop", "wait 0.5", "start", "stop"}
        << 120 << 4 << false;
}

void TestMetronomeTab::pedal_table_maps_ids_to_actions()
{
    QFETCH(QString, function_id);
    QFETCH(QString, mode);
    QFETCH(int, tempo);
    QFETCH(QStringList, steps);
    QFETCH(int, expected_tempo);
    QFETCH(int, expected_beats);
    QFETCH(bool, expected_play);

    // Empty when the name is unknown, so it is checked before the loop dereferences it.
    const std::optional<PedalFunction> function = pedal_function_from_name(function_id);
    QVERIFY(function && tab->has_command_mapping());
    tab->set_mode(mode);
    tab->state()->set_current_tempo(tempo);
    for (const QString &step : steps) {
        if (step == "start")
            QVERIFY(tab->command_mapping(*function, PedalState::press));  // all four functions are taken
        else if (step == "stop")
            QVERIFY(tab->command_mapping(*function, PedalState::release));
        else
            fx->clock.advance(step.section(' ', 1).toDouble());
    }
    QCOMPARE(tab->state()->current_tempo(), expected_tempo);
    QCOMPARE(tab->state()->count_to(), expected_beats);
    QCOMPARE(tab->play(), expected_play);
}

void TestMetronomeTab::diagnostic_lines_keep_their_wording()
{
    tab.reset();
    fx.reset();  // one application at a time
    fx = std::make_unique<MetronomeFixture>(/*debug*/ true);
    // Capturing starts before the tab exists, because the lines of its first init are among those
    // checked.
    StdoutCapture out;
    tab = std::make_unique<MetronomeTabbedPanelItem>();
    tab->set_clock(&fx->clock);
    tab->init();
    // The second call is there for the "already initialized" line.
    tab->init();
    tab->button_plus();
    fx->clock.advance(0.25);
    tab->stop_hold_button();
    tab->button_plus();  // the first press's call starts the repeat, the second's finds it running
    // The presses come at 0 and 0.25 s, their calls at 0.5 and 0.75 s. This advance ends at 0.85
    // s, past both of them.
    fx->clock.advance(0.6);
    tab->stop_hold_button();
    tab->play_pause();
    const QStringList lines = out.finish().split('\n');
    for (const char *expected : {"init favorite mixin", "init taptempo mixin", "already initialized", "loop killed",
                                 "self.hold_button_loop None", "play: True"})
        QVERIFY2(lines.contains(expected), expected);
    // indexOf() gives -1 for a missing line, which would pass as "earlier". The loop above has
    // already made sure that both lines are there.
    QVERIFY(lines.indexOf("init favorite mixin") < lines.indexOf("init taptempo mixin"));
    // The number in the event's name is not fixed, so the line is matched by its form. If it is
    // missing, -1 fails the comparison that follows.
    const qsizetype running = lines.indexOf(QRegularExpression("^self\\.hold_button_loop <ClockEvent \\d+>$"));
    QVERIFY(running > lines.indexOf("self.hold_button_loop None"));
}
