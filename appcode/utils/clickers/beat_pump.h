#pragma once
// Hands the beats that the click engines queued on their timing threads to the current beat router,
// on the GUI thread, once per frame while a click runs.

#include "appcode/utils/clickers/beat_queue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QQuickWindow;
class VisualClicker;

class BeatPump : public QObject
{
    Q_OBJECT
public:
    static BeatPump &instance();

    // A started engine's queue; events left in it from an earlier run are dropped.
    void add_source(const std::shared_ptr<BeatQueue> &queue);
    // A stopped engine's queue; what it still holds is dropped, so no dot moves after a stop.
    void remove_source(const BeatQueue *queue);
    bool active() const { return !sources_.empty(); }

    // Frames of this window drive the draining; without one (or while it shows nothing) a timer does.
    // Whoever owns the window attaches it.
    void attach_window(QQuickWindow *window);

    // The router that gets the events from now on. Held weakly: the one who installed it owns it,
    // and once it lets the router go the events are dropped until another is set.
    void set_router(const std::shared_ptr<VisualClicker> &router);

    // Delivers every queued event to the current router, in order; no router drops them.
    void drain();

private:
    BeatPump();
    void start_pumping();
    void on_frame();
    void on_tick();
    void skip_pending(BeatQueue &queue);

    std::vector<std::shared_ptr<BeatQueue>> sources_;
    std::weak_ptr<VisualClicker> router_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frame_connection_;
    QTimer tick_;
    QElapsedTimer since_frame_;
};
