#pragma once
// Time for the GUI thread: a monotonic "now" and one-shot or repeating calls. Views take a UiClock
// instead of reading the time or starting timers themselves, so tests can step time by hand.

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTimer;

class UiClock
{
public:
    using Callback = std::function<void()>;
    using EventId = quint64;  // 0 is never an event
    static constexpr EventId no_event = 0;

    virtual ~UiClock() = default;

    // Seconds on a monotonic clock, with a fractional part; only differences mean anything.
    virtual double now() const = 0;
    // A moment taken on the steady clock (an input's stamp) on this clock: as far before now() as
    // it lies before the steady clock's now.
    virtual double at(std::chrono::steady_clock::time_point moment) const;
    // `fn` runs on the GUI thread after `delay` seconds, or every `interval` seconds until cancelled.
    // Nothing runs once `context` is gone.
    virtual EventId schedule_once(QObject *context, double delay, Callback fn) = 0;
    virtual EventId schedule_interval(QObject *context, double interval, Callback fn) = 0;
    // An event that has run (one-shot) or was cancelled before is ignored.
    virtual void cancel(EventId event) = 0;

    // The real clock: steady_clock and precise QTimers.
    static UiClock &system();
};

class SystemUiClock : public UiClock
{
public:
    double now() const override;
    double at(std::chrono::steady_clock::time_point moment) const override;
    EventId schedule_once(QObject *context, double delay, Callback fn) override;
    EventId schedule_interval(QObject *context, double interval, Callback fn) override;
    void cancel(EventId event) override;

private:
    EventId start(QObject *context, double seconds, bool repeat, Callback fn);

    EventId last_id_ = no_event;
    QHash<EventId, QPointer<QTimer>> timers_;  // a timer goes with its context
};

// Input events carry a stamp in milliseconds on the window system's clock (the X server's, the
// compositor's, Qt's own), whose zero is not known here. The steady time of a stamp is learnt from
// the events themselves: none is handled before it happened, so the least (handled - stamp) seen is
// the two clocks' offset plus the shortest delay. The offset may creep up by 100 ppm of the time
// passed, as two clocks drift apart; a stamp more than `stale` before its handling (its clock
// jumped, or a stall that long) counts as handled when it happened, and is learnt from.
class InputStampClock
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds stale{2000};

    Clock::time_point moment_of(quint64 stamp_ms, Clock::time_point handled = Clock::now());

private:
    bool known_ = false;
    double offset_ms_ = 0;  // steady milliseconds minus stamp
    Clock::time_point learnt_at_{};
};
