/*
 * A press on a field selects it among its siblings and hands its mode to the tab, which also
 * remembers the last field pressed for the double-tap preference. Triangle fields recompute their
 * corners from their geometry and use them to decide which touches are theirs. The tempo field
 * feeds the same mouse events to the dial as well, and the dial's values come back through
 * on_set_new_value, which passes whole ones to the tab. Geometry changes are ignored until the
 * component is complete.
 */
#include "appcode/views/metronome/setting_fields.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/preferences/preferences.h"
#include "appcode/utils/misc.h"
#include "appcode/views/metronome/metronome.h"

#include <QMouseEvent>

#include <cmath>

// ---- the radio group ----------------------------------------------------------------------------

LabelMetronomeSettingSelect::LabelMetronomeSettingSelect(QQuickItem *parent) : QQuickItem(parent)
{
    // A QQuickItem accepts no mouse buttons by default, so without this no press would arrive.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void LabelMetronomeSettingSelect::set_group(const QString &value)
{
    if (value == group_)
        return;
    group_ = value;
    emit group_changed();
}

void LabelMetronomeSettingSelect::set_enabled(bool value)
{
    // Changes this field alone; switch_radio is what keeps a single field of the group selected.
    if (value == enabled_)
        return;
    enabled_ = value;
    emit enabled_changed();
}

void LabelMetronomeSettingSelect::set_mode(const QString &value)
{
    if (value == mode_)
        return;
    mode_ = value;
    emit mode_changed();
}

void LabelMetronomeSettingSelect::set_triangle_color(const QColor &value)
{
    if (value == triangle_color_)
        return;
    triangle_color_ = value;
    emit triangle_color_changed();
}

void LabelMetronomeSettingSelect::set_w_root(MetronomeTabbedPanelItem *value)
{
    // The pointer is a QPointer and turns null once the tab is destroyed, which is why it is
    // tested before use.
    if (value == w_root_)
        return;
    w_root_ = value;
    emit w_root_changed();
}

void LabelMetronomeSettingSelect::switch_radio()
{
    // Only the parent's own children take part, in their order; this field is one of them.
    QList<LabelMetronomeSettingSelect *> members;
    if (QQuickItem *parent = parentItem()) {
        for (QQuickItem *child : parent->childItems())
            if (auto *field = qobject_cast<LabelMetronomeSettingSelect *>(child); field && field->group() == group_)
                members << field;
    }
    // All are cleared before this one is set, so two fields are never selected at once, though for
    // a moment none may be.
    for (LabelMetronomeSettingSelect *field : std::as_const(members))
        field->set_enabled(false);
    set_enabled(true);
}

void LabelMetronomeSettingSelect::on_press()
{
    if (enabled_)
        return;  // already selected: not even remembered as the last press
    // With the preference on, the first press only stores this field as the last touch and the
    // second finds it there. Pressing A, B, A therefore selects nothing, while A, A selects A. A
    // press on the selected field in between does not break the pair, because it returns above.
    // Without a tab the double press cannot be recognised and nothing is selected.
    if (!Preferences::running().force_double_tap_in_normal_mode()) {
        // Written in every mode, with its wording kept.
        print_line(QStringLiteral("bez podwojnego"));
        switch_radio();
        if (w_root_)
            w_root_->set_mode(mode_);
    } else if (w_root_ && w_root_->last_touch() == this) {
        switch_radio();
        w_root_->set_mode(mode_);
    }
    // Stored after the comparison above; done earlier, a single press would already count as the
    // second.
    if (w_root_)
        w_root_->set_last_touch(this);
}

void LabelMetronomeSettingSelect::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the moves and the release that
    // follow come here too.
    on_press();
    event->accept();
}

void LabelMetronomeSettingSelect::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// ---- the two triangles --------------------------------------------------------------------------

TriangleButton::TriangleButton(QQuickItem *parent) : LabelMetronomeSettingSelect(parent)
{
    // The fill colour depends on the selection, so a change of it has to pass through
    // update_triangle.
    connect(this, &LabelMetronomeSettingSelect::enabled_changed, this, [this] {
        if (laid_out_)
            update_triangle();
    });
}

void TriangleButton::set_left_side(bool value)
{
    if (value == left_side_)
        return;
    left_side_ = value;
    emit left_side_changed();
    if (laid_out_)
        update_triangle();
}

void TriangleButton::componentComplete()
{
    LabelMetronomeSettingSelect::componentComplete();
    points_ = QList<double>(6, 0.0);
    emit points_changed();
    // Set before the size test, because from here on geometry and selection changes update the
    // triangle themselves.
    laid_out_ = true;
    // Laid out already (a fixed size given in the layout): take it now.
    if (width() > 0 || height() > 0)
        update_triangle();
}

void TriangleButton::geometryChange(const QRectF &new_geometry, const QRectF &old_geometry)
{
    // Also called when only the position changes, which matters here since the corners are in the
    // parent's frame.
    LabelMetronomeSettingSelect::geometryChange(new_geometry, old_geometry);
    if (laid_out_)
        update_triangle();
}

QPointF TriangleButton::to_triangle_frame(QPointF local) const
{
    // y flipped to point up, origin on the parent's top edge: what matters is the triangle's turn.
    const QPointF in_parent = parentItem() ? mapToItem(parentItem(), local) : local + position();
    return {in_parent.x(), -in_parent.y()};
}

void TriangleButton::update_triangle()
{
    const double x = this->x(), w = width(), h = height();
    // A box at x 10, y 20, 100 wide and 40 high has its lower-left corner at (10, -60). The left
    // triangle is then (10, -20), (110, -20), (10, -60) and the right one (110, -60), (10, -60),
    // (110, -20), sharing the diagonal.
    const double y = -(this->y() + h);  // lower-left corner, y up
    const QList<double> points = left_side_ ? QList<double>{x, y + h, x + w, y + h, x, y}
                                            : QList<double>{x + w, y, x, y, x + w, y + h};
    if (points != points_) {
        points_ = points;
        emit points_changed();
    }
    // The selected field gets a faint white fill, the others a fully transparent one.
    set_triangle_color(enabled() ? QColor::fromRgbF(1, 1, 1, 0.05) : QColor::fromRgbF(1, 1, 1, 0));
}

bool TriangleButton::point_in_triangle(double px, double py, const QList<QPointF> &tri)
{
    if (tri.size() != 3)
        return false;
    // Twice the signed area of the triangle p1, p2, p3: its sign tells on which side of the line
    // p2 to p3 the point p1 lies.
    const auto sign = [](QPointF p1, QPointF p2, QPointF p3) {
        return (p1.x() - p3.x()) * (p2.y() - p3.y()) - (p2.x() - p3.x()) * (p1.y() - p3.y());
    };
    const QPointF p(px, py);
    const bool b1 = sign(p, tri[0], tri[1]) < 0.0;
    const bool b2 = sign(p, tri[1], tri[2]) < 0.0;
    const bool b3 = sign(p, tri[2], tri[0]) < 0.0;
    // Inside a clockwise triangle all three values are negative. On an edge one is zero, which
    // differs from the others, so a point on the shared diagonal belongs to neither field. Corners
    // listed anticlockwise would make edge points count as inside, so update_triangle must keep
    // its order.
    return b1 == b2 && b2 == b3;
}

bool TriangleButton::contains(const QPointF &point) const
{
    // While all six values are still zero, each sign is zero and the box test alone decides.
    const QList<QPointF> tri{{points_[0], points_[1]}, {points_[2], points_[3]}, {points_[4], points_[5]}};
    const QPointF p = to_triangle_frame(point);
    return point_in_triangle(p.x(), p.y(), tri) && LabelMetronomeSettingSelect::contains(point);
}

// ---- the tempo field and its dial ---------------------------------------------------------------

LabelMetronomeTempo::LabelMetronomeTempo(QQuickItem *parent) : LabelMetronomeSettingSelect(parent) {}

void LabelMetronomeTempo::set_w_root(MetronomeTabbedPanelItem *value)
{
    LabelMetronomeSettingSelect::set_w_root(value);
    // Registers the field on every call with a tab, even the same one; a null value withdraws no
    // earlier registration.
    if (value)
        value->set_tempo_field(this);
}

void LabelMetronomeTempo::componentComplete()
{
    LabelMetronomeSettingSelect::componentComplete();
    using MetronomeConst = Const::MetronomeConst;
    // The bounds of the tab's tempo, read once.
    min_ = MetronomeConst::MINIMUM_TEMPO;
    max_ = MetronomeConst::MAXIMUM_TEMPO;
    // Taken through set_new_val, not on_set_new_value, so the starting tempo is not written back
    // to the tab.
    set_new_val(w_root() ? double(w_root()->state()->current_tempo()) : double(MetronomeConst::DEFAULT_TEMPO));
    update_view();
}

void LabelMetronomeTempo::on_set_new_value(double value)
{
    // Out-of-range values are dropped, not clamped: 300.5 leaves the field as it was. Both bounds
    // are 0 until the component is complete. Within them, 120.5 changes only this field and 121
    // goes on to the tab.
    if (value < min_ || value > max_)
        return;
    set_new_val(value);
    // Half steps live only here; the tab hears whole values, and an equal one ends the exchange.
    if (std::fmod(new_val_, 1.0) == 0 && w_root())
        w_root()->state()->set_current_tempo(int(new_val_));
}

void LabelMetronomeTempo::set_new_val(double value)
{
    if (value == new_val_)
        return;
    new_val_ = value;
    emit new_val_changed();
}

void LabelMetronomeTempo::set_is_dragable(bool value)
{
    if (value == is_dragable_)
        return;
    is_dragable_ = value;
    emit is_dragable_changed();
}

void LabelMetronomeTempo::active_edge_changed()
{
    // The rectangles are computed on each read, so the signal is what makes the layout fetch them
    // again.
    emit edge_pieces_changed();
}

QList<QRectF> LabelMetronomeTempo::edge_pieces() const
{
    // Each straight piece becomes a rectangle `segment_width` thick, centred on the line, in the
    // item's own frame (y down).
    QList<QRectF> pieces;
    const QList<double> &points = active_edge();
    const double half = segment_width / 2;
    // Four numbers make one piece, x and y of both ends; an incomplete group at the end is
    // skipped.
    for (qsizetype i = 0; i + 3 < points.size(); i += 4) {
        const QPointF a(points[i], height() - points[i + 1]);
        const QPointF b(points[i + 2], height() - points[i + 3]);
        // Normalized first, since a piece running left or up has a negative size and the widening
        // below would shrink it. With height 100 and a thickness of 4, a piece from (10, 20) to
        // (50, 20) becomes x 8 to 52, y 78 to 82.
        const QRectF line = QRectF(a, b).normalized();
        pieces << line.adjusted(-half, -half, half, half);
    }
    return pieces;
}

void LabelMetronomeTempo::geometryChange(const QRectF &new_geometry, const QRectF &old_geometry)
{
    LabelMetronomeSettingSelect::geometryChange(new_geometry, old_geometry);
    if (isComponentComplete())
        update_view();
}

void LabelMetronomeTempo::mousePressEvent(QMouseEvent *event)
{
    // The dial hears of the press first, while `enabled` still holds its value from before it.
    on_touch_down(to_dial_frame(event->position()));
    LabelMetronomeSettingSelect::mousePressEvent(event);
}

void LabelMetronomeTempo::mouseMoveEvent(QMouseEvent *event)
{
    on_touch_move(to_dial_frame(event->position()));
    event->accept();
}

void LabelMetronomeTempo::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the dial's touch; the base class then only accepts the event.
    on_touch_up();
    LabelMetronomeSettingSelect::mouseReleaseEvent(event);
}
