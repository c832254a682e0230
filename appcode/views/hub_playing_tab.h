#pragma once
// The part the metronome and concert tabs share as hub tabs: the playing state, the playing flag,
// the forced stop the hub sends on every switch, and the screen-lock toggle.

#include "appcode/playing/playing_state.h"
#include "appcode/playing/visual_clicker.h"
#include "appcode/views/hub_menu_button.h"

#include <memory>

class ClickEngine;

class HubPlayingTab : public HubMenuButton
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool play READ play NOTIFY play_changed)
    Q_PROPERTY(bool locked READ locked NOTIFY locked_changed)
    // Takes the place of Item's state name, which no tab uses: what this tab plays.
    Q_PROPERTY(PlayingState *playing READ state CONSTANT)

public:
    explicit HubPlayingTab(QQuickItem *parent = nullptr);

    // What the tab shows of the beat; the beat router of every init is made for it.
    virtual VisualClicker::Mode metronome_mode() const = 0;

    PlayingState *state() const { return state_; }

    bool has_init() const override { return true; }
    Q_INVOKABLE void init() override;

    bool can_play() const override { return true; }
    bool play() const override { return play_; }
    Q_INVOKABLE void play_pause(bool force_stop = false) override;

    // The engine the host handed over last; null once that one has been let go.
    std::shared_ptr<ClickEngine> engine() const { return state_->engine(); }

    bool has_lock_toggle() const override { return true; }
    bool locked() const { return locked_; }
    Q_INVOKABLE void lock_toggle() override;

signals:
    void play_changed();
    void locked_changed();

protected:
    void set_play(bool value);

private:
    PlayingState *state_;  // a child: it lives as long as the tab
    bool play_ = false;
    bool locked_ = false;
};
