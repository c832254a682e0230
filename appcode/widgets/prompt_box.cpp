/*
 * Turns a set of errors into one message text and runs the life of the overlay that shows it. New
 * errors pass from set_errors through error_dict_from and render_errors into message_. Closing
 * takes two steps: close raises the closing flag, and the item stays until after_close detaches it
 * and schedules its deletion. The full-window variant sends presses, its own and those filtered
 * from its children, through touch_down.
 */
#include "appcode/widgets/prompt_box.h"

#include "appcode/utils/misc.h"
#include "kivy_translate/kvtranslate.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace {

bool is_list(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

}  // namespace

// A list value gives the topic with a colon, then one line per message; a single value shares the
// topic's line. "Name" with the list a, b becomes the three lines "Name:", "a", "b". Every entry
// ends in a newline, so the text does too, and no errors give an empty string.
QString render_errors(const ErrorDict &errors)
{
    QString message;
    for (const auto &[topic, value] : errors) {
        if (is_list(value)) {
            message += topic + QStringLiteral(":\n") + value.toStringList().join(QLatin1Char('\n')) + QLatin1Char('\n');
        } else {
            message += topic + QStringLiteral(" - ") + value_text(value) + QLatin1Char('\n');
        }
    }
    return message;
}

// A map comes out sorted by key, as QVariantMap holds it, while a list keeps its own order. List
// entries that do not have exactly two elements are skipped, and a value of another type gives an
// empty dict.
ErrorDict error_dict_from(const QVariant &errors)
{
    ErrorDict dict;
    if (errors.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = errors.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            dict.append({it.key(), it.value()});
    } else if (errors.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : errors.toList()) {
            const QVariantList pair = entry.toList();
            if (pair.size() == 2)
                dict.append({pair.at(0).toString(), pair.at(1)});
        }
    }
    return dict;
}

QVariant error_dict_to_variant(const ErrorDict &errors)
{
    QVariantList list;
    // Each pair is wrapped in a QVariant, as appending a bare QVariantList would add its two
    // elements to the outer list instead of nesting them.
    for (const auto &[topic, value] : errors)
        list.append(QVariant(QVariantList{topic, value}));
    return list;
}

// ---- ErrorsBox ------------------------------------------------------------------------------------

ErrorsBox::ErrorsBox(QQuickItem *parent) : QQuickItem(parent), ok_text_(Trans::_("OK")) {}

void ErrorsBox::set_text(const QString &value)
{
    if (value == text_)
        return;
    text_ = value;
    emit text_changed();
}

void ErrorsBox::set_ok_text(const QString &value)
{
    if (value == ok_text_)
        return;
    ok_text_ = value;
    emit ok_text_changed();
}

void ErrorsBox::set_errors(const QVariant &value)
{
    if (value == errors_)
        return;
    errors_ = value;
    // Handlers of this signal still read the old message, which is rendered just after.
    emit errors_changed();
    on_errors();
}

void ErrorsBox::on_errors()
{
    const QString rendered = render_errors(error_dict_from(errors_));
    // Different errors can render alike, such as a map and a list of the same pairs in key order;
    // then errors changes but message does not.
    if (rendered == message_)
        return;
    message_ = rendered;
    emit message_changed();
}

void ErrorsBox::ok()
{
    close();
}

void ErrorsBox::close()
{
    if (closing_)
        return;  // one fade; later presses find it running
    closing_ = true;
    emit closing_changed();
}

void ErrorsBox::after_close()
{
    // The parent doubles as the "not yet gone" mark: the first call clears it, so a second one
    // ends here.
    if (!parentItem())
        return;
    setParentItem(nullptr);
    setVisible(false);
    deleteLater();  // a box is shown once
}

// ---- ErrorsBoxMainScreen --------------------------------------------------------------------------

ErrorsBoxMainScreen::ErrorsBoxMainScreen(QQuickItem *parent) : ErrorsBox(parent)
{
    // Without the accepted buttons and touches the press handlers below would not be called; the
    // child filter adds the events meant for items inside the overlay.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);
}

void ErrorsBoxMainScreen::set_close_button(QQuickItem *value)
{
    if (value == close_button_)
        return;
    close_button_ = value;
    emit close_button_changed();
}

void ErrorsBoxMainScreen::set_message_view(QQuickItem *value)
{
    if (value == message_view_)
        return;
    message_view_ = value;
    emit message_view_changed();
}

void ErrorsBoxMainScreen::touch_down(const QPointF &position)
{
    // The position is in the overlay's coordinates and is mapped into the button's before the
    // test. With no button set, or one already destroyed, a press closes nothing.
    QQuickItem *button = close_button_;
    if (button && button->contains(button->mapFromItem(this, position)))
        close();
}

void ErrorsBoxMainScreen::mousePressEvent(QMouseEvent *event)
{
    touch_down(event->position());
    event->accept();
}

void ErrorsBoxMainScreen::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void ErrorsBoxMainScreen::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ErrorsBoxMainScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ErrorsBoxMainScreen::touchEvent(QTouchEvent *event)
{
    // Only the first point of a new touch can close the box; a finger added later arrives as a
    // TouchUpdate and is just accepted.
    if (event->type() == QEvent::TouchBegin && !event->points().isEmpty())
        touch_down(event->points().constFirst().position());
    event->accept();
}

void ErrorsBoxMainScreen::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

bool ErrorsBoxMainScreen::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // A message longer than the panel is read by scrolling it; nothing there acts on a touch.
    QQuickItem *view = message_view_;
    if (view && (item == view || view->isAncestorOf(item)))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The event carries the child's coordinates and touch_down expects the overlay's: for an
        // unscaled child at (20, 10), a press at (5, 5) becomes (25, 15).
        touch_down(mapFromItem(item, mouse->position()));
        return true;
    }
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (!touch->points().isEmpty())
            touch_down(mapFromItem(item, touch->points().constFirst().position()));
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Wheel:
        return true;
    // Types not listed above still reach the child.
    default:
        return false;
    }
}
