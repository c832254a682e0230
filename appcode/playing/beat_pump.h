#pragma once
// Hands the beats that the click engines queued on their timing threads to the current beat router,
// on the GUI thread, while a click runs. The pump asks for no frame: the dots' own changes do.

#include "appcode/playing/beat_queue.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class VisualClicker;

class BeatPump : public QObject
{
    Q_OBJECT
public:
    static BeatPump &instance();

    // How often the queues are looked at while a click runs: a quarter of a 60 Hz frame, so a beat
    // reaches the frame after it; the look itself costs a few microseconds.
    static constexpr int poll_ms = 4;

    // A started engine's queue; events left in it from an earlier run are dropped.
    void add_source(const std::shared_ptr<BeatQueue> &queue);
    // A stopped engine's queue; what it still holds is dropped, so no dot moves after a stop.
    void remove_source(const BeatQueue *queue);
    bool active() const { return !sources_.empty(); }

    // The router that gets the events from now on. Held weakly: the one who installed it owns it,
    // and once it lets the router go the events are dropped until another is set.
    void set_router(const std::shared_ptr<VisualClicker> &router);

    // Delivers every queued event to the current router, in order; no router drops them.
    void drain();

private:
    BeatPump();
    void skip_pending(BeatQueue &queue);

    std::vector<std::shared_ptr<BeatQueue>> sources_;
    std::weak_ptr<VisualClicker> router_;
    QTimer poll_;  // runs only while a source is added
};
