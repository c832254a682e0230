#include "appcode/widgets/midi_mapper_buttons.h"

#include "appcode/const.h"

#include <QPainter>
#include <QPainterPath>

MidiMapperMatrixButton::MidiMapperMatrixButton(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MidiMapperMatrixButton::set_strip_list(const QStringList &value)
{
    if (value == strip_list_)
        return;
    strip_list_ = value;
    update_strips();
    emit strip_list_changed();
}

void MidiMapperMatrixButton::set_note(const QVariant &value)
{
    if (value == note_ && value.isValid() == note_.isValid())
        return;
    note_ = value;
    emit note_changed();
}

void MidiMapperMatrixButton::update_strips()
{
    internal_strips_.clear();
    for (qsizetype i = strip_list_.size() - 1; i >= 0; --i) {
        // An id without a colour of its own would be invisible: it is drawn in grey.
        QColor colour(128, 128, 128);
        for (const auto &[id, function_colour] : Const::COLOR_TO_FUNCTION_MAPPING())
            if (id == strip_list_[i])
                colour = function_colour;
        internal_strips_.append({int(i), colour});
    }
    update();
}

void MidiMapperMatrixButton::paint(QPainter *painter)
{
    // The right angle sits in the lower right corner, one pixel in; largest first.
    const QPointF corner(width() - 1, height() - 1);
    painter->setPen(Qt::NoPen);
    for (const auto &[position, colour] : internal_strips_) {
        const qreal leg = leg_length(position);
        QPainterPath triangle(corner);
        triangle.lineTo(corner.x(), corner.y() - leg);
        triangle.lineTo(corner.x() - leg, corner.y());
        triangle.closeSubpath();
        painter->fillPath(triangle, colour);
    }
}
