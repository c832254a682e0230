/*
 * Runs a virtual X server for one test and works it over a single Xlib connection: it finds a
 * program's window by process id, sends pointer and key input through XTest, copies the screen
 * into a QImage and times a window's answer to a ping. start() has to succeed first, because it
 * opens the connection that the other calls share; without it they return an empty result or -1,
 * or do nothing. start() and ping() turn the Qt event loop while they wait, so queued events of
 * the test can run inside them.
 */
#include "x_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// The header holds the connection as void *, so the Xlib calls get its real type back here.
Display *as_display(void *display)
{
    return static_cast<Display *>(display);
}

// Gives -1 when the window carries no usable process id, which matches no real process in
// top_level_of().
qint64 window_pid(Display *display, Window window)
{
    // True asks for an existing atom only: if no client has used the name yet, no window can carry
    // the property.
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == 0)
        return -1;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    qint64 pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data)
            == Success
        && data) {
        // A property of another type still returns Success, but with count 0, so the status alone
        // proves nothing. Xlib hands over 32-bit items as C longs, 8 bytes each on 64-bit Linux,
        // hence the unsigned long.
        if (format == 32 && count == 1)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

}  // namespace

bool XDisplay::start(QSize screen)
{
    // -displayfd: the server picks a free number and writes it on its standard output when it is ready.
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    if (!server_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        geometry, QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")},
                       QProcessEnvironment::systemEnvironment(), QProcess::SeparateChannels))
        return false;
    // Collects the output over several turns, since the number may arrive in pieces. The pattern
    // wants the newline too: "1" followed later by "7\n" gives ":17", not ":1".
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\n"), QRegularExpression::MultilineOption);
    // Gives up after 20 seconds, or at once when the server has ended.
    while (clock.elapsed() < 20000 && server_.running()) {
        said += server_.output();
        const QRegularExpressionMatch found = number.match(QString::fromLatin1(said));
        if (found.hasMatch()) {
            name_ = QLatin1Char(':') + found.captured(1);
            display_ = XOpenDisplay(name_.toLatin1().constData());
            int event = 0, error = 0, major = 0, minor = 0;
            if (display_ && XTestQueryExtension(as_display(display_), &event, &error, &major, &minor))
                return true;
            // The server is up but cannot be used, without a connection or without XTest; waiting
            // longer would not help, so this goes on to stop().
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);  // the process's output arrives through events
        QThread::msleep(10);
    }
    stop();
    return false;
}

// Closes the connection while the server still runs: Xlib ends the whole process by default when
// it finds its server gone. The pointer is cleared because the destructor comes here again after
// an explicit stop.
void XDisplay::stop()
{
    if (display_) {
        XCloseDisplay(as_display(display_));
        display_ = nullptr;
    }
    server_.stop();
}

namespace {

// The first mapped top-level window of the process, and where it lies on the screen.
Window top_level_of(Display *display, qint64 pid, QRect *where)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    // XQueryTree lists children from the bottom of the stack to the top, so with several mapped
    // windows of the process the lowest one is taken.
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (window_pid(display, children[i]) != pid)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // Point (0, 0) lies inside the window's border, and the attributes' size leaves the border
        // out too, so both describe the same area.
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        *where = QRect(x, y, attributes.width, attributes.height);
        found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

}  // namespace

QRect XDisplay::window_of(qint64 pid) const
{
    QRect where;
    if (display_)
        top_level_of(as_display(display_), pid, &where);
    return where;
}

qint64 XDisplay::ping(qint64 pid, int timeout_ms)
{
    if (!display_)
        return -1;
    Display *display = as_display(display_);
    const Window root = DefaultRootWindow(display);
    if (!hears_answers_) {
        // The answer goes to the root window, for whoever watches its structure or its children;
        // no window manager runs here, so nothing else answers or swallows it.
        XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
        hears_answers_ = true;
    }
    QRect where;
    const Window window = top_level_of(display, pid, &where);
    if (!window)
        return -1;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping_atom = XInternAtom(display, "_NET_WM_PING", False);
    // A fresh number for each ping: a late answer to ping 1, which timed out, is not taken for the
    // answer to ping 2.
    const long stamp = ++pings_;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping_atom);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    QElapsedTimer clock;
    clock.start();
    // With an empty event mask the message goes to the client that created the window. That client
    // answers by sending the same message back to the root window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    // The body runs before the time is checked, so even a timeout of 0 looks once for an answer.
    do {
        // XNextEvent blocks on an empty queue, hence the check first. Other events, such as
        // windows being mapped or moved, are read and dropped here.
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols
                && Atom(answer.xclient.data.l[0]) == ping_atom && answer.xclient.data.l[1] == stamp)
                return clock.elapsed();
        }
        // Events of this process go on meanwhile: the program's output is read through them.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(1);
    } while (clock.elapsed() < timeout_ms);
    return -1;
}

void XDisplay::click(QPoint at) const
{
    if (!display_)
        return;
    Display *display = as_display(display_);
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // Xlib buffers requests; without this flush the press would leave together with the release,
    // after the pause.
    XFlush(display);
    QThread::msleep(60);  // a finger rests a moment; a press and release in one instant is no tap
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void XDisplay::key(const char *name, QPoint over) const
{
    if (!display_)
        return;
    Display *display = as_display(display_);
    // A name X does not know, or a key missing from the keyboard map, gives code 0, and nothing is
    // sent.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
    if (code == 0)
        return;
    XTestFakeMotionEvent(display, -1, over.x(), over.y(), CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    QThread::msleep(60);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

QImage XDisplay::grab() const
{
    if (!display_)
        return {};
    Display *display = as_display(display_);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return {};
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < attributes.width; ++x) {
            // start() asks for a 24-bit screen, whose pixels hold red, green and blue from the
            // high byte down: 0x336699 becomes 0x33, 0x66, 0x99.
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return picture;
}
