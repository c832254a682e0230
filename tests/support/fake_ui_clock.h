#pragma once
// A UiClock whose time moves only when the test says so; due calls run in time order as it moves.

#include "appcode/utils/ui_clock.h"

#include <QList>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

class FakeUiClock : public UiClock
{
public:
    explicit FakeUiClock(double start = 1000.0) : now_(start) {}

    double now() const override { return now_; }
    // A moment on the steady clock (an input's stamp) lies, by default, as far before now() as it
    // lies before the real steady now, so the real time a test takes leaks into it. A test that
    // stamps its events itself ties one steady moment to now() instead: moments then lie where
    // their distance from the tie puts them, whatever the test's own pace.
    void tie_steady(std::chrono::steady_clock::time_point moment) { tie_ = Tie{moment, now_}; }
    double at(std::chrono::steady_clock::time_point moment) const override
    {
        if (!tie_)
            return UiClock::at(moment);
        return tie_->time + std::chrono::duration<double>(moment - tie_->moment).count();
    }
    EventId schedule_once(QObject *context, double delay, Callback fn) override
    {
        return add(context, delay, 0.0, std::move(fn));
    }
    EventId schedule_interval(QObject *context, double interval, Callback fn) override
    {
        return add(context, interval, interval, std::move(fn));
    }
    void cancel(EventId event) override
    {
        events_.erase(std::remove_if(events_.begin(), events_.end(), [event](const Event &e) { return e.id == event; }),
                      events_.end());
    }

    // Moves time forward by `seconds`, running every call that falls due on the way, at its time.
    void advance(double seconds)
    {
        const double until = now_ + seconds + 1e-9;  // a call due exactly at the end runs
        for (;;) {
            auto next = std::min_element(events_.begin(), events_.end(),
                                         [](const Event &a, const Event &b) { return a.due < b.due; });
            if (next == events_.end() || next->due > until)
                break;
            now_ = std::max(now_, next->due);
            Event event = *next;
            if (event.interval > 0)
                next->due += event.interval;
            else
                events_.erase(next);
            if (event.context)
                event.fn();
        }
        now_ = std::max(now_, until - 1e-9);
    }

    int pending() const { return int(events_.size()); }

private:
    struct Event
    {
        EventId id;
        double due;
        double interval;
        QPointer<QObject> context;
        Callback fn;
    };

    EventId add(QObject *context, double delay, double interval, Callback fn)
    {
        events_.push_back({++last_id_, now_ + delay, interval, context, std::move(fn)});
        return last_id_;
    }

    struct Tie
    {
        std::chrono::steady_clock::time_point moment;
        double time;
    };

    double now_;
    std::optional<Tie> tie_;
    EventId last_id_ = no_event;
    QList<Event> events_;
};
