/*
 * Polls the engines' beat queues with a timer and passes what they hold to one router. Adding the
 * first source starts the timer and removing the last stops it. A queue is emptied on both
 * occasions, so beats from one run do not leak into the next.
 */
#include "appcode/playing/beat_pump.h"

#include "appcode/playing/visual_clicker.h"

#include <algorithm>

BeatPump &BeatPump::instance()
{
    static BeatPump pump;
    return pump;
}

BeatPump::BeatPump()
{
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(poll_ms);
    connect(&poll_, &QTimer::timeout, this, &BeatPump::drain);
}

void BeatPump::set_router(const std::shared_ptr<VisualClicker> &router)
{
    router_ = router;
}

void BeatPump::add_source(const std::shared_ptr<BeatQueue> &queue)
{
    if (!queue)
        return;
    skip_pending(*queue);
    // A restarted engine may bring the same queue again; one entry per queue lets a single
    // remove_source() take it out.
    if (std::find(sources_.begin(), sources_.end(), queue) == sources_.end())
        sources_.push_back(queue);
    if (!poll_.isActive())
        poll_.start();
}

void BeatPump::remove_source(const BeatQueue *queue)
{
    auto it = std::find_if(sources_.begin(), sources_.end(), [&](const auto &q) { return q.get() == queue; });
    if (it == sources_.end())
        return;
    skip_pending(**it);
    sources_.erase(it);
    if (sources_.empty())
        poll_.stop();
}

void BeatPump::skip_pending(BeatQueue &queue)
{
    BeatEvent ignored;
    while (queue.pop(ignored)) {
    }
}

void BeatPump::drain()
{
    BeatEvent event;
    // Indexed, with the size read again on each pass: a router that adds or removes a source would
    // invalidate an iterator into the vector.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        // Copy: a router may start or stop a click while it runs.
        const std::shared_ptr<BeatQueue> queue = sources_[i];
        while (queue->pop(event)) {
            // Taken afresh per event: the router in place when the event is handed over gets it.
            if (const std::shared_ptr<VisualClicker> router = router_.lock())
                router->update(event.count, event.strength);
        }
    }
}
