#include "appcode/views/hub_playing_tab.h"

#include "main_app.h"

HubPlayingTab::HubPlayingTab(QQuickItem *parent) : HubMenuButton(parent) {}

void HubPlayingTab::init()
{
}

void HubPlayingTab::play_pause(bool force_stop)
{
    set_play(force_stop ? false : !play_);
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
