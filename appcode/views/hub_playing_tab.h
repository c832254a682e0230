#pragma once
// The part the metronome and concert tabs share as hub tabs: the playing flag, the forced stop
// the hub sends on every switch, and the screen-lock toggle.

#include "appcode/widgets/hub_menu_button.h"

#include <memory>

class ClickEngine;

class HubPlayingTab : public HubMenuButton
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool play READ play NOTIFY play_changed)
    Q_PROPERTY(bool locked READ locked NOTIFY locked_changed)

public:
    explicit HubPlayingTab(QQuickItem *parent = nullptr);

    bool has_init() const override { return true; }
    Q_INVOKABLE void init() override;

    bool can_play() const override { return true; }
    bool play() const override { return play_; }
    Q_INVOKABLE void play_pause(bool force_stop = false) override;

    // The engine taken by the last init; null once it has been replaced and released.
    std::shared_ptr<ClickEngine> engine() const { return engine_.lock(); }

    bool has_lock_toggle() const override { return true; }
    bool locked() const { return locked_; }
    Q_INVOKABLE void lock_toggle() override;

signals:
    void play_changed();
    void locked_changed();

protected:
    void set_play(bool value);

private:
    std::weak_ptr<ClickEngine> engine_;  // weak: a rebuild must be able to release it
    bool play_ = false;
    bool locked_ = false;
};
