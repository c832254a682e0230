#include "appcode/views/hub_playing_tab.h"

#include "appcode/const.h"
#include "appcode/utils/clickers/click_engine.h"
#include "appcode/utils/clickers/visual_clicker.h"
#include "main_app.h"

HubPlayingTab::HubPlayingTab(QQuickItem *parent) : HubMenuButton(parent) {}

void HubPlayingTab::init()
{
    // On every switch to the tab: the engine may have been rebuilt since the last visit.
    MainApp *app = MainApp::instance();
    if (!app)
        return;
    engine_ = app->AudioClickerClass;
    app->visual_clicker = std::make_shared<VisualClicker>(this);
}

void HubPlayingTab::play_pause(bool force_stop)
{
    const bool was_playing = play_;
    set_play(force_stop ? false : !play_);
    const std::shared_ptr<ClickEngine> engine = engine_.lock();
    if (!engine)
        return;
    if (play_)
        engine->start(Const::MetronomeConst::DEFAULT_TEMPO, Const::MetronomeConst::get_initial_click_order(),
                      Const::MetronomeConst::DEFAULT_DIVISION);
    else if (was_playing || force_stop)
        engine->stop();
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
