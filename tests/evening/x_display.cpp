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

Display *as_display(void *display)
{
    return static_cast<Display *>(display);
}

qint64 window_pid(Display *display, Window window)
{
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
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\n"), QRegularExpression::MultilineOption);
    while (clock.elapsed() < 20000 && server_.running()) {
        said += server_.output();
        const QRegularExpressionMatch found = number.match(QString::fromLatin1(said));
        if (found.hasMatch()) {
            name_ = QLatin1Char(':') + found.captured(1);
            display_ = XOpenDisplay(name_.toLatin1().constData());
            int event = 0, error = 0, major = 0, minor = 0;
            if (display_ && XTestQueryExtension(as_display(display_), &event, &error, &major, &minor))
                return true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);  // the process's output arrives through events
        QThread::msleep(10);
    }
    stop();
    return false;
}

void XDisplay::stop()
{
    if (display_) {
        XCloseDisplay(as_display(display_));
        display_ = nullptr;
    }
    server_.stop();
}

QRect XDisplay::window_of(qint64 pid) const
{
    if (!display_)
        return {};
    Display *display = as_display(display_);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    QRect found;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return {};
    for (unsigned int i = 0; i < count && found.isEmpty(); ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (window_pid(display, children[i]) != pid)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        found = QRect(x, y, attributes.width, attributes.height);
    }
    if (children)
        XFree(children);
    return found;
}

void XDisplay::click(QPoint at) const
{
    if (!display_)
        return;
    Display *display = as_display(display_);
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    QThread::msleep(60);  // a finger rests a moment; a press and release in one instant is no tap
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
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
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return picture;
}
