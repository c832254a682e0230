#pragma once
// Tap tempo: the times of one run of taps give the tab a whole-number tempo; 2.0 s without a tap
// ends the run. A tap carries the time it happened on the clock given (so tests hand in their own
// time), not the time the GUI thread gets to it: a busy window must not bend the tempo tapped.

#include "appcode/utils/ui_clock.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>

#include <functional>

class TaptempoMixin : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<double> tap_tempo_slots READ tap_tempo_slots NOTIFY tap_tempo_slots_changed)
    Q_PROPERTY(int tap_tempo_count READ tap_tempo_count NOTIFY tap_tempo_count_changed)
    // Red while a run of taps is open, white otherwise: the icon colour of the tap button.
    Q_PROPERTY(QColor tap_tempo_button_color READ tap_tempo_button_color NOTIFY tap_tempo_slots_changed)

public:
    static constexpr double tap_tempo_reser_delay = 2.0;  // seconds after the last tap

    // `set_tempo` receives each computed tempo (30 to 300).
    TaptempoMixin(std::function<void(int)> set_tempo, QObject *parent = nullptr);

    void set_clock(UiClock *clock) { clock_ = clock; }

    const QList<double> &tap_tempo_slots() const { return tap_tempo_slots_; }
    int tap_tempo_count() const { return tap_tempo_count_; }
    QColor tap_tempo_button_color() const;
    bool reset_pending() const { return tap_tempo_reser_timer_event_ != UiClock::no_event; }

    void init();
    // Reads "precise_tap_tempo" (4 taps when on, else 2) and drops the run; a pending reset stays.
    void set_taptempo_precision();
    // A tap now.
    Q_INVOKABLE void tap_tempo_button();
    // A tap that happened at `time` on the clock, which may lie before taps handled earlier.
    void tap_tempo_at(double time);
    // The run's tempo: 60 / mean interval, held within 30..300, rounded down. Needs two times.
    int _calculate_avarage_tap_tempo() const;
    void _reset_tap_tempo();

    // The same rule on any run of times (oldest first, at least two).
    static int tempo_of_taps(const QList<double> &times);

signals:
    void tap_tempo_slots_changed();
    void tap_tempo_count_changed();

private:
    void set_slots(const QList<double> &times);

    std::function<void(int)> set_tempo_;
    UiClock *clock_ = &UiClock::system();
    QList<double> tap_tempo_slots_;
    int tap_tempo_count_ = 2;
    UiClock::EventId tap_tempo_reser_timer_event_ = UiClock::no_event;
};
