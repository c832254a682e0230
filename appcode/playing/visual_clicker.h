#pragma once
// The beat router of one hub tab: turns each beat into what that tab shows, through the tab's
// playing state, which the tab's dots follow.

#include "appcode/playing/playing_state.h"

#include <QPointer>

class VisualClicker
{
public:
    // What a tab shows of the beat: a row with one dot per beat, or one dot that blinks.
    enum class Mode { none, metronome, concert };

    // Runs on the GUI thread. A router of Mode::none (or without a state) shows nothing.
    explicit VisualClicker(PlayingState *state, Mode mode = Mode::none);
    virtual ~VisualClicker() = default;

    // One beat (number from 1, strength). Called on the GUI thread by the beat pump soon after the
    // engine queued it: the state changes at once, and the change asks for its own frame.
    virtual void update(int count, int strength);

    void handle_metronome_flashing_dots(int count = 1, int strength = 1);
    void handle_concert_flashing_dot(int count = 1, int strength = 1);

    PlayingState *state() const { return state_; }
    Mode mode() const { return mode_; }

private:
    using Handler = void (VisualClicker::*)(int, int);

    QPointer<PlayingState> state_;  // the tab may go before a router still held elsewhere
    Mode mode_;
    Handler flashing_function_ = nullptr;
};
