#include "appcode/widgets/flashing_dots.h"

#include "appcode/widgets/icon_font.h"

#include "appcode/utils/misc.h"

#include <QTimer>

namespace {
// A dot is drawn whatever it is given: a strength outside the palette shows strength 0's colours,
// and before the palette is bound the dot has no colour.
QColor dot_color(int strength, bool lit, const QVariantMap &pallet)
{
    if (pallet.isEmpty())
        return {};  // every dot is made before its palette is bound
    try {
        return get_flashing_dot_color(strength >= 0 && strength <= 3 ? strength : 0, lit, pallet);
    } catch (const std::out_of_range &) {
        return {};
    }
}
}  // namespace

FlashingPointLabelBase::FlashingPointLabelBase(QQuickItem *parent) : QQuickItem(parent) {}

QString FlashingPointLabelBase::icon_font_family()
{
    // The one registration of the icon font: each further one would lay out every text again.
    return IconFont::family();
}

void FlashingPointLabelBase::set_strength(int value)
{
    if (value == strength_)
        return;
    strength_ = value;
    emit strength_changed();
    recolor();
}

void FlashingPointLabelBase::set_index(int value)
{
    if (value == index_)
        return;
    index_ = value;
    emit index_changed();
    follow_beat();
}

void FlashingPointLabelBase::set_lighted_up(bool value)
{
    if (value == lighted_up_)
        return;
    lighted_up_ = value;
    emit lighted_up_changed();
    recolor();
}

void FlashingPointLabelBase::set_clickable(bool value)
{
    if (value == clickable_)
        return;
    clickable_ = value;
    emit clickable_changed();
}

void FlashingPointLabelBase::set_state(PlayingState *value)
{
    if (value == state_)
        return;
    disconnect(beat_connection_);
    state_ = value;
    if (state_)
        beat_connection_ = connect(state_, &PlayingState::current_beat_changed, this, &FlashingPointLabelBase::follow_beat);
    emit playing_changed();
    follow_beat();
}

void FlashingPointLabelBase::set_pallet(const QVariantMap &value)
{
    if (value == pallet_)
        return;
    pallet_ = value;
    emit pallet_changed();
    recolor();
}

void FlashingPointLabelBase::set_color(const QColor &value)
{
    if (value == color_)
        return;
    color_ = value;
    emit color_changed();
}

void FlashingPointLabelBase::recolor()
{
    set_color(dot_color(strength_, lighted_up_, pallet_));
}

void FlashingPointLabelBase::follow_beat()
{
    if (state_)
        set_lighted_up(state_->current_beat() == index_ + 1);
}

void FlashingPointLabelBase::lit()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Through the state, so the dot lit before goes dark in the same change.
            if (state_)
                state_->set_current_beat(index_ + 1);
        },
        Qt::QueuedConnection);
}

void FlashingPointLabelBase::dimm_dot()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            set_lighted_up(false);
            recolor();  // a blink's colour is not its strength's: drawn afresh even when already dark
        },
        Qt::QueuedConnection);
}

void FlashingPointLabelBase::blink(int strength)
{
    QMetaObject::invokeMethod(
        this, [this, strength] { blink_now(strength); }, Qt::QueuedConnection);
}

void FlashingPointLabelBase::dimm_all()
{
    if (state_)
        state_->set_current_beat(0);
}

void FlashingPointLabelBase::blink_now(int strength)
{
    set_lighted_up(true);
    set_color(dot_color(strength, true, pallet_));
    // Each flash schedules its own dim; a later flash does not cancel an earlier one's.
    QTimer::singleShot(blink_ms, Qt::PreciseTimer, this, [this] { dimm_dot(); });
}

void FlashingPointLabelBase::on_release()
{
    if (!clickable_)
        return;
    const int next = strength_ > 2 ? 0 : strength_ + 1;
    set_strength(next);
    // Last: the row is rebuilt from the new pattern, and this dot goes with the old row.
    if (state_)
        state_->set_strength_at(index_, next);
}
