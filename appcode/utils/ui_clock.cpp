#include "appcode/utils/ui_clock.h"

#include <QTimer>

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
