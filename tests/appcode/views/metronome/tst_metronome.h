/*
 * Declares the fixture and the QObject test classes that the runner passes one after another to
 * QTest::qExec, adding up their failure counts. Qt Test finds the tests through the private slots,
 * so a function declared outside that section would not be run. Each class holds a fixture, which
 * joins an application, a store in a temporary folder, a click engine that logs its calls and a
 * clock that tests move by hand. Tests act on the tab, advance the clock and then compare the
 * store, the tab's state or the log.
 */
#pragma once
// The metronome tab's test classes; tst_metronome.cpp runs them all.

#include "appcode/views/metronome/metronome.h"
#include "main_app.h"
#include "recording_engine.h"
#include "support/fake_ui_clock.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

class QQuickWindow;

// An application with a fresh store in a temporary folder and a recording engine as its click.
struct MetronomeFixture
{
    // Starts the store in the temporary folder before the application is built, then hands the
    // recording engine to the application's clicker host. With debug on, tests can look for
    // diagnostic lines in the captured output.
    MetronomeFixture(bool debug = false);
    // Drops the application first, while the clock, the engine and the folder still exist. Left to
    // member order, the clock and this struct's share of the engine would go before it.
    ~MetronomeFixture();
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainApp> app;
    std::shared_ptr<RecordingEngine> engine;
    // Tabs are given this clock's address, so the fixture must outlive them.
    FakeUiClock clock;
};

class TestMetronomeTab : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row.
    void init();
    void cleanup();
    void minus_and_plus_step_each_mode_data();
    void minus_and_plus_step_each_mode();
    void hold_repeats_after_half_a_second_data();
    void hold_repeats_after_half_a_second();
    void second_press_soon_after_repeats_from_the_first();
    void forced_stop_ends_a_hold_data();
    void forced_stop_ends_a_hold();
    void play_pause_drives_the_engine_in_order();
    void released_engine_gets_no_calls();
    void dot_row_is_rebuilt_at_the_next_turn();
    void first_init_sets_up_later_ones_refresh();
    void lock_follows_the_screen_lock();
    void change_by_and_mode();
    void pedal_table_maps_ids_to_actions_data();
    void pedal_table_maps_ids_to_actions();
    void diagnostic_lines_keep_their_wording();

private:
    // Declared before the tab, so the tab is destroyed first.
    std::unique_ptr<MetronomeFixture> fx;
    std::unique_ptr<MetronomeTabbedPanelItem> tab;
};

class TestSettingFields : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void presses_select_a_field_data();
    void presses_select_a_field();
    void radio_group_is_the_parents_children_of_one_group();
    void triangles_take_only_their_own_touches_data();
    void triangles_take_only_their_own_touches();
    void triangles_follow_size_place_and_selection();

private:
    std::unique_ptr<MetronomeFixture> fx;
};

class TestTempoDial : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void turns_propose_half_steps_data();
    void turns_propose_half_steps();
    void tab_tempo_changes_reach_the_dial();
    void dial_switched_off_ignores_turns();
    void segment_walks_the_border_data();
    void segment_walks_the_border();
    void dial_of_no_size_draws_nothing();

private:
    std::unique_ptr<MetronomeFixture> fx;
};

class TestTapTempo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tempo_from_stamped_taps_data();
    void tempo_from_stamped_taps();
    void run_ends_two_seconds_after_the_last_tap();
    void precision_is_read_when_the_tab_is_shown_again();
    void taps_handled_late_count_from_when_they_happened_data();
    void taps_handled_late_count_from_when_they_happened();

private:
    std::unique_ptr<MetronomeFixture> fx;
};

class TestFavorites : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void star_stores_shows_and_removes_a_favourite();
    // After a removal the star stays busy for 0.1 s: a press at once is ignored, at 0.05 s it is
    // still busy, and after another 0.05 s it takes presses again.
    void star_takes_no_press_until_the_list_is_read_again();
    // Runs twice, for a deleted and a renamed favourite, dropping the old fixture before building
    // the next.
    void vanished_favourite_refreshes_the_star();
    void song_of_the_same_name_keeps_the_star_white();

private:
    std::unique_ptr<MetronomeFixture> fx;
};

class TestTraining : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void random_patterns_are_never_empty();
    void popup_start_disable_and_close();
    void toggles_and_random_click();

private:
    std::unique_ptr<MetronomeFixture> fx;
};

class TestMetronomeView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout_starts_with_its_ids_and_texts();
    void plus_press_steps_and_release_anywhere_ends_the_hold_data();
    void plus_press_steps_and_release_anywhere_ends_the_hold();
    void touch_buttons_take_their_own_finger_data();
    void touch_buttons_take_their_own_finger();
    void play_press_drives_the_engine();
    void beats_field_press_and_plus_rebuild_the_dots();
    void triangle_presses_reach_their_own_field_data();
    void triangle_presses_reach_their_own_field();
    void selected_field_shows_its_triangle_each_time();
    void dial_drag_turns_the_tempo();
    void tap_button_and_star_in_the_window();
    void finger_taps_count_from_their_release();
    void dot_tap_cycles_its_accent();
    void training_popup_rows_start_off();
    void screens_fit_while_playing_data();
    void screens_fit_while_playing();

private:
    MetronomeTabbedPanelItem *load(QSize size = QSize(800, 360));
    std::unique_ptr<MetronomeFixture> fx;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // A plain pointer that does not own the window.
    QQuickWindow *window = nullptr;
};
