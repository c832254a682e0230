#include "appcode/services/click_engine_host.h"

#include "appcode/log/log.h"
#include "appcode/playing/playing_state.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/clickers/clickers.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

ClickEngineHost::ClickEngineHost(SettingsService &settings, QString device) : settings_(settings), device_(std::move(device))
{
}

QString ClickEngineHost::init()
{
    debug_print("initializing clickers");
    audio_preferences = settings_.stored_map(QStringLiteral("sound_settings"));
    visual_clicker.reset();
    const bool rebuild = AudioClickerClass != nullptr;
    if (AudioClickerClass) {
        // Two engines never hold the audio output at once.
        AudioClickerClass->stop();
        AudioClickerClass->destroy();
        AudioClickerClass.reset();
    }
    QString failure;
    ClickEngineSetup setup{device_, settings_.legacy_clicker_engine(),
                           audio_preferences.value(QStringLiteral("sample_name")).toString(), QString(),
                           app_log::debug_enabled()};
    // The device probe is the slowest part of making the engine, and the native library brings
    // the audio system's libraries, so at start-up both wait for the window's first frame
    // (open_output). With debug on, the engine's line naming its audio system belongs among this
    // step's lines, so the output opens here as before.
    setup.open_output_later = !rebuild && !setup.debug;
    setup_ = setup;
    try {
        AudioClickerClass = get_best_clicker(setup);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!AudioClickerClass) {
        // The tabs always need an engine object to call.
        AudioClickerClass = LegacyClicker::create(setup);
    } else if (choose_click_engine(setup.device, setup.legacy_clicker_engine) != ClickEngineKind::Legacy
               && AudioClickerClass->name() == QLatin1String(LegacyClicker::display_name)) {
        failure = Trans::_("native click engine unavailable, using") + QLatin1Char(' ') + AudioClickerClass->name();
    }
    hand_on();
    // At start-up the engine layer has printed its notice; only a rebuild the user asked for is
    // answered on screen.
    return rebuild ? failure : QString();
}

void ClickEngineHost::open_output()
{
    if (!AudioClickerClass || AudioClickerClass->open_output())
        return;
    // The native library, looked for only now, is not there: the fallback serves, as it does when
    // that is found at the build. Its line is printed; on screen, start-up says nothing.
    AudioClickerClass = fallback_for(*AudioClickerClass, setup_);
    hand_on();
}

void ClickEngineHost::release()
{
    if (AudioClickerClass) {
        AudioClickerClass->stop();
        AudioClickerClass->destroy();  // the member keeps the released object
    }
}

void ClickEngineHost::attach(PlayingState *state)
{
    states_.emplace_back(state);
    state->set_engine(AudioClickerClass);
}

void ClickEngineHost::use_engine(std::shared_ptr<ClickEngine> engine)
{
    AudioClickerClass = std::move(engine);
    hand_on();
}

void ClickEngineHost::hand_on()
{
    std::erase_if(states_, [](const QPointer<PlayingState> &state) { return state.isNull(); });
    for (const QPointer<PlayingState> &state : states_)
        state->set_engine(AudioClickerClass);
}
