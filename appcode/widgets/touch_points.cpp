/*
 * Splits a touch event that brings new fingers into several, sent in turn to the same window. The
 * parts pass through this filter again: one with a single point stops at the point count, one
 * without a pressed point at the check for landed fingers, so the splitting ends there.
 */
#include "touch_points.h"

#include <QCoreApplication>
#include <QEventPoint>
#include <QQuickWindow>
#include <QTouchEvent>

void TouchPressSplitter::install(QObject *owner)
{
    // The owner is the filter's parent and deletes it; Qt then drops it from the application.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(new TouchPressSplitter(owner));
}

bool TouchPressSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::TouchBegin && event->type() != QEvent::TouchUpdate)
        return false;
    if (!watched->isWindowType() || !qobject_cast<QQuickWindow *>(watched))
        return false;
    auto *touch = static_cast<QTouchEvent *>(event);
    if (touch->pointCount() < 2)
        return false;

    QList<QEventPoint> landed;
    QList<QEventPoint> changed;
    for (const QEventPoint &point : touch->points()) {
        if (point.state() == QEventPoint::Pressed)
            landed << point;
        else if (point.state() != QEventPoint::Stationary)
            changed << point;
    }
    if (landed.isEmpty())
        return false;

    // One finger moving while two land gives three events: the move, then each press. The original
    // type goes to the first part alone.
    QEvent::Type type = touch->type();
    bool accepted = false;
    const auto deliver = [&](const QList<QEventPoint> &points) {
        QTouchEvent part(type, touch->pointingDevice(), touch->modifiers(), points);
        part.setTimestamp(touch->timestamp());
        QCoreApplication::sendEvent(watched, &part);
        accepted = accepted || part.isAccepted();
        type = QEvent::TouchUpdate;  // the first part began the touch, if anything did
    };
    if (!changed.isEmpty())
        deliver(changed);
    for (const QEventPoint &point : landed)
        deliver({point});
    // The window's answer: an unaccepted event would make the platform synthesise a mouse press.
    event->setAccepted(accepted);
    // The original event stops here, or the window would get the same points a second time.
    return true;
}
