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
    // The program's main window is found by itself.
    void attach_window(QQuickWindow *window);

    // Delivers every queued event to MainApp's current router, in order; no router drops them.
    void drain();

private:
    BeatPump();
    void start_pumping();
    void on_frame();
    void on_tick();
    void skip_pending(BeatQueue &queue);

    std::vector<std::shared_ptr<BeatQueue>> sources_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frame_connection_;
    QTimer tick_;
    QElapsedTimer since_frame_;
};
