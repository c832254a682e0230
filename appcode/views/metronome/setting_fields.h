#pragma once
// The three setting fields of the metronome tab: one radio group whose selected field decides what
// minus and plus change. The beats and division fields share one box split along its rising
// diagonal, each answering only inside its own triangle; the tempo field is also a rotary dial.

#include "appcode/utils/joystick_behaviour.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MetronomeTabbedPanelItem;

class LabelMetronomeSettingSelect : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LabelMetronomeSettingSelectBase)
    Q_PROPERTY(QString group READ group WRITE set_group NOTIFY group_changed)
    // The selected field of its group. Shadows the item's own `enabled`: a field is never
    // switched off as an item.
    Q_PROPERTY(bool enabled READ enabled WRITE set_enabled NOTIFY enabled_changed)
    Q_PROPERTY(QString mode READ mode WRITE set_mode NOTIFY mode_changed)
    Q_PROPERTY(QColor triangle_color READ triangle_color NOTIFY triangle_color_changed)
    Q_PROPERTY(MetronomeTabbedPanelItem *w_root READ w_root WRITE set_w_root NOTIFY w_root_changed)

public:
    explicit LabelMetronomeSettingSelect(QQuickItem *parent = nullptr);

    QString group() const { return group_; }
    void set_group(const QString &value);
    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    QString mode() const { return mode_; }
    void set_mode(const QString &value);
    QColor triangle_color() const { return triangle_color_; }
    MetronomeTabbedPanelItem *w_root() const { return w_root_; }
    virtual void set_w_root(MetronomeTabbedPanelItem *value);

    // Selects this field and deselects the other fields of its group among its parent's children.
    Q_INVOKABLE void switch_radio();
    // A press: selects the field (on a second press in a row when the double-tap preference is on).
    Q_INVOKABLE void on_press();

signals:
    void group_changed();
    void enabled_changed();
    void mode_changed();
    void triangle_color_changed();
    void w_root_changed();

protected:
    void set_triangle_color(const QColor &value);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString group_;
    bool enabled_ = false;
    QString mode_;
    QColor triangle_color_ = QColor::fromRgbF(1, 1, 1, 1);
    QPointer<MetronomeTabbedPanelItem> w_root_;
};

class TriangleButton : public LabelMetronomeSettingSelect
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TriangleButtonBase)
    // True: the upper-left triangle (the beats field); false: the lower-right one.
    Q_PROPERTY(bool left_side READ left_side WRITE set_left_side NOTIFY left_side_changed)
    // x1, y1, x2, y2, x3, y3 in the parent's frame with y pointing up (the triangle runs clockwise
    // there); zeros until the first layout.
    Q_PROPERTY(QList<double> points READ points NOTIFY points_changed)

public:
    explicit TriangleButton(QQuickItem *parent = nullptr);

    bool left_side() const { return left_side_; }
    void set_left_side(bool value);
    const QList<double> &points() const { return points_; }

    void update_triangle();
    // Strictly inside: a point on an edge or a corner is outside.
    static bool point_in_triangle(double px, double py, const QList<QPointF> &tri);

    // Only touches inside the field's own triangle (and its box) reach it; others go beneath.
    bool contains(const QPointF &point) const override;

signals:
    void left_side_changed();
    void points_changed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &new_geometry, const QRectF &old_geometry) override;

private:
    // A point of this item in the triangle's frame.
    QPointF to_triangle_frame(QPointF local) const;

    bool left_side_ = false;
    bool laid_out_ = false;
    QList<double> points_ = QList<double>(6, 0.0);
};

class LabelMetronomeTempo : public LabelMetronomeSettingSelect, public JoystickMixin
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LabelMetronomeTempoBase)
    Q_PROPERTY(double new_val READ new_val NOTIFY new_val_changed)
    Q_PROPERTY(bool is_dragable READ is_dragable WRITE set_is_dragable NOTIFY is_dragable_changed)
    // The lit segment as axis-aligned rectangles in the item's own frame, for the layout to draw.
    Q_PROPERTY(QList<QRectF> edge_pieces READ edge_pieces NOTIFY edge_pieces_changed)
    Q_PROPERTY(double segment_width READ get_segment_width CONSTANT)

public:
    explicit LabelMetronomeTempo(QQuickItem *parent = nullptr);

    double new_val() const override { return new_val_; }
    // A value outside min..max is dropped; a whole value becomes the tab's tempo.
    void on_set_new_value(double value) override;
    QRectF dial_box() const override { return QRectF(0, 0, width(), height()); }
    void active_edge_changed() override;

    void set_w_root(MetronomeTabbedPanelItem *value) override;
    double min() const { return min_; }
    double max() const { return max_; }
    bool is_dragable() const { return is_dragable_; }
    void set_is_dragable(bool value);
    QList<QRectF> edge_pieces() const;
    double get_segment_width() const { return segment_width; }

    // A position of this item in the dial's frame (y up, origin at the lower-left corner).
    QPointF to_dial_frame(QPointF local) const { return {local.x(), height() - local.y()}; }

signals:
    void new_val_changed();
    void is_dragable_changed();
    void edge_pieces_changed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &new_geometry, const QRectF &old_geometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void set_new_val(double value);

    double new_val_ = 0;
    double min_ = 0;
    double max_ = 0;
    bool is_dragable_ = false;
};
