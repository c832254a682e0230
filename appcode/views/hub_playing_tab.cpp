#include "appcode/views/hub_playing_tab.h"

#include "appcode/log/log.h"
#include "appcode/playing/beat_pump.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"

HubPlayingTab::HubPlayingTab(QQuickItem *parent) : HubMenuButton(parent), state_(new PlayingState(this))
{
    // The engine host hands the state each engine it builds from now on.
    if (MainApp *app = MainApp::instance())
        app->clicker_host().attach(state_);
    // The output gone while playing: the tab stops and shows play, and the user is told once.
    connect(state_, &PlayingState::output_failed, this, [this](bool lost) {
        state_->stop_click();
        set_play(false);
        if (MainApp *app = MainApp::instance())
            app->show_error(lost ? Trans::_("Audio output lost: the click stopped")
                                 : Trans::_("No audio output: the click cannot be heard"));
        debug_print("play:", play_);
    });
}

void HubPlayingTab::init()
{
    // On every switch to the tab: the router is made for this visit.
    MainApp *app = MainApp::instance();
    if (!app)
        return;
    auto router = std::make_shared<VisualClicker>(state_, metronome_mode());
    app->visual_clicker = router;  // the owner: replacing the engine clears it
    BeatPump::instance().set_router(router);
}

void HubPlayingTab::play_pause(bool force_stop)
{
    set_play(force_stop ? false : !play_);
    if (!play_) {
        state_->stop_click();  // also on a forced stop of a tab that was not playing
    } else if (!state_->start_click()) {
        // Nothing can be heard: the button stays at play, and the user is told why.
        state_->stop_click();
        set_play(false);
        if (MainApp *app = MainApp::instance())
            app->show_error(Trans::_("No audio output: the click cannot be heard"));
    }
    debug_print("play:", play_);
}

void HubPlayingTab::set_play(bool value)
{
    if (value == play_)
        return;
    play_ = value;
    emit play_changed();
}

void HubPlayingTab::lock_toggle()
{
    locked_ = !locked_;
    emit locked_changed();
    // The flag first: the shell opens or closes the overlay on its change, then learns the caller.
    if (MainApp *app = MainApp::instance()) {
        app->set_screen_locked(locked_);
        app->set_lock_caller(this);
    }
}
