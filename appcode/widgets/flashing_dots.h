#pragma once
// The beat dot: one glyph of the icon font whose colour tells a click strength and whether it is lit.
// A dot of a tab's row follows that tab's playing state; a dot without a state is lit by blink().

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>

#include "appcode/playing/playing_state.h"

class FlashingPointLabelBase : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FlashingPointLabelBase)  // FlashingPointLabel.qml derives from it
    Q_PROPERTY(int strength READ strength WRITE set_strength NOTIFY strength_changed)
    Q_PROPERTY(int index READ index WRITE set_index NOTIFY index_changed)
    Q_PROPERTY(bool lighted_up READ lighted_up WRITE set_lighted_up NOTIFY lighted_up_changed)
    Q_PROPERTY(bool clickable READ clickable WRITE set_clickable NOTIFY clickable_changed)
    // The tab state a row dot follows (not named "state": that is Item's own).
    Q_PROPERTY(PlayingState *playing READ state WRITE set_state NOTIFY playing_changed)
    // The dot colours come from here (MainApp's color_pallet, bound in FlashingPointLabel.qml).
    Q_PROPERTY(QVariantMap pallet READ pallet WRITE set_pallet NOTIFY pallet_changed)
    Q_PROPERTY(QColor color READ color NOTIFY color_changed)
    Q_PROPERTY(QString icon_font_family READ icon_font_family CONSTANT)

public:
    explicit FlashingPointLabelBase(QQuickItem *parent = nullptr);

    int strength() const { return strength_; }
    void set_strength(int value);
    int index() const { return index_; }
    void set_index(int value);
    // With a state, the state's current beat decides: lit while it is this dot's (index + 1).
    bool lighted_up() const { return lighted_up_; }
    void set_lighted_up(bool value);
    bool clickable() const { return clickable_; }
    void set_clickable(bool value);
    PlayingState *state() const { return state_; }
    void set_state(PlayingState *value);
    const QVariantMap &pallet() const { return pallet_; }
    void set_pallet(const QVariantMap &value);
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
    // The blink's body, for callers already on the GUI thread at frame time (a state's beat_blinked).
    Q_INVOKABLE void blink_now(int strength);

    static constexpr int blink_ms = 50;

signals:
    void strength_changed();
    void index_changed();
    void lighted_up_changed();
    void clickable_changed();
    void playing_changed();
    void pallet_changed();
    void color_changed();

private:
    void set_color(const QColor &value);
    void recolor();
    void follow_beat();

    int strength_ = 1;
    int index_ = 0;
    bool lighted_up_ = false;
    bool clickable_ = false;
    QPointer<PlayingState> state_;
    QMetaObject::Connection beat_connection_;
    QVariantMap pallet_;
    QColor color_;
};
