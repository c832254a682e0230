#include "appcode/utils/clickers/beat_pump.h"

#include "appcode/utils/clickers/visual_clicker.h"

#include <QQuickWindow>

#include <algorithm>

namespace {
constexpr int frame_ms = 16;
// A window that produced no frame for this long is not drawing (hidden, minimised): the timer takes over.
constexpr qint64 frame_silence_ms = 50;
}  // namespace

BeatPump &BeatPump::instance()
{
    static BeatPump pump;
    return pump;
}

BeatPump::BeatPump()
{
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(frame_ms);
    connect(&tick_, &QTimer::timeout, this, &BeatPump::on_tick);
}

void BeatPump::attach_window(QQuickWindow *window)
{
    if (window == window_)
        return;
    disconnect(frame_connection_);
    window_ = window;
    if (window_)
        frame_connection_ = connect(window_, &QQuickWindow::afterAnimating, this, &BeatPump::on_frame);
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
    if (std::find(sources_.begin(), sources_.end(), queue) == sources_.end())
        sources_.push_back(queue);
    start_pumping();
}

void BeatPump::remove_source(const BeatQueue *queue)
{
    auto it = std::find_if(sources_.begin(), sources_.end(), [&](const auto &q) { return q.get() == queue; });
    if (it == sources_.end())
        return;
    skip_pending(**it);
    sources_.erase(it);
    if (sources_.empty())
        tick_.stop();
}

void BeatPump::skip_pending(BeatQueue &queue)
{
    BeatEvent ignored;
    while (queue.pop(ignored)) {
    }
}

void BeatPump::start_pumping()
{
    since_frame_.invalidate();
    if (!tick_.isActive())
        tick_.start();
    if (window_)
        window_->update();
}

void BeatPump::drain()
{
    BeatEvent event;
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

void BeatPump::on_frame()
{
    if (!active())
        return;
    since_frame_.start();
    drain();
    window_->update();  // keep frames coming while a click runs
}

void BeatPump::on_tick()
{
    const bool frames_flow = window_ && window_->isExposed() && since_frame_.isValid()
                             && since_frame_.elapsed() < frame_silence_ms;
    if (!frames_flow)
        drain();
    if (window_ && window_->isExposed())
        window_->update();
}
