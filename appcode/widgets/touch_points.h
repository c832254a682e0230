#pragma once

#include <QObject>

// Hands every finger that lands on a Qt Quick window to the window in a touch event of its own.
//
// Qt Quick 6.4 (seen with 6.4.2, as Debian 12 ships it; later versions not checked) delivers a new
// touch point twice when its event also carries a point that no item holds (a hand resting on the
// glass where no control lies): once as a press to the items under it, and once more, still as a
// press, to the item that took it in the first round, as the event still has a point nobody
// accepted. Quick Controls count each as a press, so a button that acts on its press acted twice.
// Alone in its event the new point is delivered once. Points that moved or lifted go on together in
// an event before it; a point lying still has nothing to deliver.
//
// The filter can go once the Qt in use delivers a newly pressed point once, even beside a point
// nobody holds: tst_resting_finger, run without the filter installed, tells.
class TouchPressSplitter : public QObject
{
public:
    using QObject::QObject;

    // Watches every window of the application for as long as `owner` lives.
    static void install(QObject *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
