#pragma once
// The beat dot: one glyph of the icon font whose colour tells a click strength and whether it is lit.

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include "appcode/utils/misc.h"  // get_flashing_dot_color

class FlashingPointLabelBase : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FlashingPointLabelBase)  // FlashingPointLabel.qml derives from it
    Q_PROPERTY(int strength READ strength WRITE set_strength NOTIFY strength_changed)
    Q_PROPERTY(int index READ index WRITE set_index NOTIFY index_changed)
    Q_PROPERTY(bool lighted_up READ lighted_up WRITE set_lighted_up NOTIFY lighted_up_changed)
    Q_PROPERTY(bool clickable READ clickable WRITE set_clickable NOTIFY clickable_changed)
    Q_PROPERTY(QObject *handler READ handler WRITE set_handler NOTIFY handler_changed)
    Q_PROPERTY(QColor color READ color NOTIFY color_changed)
    Q_PROPERTY(QString icon_font_family READ icon_font_family CONSTANT)

public:
    explicit FlashingPointLabelBase(QQuickItem *parent = nullptr);

    int strength() const { return strength_; }
    void set_strength(int value);
    int index() const { return index_; }
    void set_index(int value);
    bool lighted_up() const { return lighted_up_; }
    void set_lighted_up(bool value);
    bool clickable() const { return clickable_; }
    void set_clickable(bool value);
    QObject *handler() const { return handler_; }
    void set_handler(QObject *value);
    QColor color() const { return color_; }
    static QString icon_font_family();

    // Callable from any thread: each posts its body to the GUI thread, which runs it after the
    // events already waiting there, in the order of the calls.
    Q_INVOKABLE void lit();
    Q_INVOKABLE void dimm_dot();
    Q_INVOKABLE void blink(int strength);
    // GUI thread only, at once.
    Q_INVOKABLE void dimm_all();
    Q_INVOKABLE void on_release();

    // The bodies, for callers already on the GUI thread at frame time (the beat router).
    void lit_now();
    void dimm_dot_now();
    void blink_now(int strength);

    static constexpr int blink_ms = 50;

signals:
    void strength_changed();
    void index_changed();
    void lighted_up_changed();
    void clickable_changed();
    void handler_changed();
    void color_changed();

private:
    void set_color(const QColor &value);
    void recolor();

    int strength_ = 1;
    int index_ = 0;
    bool lighted_up_ = false;
    bool clickable_ = false;
    QPointer<QObject> handler_;
    QColor color_;
};
