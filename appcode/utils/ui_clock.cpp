/*
 * Gives the UI its time in seconds and its delayed or repeating callbacks, and dates input events.
 * The system clock reads the steady clock and runs each callback on a QTimer, filed under an id
 * that cancel takes. The stamp clock turns an input's millisecond stamp into a steady-clock
 * moment, learning the offset between the two from call to call.
 */
#include "appcode/utils/ui_clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

UiClock &UiClock::system()
{
    static SystemUiClock clock;
    return clock;
}

double SystemUiClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemUiClock::at(std::chrono::steady_clock::time_point moment) const
{
    using namespace std::chrono;
    return duration<double>(moment.time_since_epoch()).count();
}

double UiClock::at(std::chrono::steady_clock::time_point moment) const
{
    using namespace std::chrono;
    // Ages to the millisecond, the finest an input's stamp gives: a moment just taken is now.
    const double age = duration<double, std::milli>(steady_clock::now() - moment).count();
    // The age is taken from this clock's own now(), whatever its origin; a future moment counts as
    // now.
    return now() - std::max(0.0, std::round(age)) / 1000.0;
}

UiClock::EventId SystemUiClock::schedule_once(QObject *context, double delay, Callback fn)
{
    return start(context, delay, false, std::move(fn));
}

UiClock::EventId SystemUiClock::schedule_interval(QObject *context, double interval, Callback fn)
{
    return start(context, interval, true, std::move(fn));
}

UiClock::EventId SystemUiClock::start(QObject *context, double seconds, bool repeat, Callback fn)
{
    const EventId id = ++last_id_;
    // The timer is the context's child: it dies with it, and then never fires.
    auto *timer = new QTimer(context);
    timer->setTimerType(Qt::PreciseTimer);  // the hold repeat's 0.1 s is heard as a rate
    timer->setSingleShot(!repeat);
    timer->setInterval(std::max(0, int(std::lround(seconds * 1000.0))));
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, timer, fn = std::move(fn)] {
        if (!repeat) {
            // The id goes before the callback runs, so cancelling it from there finds nothing;
            // deleteLater keeps this lambda alive until fn returns.
            timers_.remove(id);
            timer->deleteLater();
        }
        fn();
    });
    timers_.insert(id, timer);
    timer->start();
    return id;
}

void SystemUiClock::cancel(EventId event)
{
    const QPointer<QTimer> timer = timers_.take(event);
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

InputStampClock::Clock::time_point InputStampClock::moment_of(quint64 stamp_ms, Clock::time_point handled)
{
    using namespace std::chrono;
    const double handled_ms = duration<double, std::milli>(handled.time_since_epoch()).count();
    const double sample = handled_ms - double(stamp_ms);
    // The offset creeps up 1 ms per 10 s, so clock drift cannot leave it too low.
    if (known_)
        offset_ms_ += 1e-4 * duration<double, std::milli>(handled - learnt_at_).count();
    // The smallest sample has the least delivery delay. With offset 1000, stamp 500 handled at
    // 1530 samples 1030; within the stale limit the offset stays, giving 1500.
    if (!known_ || sample < offset_ms_ || sample - offset_ms_ > double(stale.count()))
        offset_ms_ = sample;
    known_ = true;
    learnt_at_ = handled;
    const double happened_ms = std::min(handled_ms, double(stamp_ms) + offset_ms_);
    return Clock::time_point(duration_cast<Clock::duration>(duration<double, std::milli>(happened_ms)));
}
