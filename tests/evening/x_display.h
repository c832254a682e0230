#pragma once
// A virtual X display of the test's own (Xvfb, stopped by its process id), and what a hand and an
// eye do on it: clicks synthesised through the XTest extension, and pictures of the whole screen.
// Xlib stays in the .cpp: its macros (None, Bool, Status) clash with Qt's names.

#include "support/test_server.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class XDisplay
{
public:
    XDisplay() = default;
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;
    ~XDisplay() { stop(); }

    // Starts Xvfb with one screen of the given size on a free display number; false when it cannot.
    bool start(QSize screen);
    void stop();
    // ":<number>", for the DISPLAY of a program shown there.
    QString name() const { return name_; }

    // The first top-level window that belongs to the process (its _NET_WM_PID), in screen
    // coordinates; empty until it is mapped.
    QRect window_of(qint64 pid) const;
    // A press and a release of the left button at a screen point, as a finger's tap is.
    void click(QPoint at) const;
    // A press and a release of the key of an X key name ("Escape") with the pointer resting at
    // `over`, so the window there has the keyboard as it has under a hand.
    void key(const char *name, QPoint over) const;
    QImage grab() const;
    // A window manager's ping (_NET_WM_PING) to the process's window, answered as its event loop
    // turns: milliseconds to the answer, or -1 when none came within `timeout_ms`. Input sent to the
    // window before the ping has been handled by the time the answer comes.
    qint64 ping(qint64 pid, int timeout_ms);

private:
    TestServer server_;
    QString name_;
    void *display_ = nullptr;  // the test's own Xlib connection
    bool hears_answers_ = false;
    long pings_ = 0;
};
