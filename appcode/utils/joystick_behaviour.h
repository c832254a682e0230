#pragma once
// The rotary dial of a field: a finger circling the field's centre proposes values half a step up
// (clockwise) or down, one per 1.5 degrees gathered and at most one per move, and a grey segment
// walks along the field's border with the rotation.
//
// Coordinates here have y pointing up (angles grow counter-clockwise, as on paper); the host turns
// its item's positions into this frame, with the field's box given by dial_box().

#include <QList>
#include <QPointF>
#include <QRectF>

class JoystickMixin
{
public:
    virtual ~JoystickMixin() = default;

    // Host contract: the value the dial continues from, and where its proposals go.
    virtual double new_val() const = 0;
    virtual void on_set_new_value(double value) = 0;
    // The field's box: x, y of its lower-left corner, width, height.
    virtual QRectF dial_box() const = 0;
    // Read afresh at every touch and every view update.
    virtual bool dial_enabled() const;
    // The segment's points changed.
    virtual void active_edge_changed() {}

    void update_view();
    void clean_arrows();
    // Each returns whether the dial took the event; a touch-down never keeps it from the field.
    bool on_touch_down(QPointF pos);
    bool on_touch_move(QPointF pos);
    void on_touch_up();

    double calculate_angle(QPointF touch_pos) const;
    static double normalize_angle(double angle);
    void update_active_edge();

    // x1, y1, x2, y2, ...: one straight piece, or two that turn one corner; empty when nothing shows.
    const QList<double> &active_edge() const { return active_edge_; }

    double cumulative_rotation = 0;
    double angle = 0;
    double angle_offset = 0;
    double segment_length = 0;
    const double segment_width = 2;
    bool enable_drag = false;
    const double circumference_position_offset = 60;  // pixels along the border, clockwise
    const double rotation_step = 1.5;                 // degrees per half-step

private:
    void set_active_edge(QList<double> points);

    QList<double> active_edge_;
};

// Floor modulo: the result takes the sign of the divisor, as the dial's sums need.
double floor_mod(double value, double divisor);
