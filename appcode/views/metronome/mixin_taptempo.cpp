#include "appcode/views/metronome/mixin_taptempo.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/preferences/preferences.h"
#include "appcode/utils/misc.h"

#include <algorithm>
#include <cmath>
#include <limits>

TaptempoMixin::TaptempoMixin(std::function<void(int)> set_tempo, QObject *parent)
    : QObject(parent), set_tempo_(std::move(set_tempo))
{
}

QColor TaptempoMixin::tap_tempo_button_color() const
{
    return tap_tempo_slots_.isEmpty() ? QColor::fromRgbF(1, 1, 1, 1) : QColor::fromRgbF(1, 0, 0, 1);
}

void TaptempoMixin::init()
{
    debug_print("init taptempo mixin");
    set_taptempo_precision();
}

void TaptempoMixin::set_taptempo_precision()
{
    const int count = Preferences::running().precise_tap_tempo() ? 4 : 2;
    if (count != tap_tempo_count_) {
        tap_tempo_count_ = count;
        emit tap_tempo_count_changed();
    }
    set_slots({});
}

void TaptempoMixin::tap_tempo_button()
{
    tap_tempo_at(clock_->now());
}

void TaptempoMixin::tap_tempo_at(double time)
{
    if (tap_tempo_reser_timer_event_ != UiClock::no_event) {
        clock_->cancel(tap_tempo_reser_timer_event_);
        tap_tempo_reser_timer_event_ = UiClock::no_event;
    }
    QList<double> times = tap_tempo_slots_;
    // The run ends 2.0 s after its last tap, counted in the taps' own times: a tap handled late
    // may find the run whose reset has not run yet.
    if (!times.isEmpty() && time - times.last() >= tap_tempo_reser_delay)
        times.clear();
    // Oldest first, also when a tap handled late happened before one handled earlier.
    times.insert(std::upper_bound(times.cbegin(), times.cend(), time), time);
    set_slots(times);
    if (tap_tempo_slots_.size() >= tap_tempo_count_ && set_tempo_)
        set_tempo_(_calculate_avarage_tap_tempo());
    tap_tempo_reser_timer_event_ = clock_->schedule_once(this, tap_tempo_reser_delay, [this] { _reset_tap_tempo(); });
}

int TaptempoMixin::_calculate_avarage_tap_tempo() const
{
    return tempo_of_taps(tap_tempo_slots_);
}

int TaptempoMixin::tempo_of_taps(const QList<double> &times)
{
    using MetronomeConst = Const::MetronomeConst;
    if (times.size() < 2)
        return MetronomeConst::DEFAULT_TEMPO;
    // The intervals add up to the last time minus the first.
    const double mean = (times.last() - times.first()) / double(times.size() - 1);
    // Two taps with one stamp give a zero interval: held at the maximum instead of dividing by it.
    const double bpm = mean > 0 ? 60.0 / mean : std::numeric_limits<double>::infinity();
    const double held = std::clamp(bpm, double(MetronomeConst::MINIMUM_TEMPO), double(MetronomeConst::MAXIMUM_TEMPO));
    return int(std::floor(held));
}

void TaptempoMixin::_reset_tap_tempo()
{
    set_slots({});
    tap_tempo_reser_timer_event_ = UiClock::no_event;
}

void TaptempoMixin::set_slots(const QList<double> &times)
{
    if (times == tap_tempo_slots_)
        return;  // an empty run replaced by an empty run is no change
    tap_tempo_slots_ = times;
    emit tap_tempo_slots_changed();
}
