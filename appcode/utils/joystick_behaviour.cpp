/*
 * Turns touches around the centre of dial_box() into half-step value proposals and into the points
 * of a border segment. A touch-down stores the starting angle, each move works on the difference
 * from the previous one, and a touch-up ends the drag. The segment's own angle is kept between
 * drags, so it goes on from where it stopped. Its length is set only in update_view(), which
 * therefore has to run before the first drag and after the box changes width.
 */
#include "appcode/utils/joystick_behaviour.h"

#include "appcode/preferences/preferences.h"

#include <cmath>
#include <numbers>

double floor_mod(double value, double divisor)
{
    const double result = std::fmod(value, divisor);
    // fmod keeps the dividend's sign: for -90 and 360 it gives -90, and adding the divisor makes
    // 270.
    return (result != 0 && ((result < 0) != (divisor < 0))) ? result + divisor : result;
}

bool JoystickMixin::dial_enabled() const
{
    return Preferences::running().enable_tempo_dial();
}

void JoystickMixin::update_view()
{
    if (!dial_enabled()) {
        clean_arrows();
        return;
    }
    segment_length = dial_box().width() / 2.0;
    update_active_edge();
}

void JoystickMixin::clean_arrows()
{
    set_active_edge({});
}

bool JoystickMixin::on_touch_down(QPointF pos)
{
    if (!dial_enabled())
        return false;
    if (dial_box().contains(pos)) {
        angle_offset = calculate_angle(pos);
        cumulative_rotation = 0;
        enable_drag = true;
    }
    return false;  // the field's own press handling follows
}

bool JoystickMixin::on_touch_move(QPointF pos)
{
    if (!dial_enabled() || !enable_drag)
        return false;
    const double new_angle = calculate_angle(pos);
    double angle_diff = new_angle - angle_offset;
    // atan2 jumps by 360 degrees on the left of the centre: from 179 to -179 the raw difference is
    // -358, corrected here to 2.
    if (angle_diff > 180)
        angle_diff -= 360;
    else if (angle_diff < -180)
        angle_diff += 360;
    cumulative_rotation -= angle_diff;  // clockwise raises it
    // Four degrees clockwise from 0 propose one half-step up, not two, and leave 1 degree for the
    // next move.
    if (std::abs(cumulative_rotation) >= rotation_step) {
        on_set_new_value(cumulative_rotation >= 0 ? new_val() + 0.5 : new_val() - 0.5);
        cumulative_rotation = floor_mod(cumulative_rotation, rotation_step);
    }
    // Clockwise differences are negative, so the angle grows clockwise, the direction in which the
    // border is walked.
    angle = normalize_angle(angle - angle_diff);
    update_active_edge();
    angle_offset = new_angle;
    return true;
}

void JoystickMixin::on_touch_up()
{
    enable_drag = false;
}

double JoystickMixin::calculate_angle(QPointF touch_pos) const
{
    const QPointF centre = dial_box().center();
    return std::atan2(touch_pos.y() - centre.y(), touch_pos.x() - centre.x()) * 180.0 / std::numbers::pi;
}

double JoystickMixin::normalize_angle(double value)
{
    return floor_mod(value, 360.0);
}

void JoystickMixin::update_active_edge()
{
    const QRectF box = dial_box();
    const double w = box.width(), h = box.height(), x0 = box.x(), y0 = box.y();
    const double length = segment_length;
    const double perimeter = 2 * (w + h);
    // The negated form also catches a NaN size, which a plain "<= 0" would let through.
    if (!(perimeter > 0)) {
        clean_arrows();  // a field of no size has no border to walk
        return;
    }
    // Start of the segment, clockwise along the border from the top-left corner.
    const double s = floor_mod(floor_mod(angle, 360.0) / 360.0 * perimeter + circumference_position_offset, perimeter);
    const double top = y0 + h, right = x0 + w;
    QList<double> points;
    // The distance s covers the top, right, bottom and left sides in turn. For a 100 by 40 box at
    // the origin, angle 0 and length 50, s is 60 and ex is 110: one piece runs to the corner,
    // another 10 down the right side. The corner is listed twice because each piece gives both its
    // ends.
    if (s <= w) {
        const double sx = x0 + s, ex = sx + length;
        if (ex > right)
            points = {sx, top, right, top, right, top, right, top - (ex - right)};
        else
            points = {sx, top, ex, top};
    } else if (s <= w + h) {
        const double sy = top - (s - w), ey = sy - length;
        if (ey < y0)
            points = {right, sy, right, y0, right, y0, right - (y0 - ey), y0};
        else
            points = {right, sy, right, ey};
    } else if (s <= 2 * w + h) {
        const double sx = right - (s - w - h), ex = sx - length;
        if (ex < x0)
            points = {sx, y0, x0, y0, x0, y0, x0, y0 + (x0 - ex)};
        else
            points = {sx, y0, ex, y0};
    } else {
        const double sy = y0 + (s - 2 * w - h), ey = sy + length;
        if (ey > top)
            points = {x0, sy, x0, top, x0, top, x0 + (ey - top), top};
        else
            points = {x0, sy, x0, ey};
    }
    set_active_edge(points);
}

void JoystickMixin::set_active_edge(QList<double> points)
{
    // Equal points end here, so the host hears only of real changes.
    if (points == active_edge_)
        return;
    active_edge_ = std::move(points);
    active_edge_changed();
}
