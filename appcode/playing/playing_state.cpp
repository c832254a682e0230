/*
 * Holds a tab's settings and passes changes on in a fixed order: check the value, store it, emit
 * the signals, then tell the engine if it still exists. Pattern edits go through store_pattern(),
 * which also puts out the lit dot. Starting a click hands the engine all settings at once and
 * starts a timer that watches its output until the click stops or the output fails.
 */
#include "appcode/playing/playing_state.h"

#include "appcode/playing/click_engine.h"

#include <algorithm>

namespace {
bool is_strength(int value)
{
    return value >= 0 && value <= 3;
}

bool is_pattern(const QList<int> &pattern)
{
    // The size test also keeps out an empty pattern, which all_of alone would accept.
    return pattern.size() >= Const::MetronomeConst::MINIMUM_COUNT && pattern.size() <= Const::MetronomeConst::MAXIMUM_COUNT
           && std::all_of(pattern.cbegin(), pattern.cend(), is_strength);
}
}  // namespace

namespace {
// How often a running click asks its engine whether the output still carries it: a lost output is
// told within a fraction of a second, and asking costs an atomic read or two.
constexpr int output_watch_ms = 100;
}  // namespace

PlayingState::PlayingState(QObject *parent) : QObject(parent)
{
    output_watch_.setInterval(output_watch_ms);
    connect(&output_watch_, &QTimer::timeout, this, [this] {
        // The engine may have been released since the last tick; with nothing left to ask, the
        // watch ends without reporting a failure.
        const auto click = engine();
        if (!click) {
            output_watch_.stop();
            return;
        }
        const ClickEngine::Output state = click->output_state();
        if (state == ClickEngine::Output::playing)
            return;
        // Stopped before the signal, so a failure is told once, and a listener that starts the
        // click again from its slot keeps its newly started watch.
        output_watch_.stop();
        emit output_failed(state == ClickEngine::Output::lost);
    });
}

void PlayingState::set_current_tempo(int tempo)
{
    tempo = std::clamp(tempo, MetronomeConst::MINIMUM_TEMPO, MetronomeConst::MAXIMUM_TEMPO);
    if (tempo == current_tempo_)
        return;  // listeners rely on hearing only real changes
    current_tempo_ = tempo;
    emit current_tempo_changed();
    if (const auto click = engine())
        click->set_bpm(current_tempo_);
}

bool PlayingState::set_clicks_params(const QList<int> &pattern)
{
    if (!is_pattern(pattern))
        return false;
    if (pattern != clicks_params_)
        store_pattern(pattern);
    return true;
}

// Expects a pattern that is_pattern() accepts or that was derived from one within the bounds. With
// `send` false the caller tells the engine itself.
void PlayingState::store_pattern(const QList<int> &pattern, bool send)
{
    // Compared before the assignment, as the old size is gone after it. Changing one strength in a
    // bar of 4 leaves the count alone and emits no count_to_changed.
    const bool count_changed = pattern.size() != clicks_params_.size();
    clicks_params_ = pattern;
    // The row is rebuilt from the new pattern with every dot unlit, as after a stop.
    set_current_beat(0);
    emit clicks_params_changed();
    if (count_changed)
        emit count_to_changed();
    if (!send)
        return;
    if (const auto click = engine())
        click->set_clicks(clicks_params_);
}

bool PlayingState::set_division(int division)
{
    const QList<int> supported = MetronomeConst::get_supported_divisions();
    if (!supported.contains(division))
        return false;
    if (division == division_)
        return true;
    division_ = division;
    emit division_changed();
    if (const auto click = engine())
        click->set_division(division_);
    return true;
}

bool PlayingState::take_pattern_and_division(const QList<int> &pattern, int division, bool send)
{
    // Both values are checked before either is stored, so a good pattern with a bad division
    // leaves the old song whole.
    if (!is_pattern(pattern) || !MetronomeConst::get_supported_divisions().contains(division))
        return false;
    // The engine is left out here, since it would otherwise get the pattern twice when `send` is
    // true.
    if (pattern != clicks_params_)
        store_pattern(pattern, false);
    if (division != division_) {
        division_ = division;
        emit division_changed();
    }
    if (!send)
        return true;
    if (const auto click = engine()) {
        click->set_clicks(clicks_params_);
        click->set_division(division_);
    }
    return true;
}

QString PlayingState::division_label() const
{
    for (const auto &[division, label] : MetronomeConst::ALLOWED_DIVISIONS())
        if (division == division_)
            return label;
    return {};
}

bool PlayingState::set_current_beat(int beat)
{
    // The bound is the current pattern: with 3 beats, 0 to 3 are accepted and 4 is refused.
    if (beat < 0 || beat > count_to())
        return false;
    if (beat != current_beat_) {
        current_beat_ = beat;
        emit current_beat_changed();
    }
    return true;
}

void PlayingState::set_engine(std::weak_ptr<ClickEngine> engine)
{
    engine_ = std::move(engine);
}

void PlayingState::less_count()
{
    if (clicks_params_.size() <= MetronomeConst::MINIMUM_COUNT)
        return;
    // Drops the last beat; the strengths of the others stay as they are.
    store_pattern(clicks_params_.first(clicks_params_.size() - 1));
}

void PlayingState::more_count()
{
    if (clicks_params_.size() >= MetronomeConst::MAXIMUM_COUNT)
        return;
    store_pattern(QList<int>(clicks_params_) << 1);  // a new beat clicks normally
}

void PlayingState::less_division()
{
    const QList<int> supported = MetronomeConst::get_supported_divisions();
    const qsizetype at = supported.indexOf(division_);
    // Position 0 is the first division and -1 means the current one is not in the list; neither
    // has a step down.
    if (at > 0)
        set_division(supported.at(at - 1));
}

void PlayingState::more_division()
{
    const QList<int> supported = MetronomeConst::get_supported_divisions();
    const qsizetype at = supported.indexOf(division_);
    // The test for -1 matters here: -1 + 1 is 0, which would jump to the first division.
    if (at >= 0 && at + 1 < supported.size())
        set_division(supported.at(at + 1));
}

void PlayingState::step_tempo(int delta)
{
    // Widened, so a huge step clamps instead of wrapping around.
    const long long stepped = static_cast<long long>(current_tempo_) + delta;
    // Clamped while still wide, then narrowed: 120 plus 2147483647 is 2147483767, too big for an
    // int, and ends at the maximum tempo.
    set_current_tempo(
        static_cast<int>(std::clamp<long long>(stepped, MetronomeConst::MINIMUM_TEMPO, MetronomeConst::MAXIMUM_TEMPO)));
}

bool PlayingState::set_strength_at(int index, int strength)
{
    if (index < 0 || index >= clicks_params_.size() || !is_strength(strength))
        return false;
    if (clicks_params_.at(index) != strength) {
        // Edited in a copy, because store_pattern() compares the new pattern with the stored one.
        QList<int> pattern = clicks_params_;
        pattern[index] = strength;
        store_pattern(pattern);
    }
    return true;
}

bool PlayingState::start_click()
{
    const auto click = engine();
    // Without an engine there is no output that could fail, so this counts as a success and no
    // watch starts.
    if (!click)
        return true;
    click->start(current_tempo_, clicks_params_, division_);
    // start() returns nothing, so the failure has to be asked for afterwards.
    if (click->start_failed())
        return false;
    output_watch_.start();
    return true;
}

void PlayingState::stop_click()
{
    // Ended first, so a stopped click cannot report a lost output.
    output_watch_.stop();
    set_current_beat(0);
    if (const auto click = engine())
        click->stop();
}
