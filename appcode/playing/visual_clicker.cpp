#include "appcode/playing/visual_clicker.h"

#include "appcode/log/log.h"

VisualClicker::VisualClicker(PlayingState *state, Mode mode) : state_(state), mode_(mode)
{
    // The debug lines keep their wording as the program has always printed them.
    switch (mode) {
    case Mode::metronome:
        debug_print("root to metronom");
        flashing_function_ = &VisualClicker::handle_metronome_flashing_dots;
        break;
    case Mode::concert:
        debug_print("root to koncert");
        flashing_function_ = &VisualClicker::handle_concert_flashing_dot;
        break;
    case Mode::none:
        debug_print("root nie ma punktów");
        break;
    }
}

void VisualClicker::update(int count, int strength)
{
    if (flashing_function_)
        (this->*flashing_function_)(count, strength);
}

void VisualClicker::handle_metronome_flashing_dots(int count, int /*strength: a row dot keeps its own*/)
{
    // A beat beyond the row (the pattern shrank while the click ran) is refused by the state.
    if (state_ && count >= 1)
        state_->set_current_beat(count);
}

void VisualClicker::handle_concert_flashing_dot(int /*count*/, int strength)
{
    if (state_)
        state_->blink(strength);
}
