#pragma once
// Time for the GUI thread: a monotonic "now" and one-shot or repeating calls. Views take a UiClock
// instead of reading the time or starting timers themselves, so tests can step time by hand.

#include <QHash>
#include <QObject>
#include <QPointer>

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
    EventId schedule_once(QObject *context, double delay, Callback fn) override;
    EventId schedule_interval(QObject *context, double interval, Callback fn) override;
    void cancel(EventId event) override;

private:
    EventId start(QObject *context, double seconds, bool repeat, Callback fn);

    EventId last_id_ = no_event;
    QHash<EventId, QPointer<QTimer>> timers_;  // a timer goes with its context
};
