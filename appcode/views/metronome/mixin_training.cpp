/*
 * Keeps the training setup in a map that the popup reads and writes through two callbacks given to
 * it by init, so training_button opens nothing until init has run. Random patterns take a separate
 * path, through the event loop into PlayingState, and do not consult the randomize toggle.
 */
#include "appcode/views/metronome/mixin_training.h"

#include "appcode/const.h"
#include "appcode/forms/popups/training_mode.h"
#include "appcode/playing/playing_state.h"

TrainingMixin::TrainingMixin(PlayingState *state, QObject *parent) : QObject(parent), state_(state) {}

void TrainingMixin::set_training_setup(const QVariantMap &value)
{
    if (value == training_setup_)
        return;
    training_setup_ = value;
    emit training_setup_changed();
}

void TrainingMixin::init()
{
    if (training_popup_)
        return;
    training_popup_ = new TrainingPopupState([this] { return training_setup_; },
                                             [this](const QVariantMap &setup) { set_training_setup(setup); }, this);
    emit training_popup_changed();
}

void TrainingMixin::training_button()
{
    if (training_popup_)
        training_popup_->open();
    // Read as the popup opens, before anything in it is chosen.
    const bool enabled = !training_setup_.isEmpty();
    if (enabled != training_button_enabled_) {
        training_button_enabled_ = enabled;
        emit training_button_enabled_changed();
    }
}

void TrainingMixin::randomize_clicks_button()
{
    randomize_clicks_ = !randomize_clicks_;
    emit randomize_clicks_changed();
}

void TrainingMixin::set_random_click()
{
    // The state is tested when the queued call runs, not when it is posted, since it may be
    // destroyed in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (state_)
                state_->set_clicks_params(random_click_pattern(*QRandomGenerator::global(), randomize_strength));
        },
        Qt::QueuedConnection);
}

QList<int> TrainingMixin::random_click_pattern(QRandomGenerator &generator, bool strength)
{
    using MetronomeConst = Const::MetronomeConst;
    // The upper bound of bounded() is exclusive, hence the + 1. Draws of MINIMUM_COUNT and
    // MINIMUM_COUNT + 1 both end as one beat.
    const int n = int(generator.bounded(MetronomeConst::MINIMUM_COUNT, MetronomeConst::MAXIMUM_COUNT + 1));
    // One beat fewer than the draw, but never none: a bar needs at least one beat.
    const int beats = std::max(1, n - MetronomeConst::MINIMUM_COUNT);
    QList<int> pattern;
    // Four beats without strength give 2, 1, 1, 1.
    if (!strength) {
        pattern << 2;
        while (pattern.size() < beats)
            pattern << 1;
        return pattern;
    }
    // Each beat is drawn on its own from 0 to 3, so a bar may come out all zeros.
    while (pattern.size() < beats)
        pattern << int(generator.bounded(0, 4));
    return pattern;
}
