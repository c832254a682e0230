#include "appcode/services/click_engine_host.h"

#include "appcode/services/settings_service.h"
#include "appcode/utils/clickers/clickers.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/log.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

ClickEngineHost::ClickEngineHost(SettingsService &settings, QString device)
    : settings_(settings), device_(std::move(device))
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
    const ClickEngineSetup setup{device_, settings_.legacy_clicker_engine(),
                                 audio_preferences.value(QStringLiteral("sample_name")).toString(), QString(),
                                 app_log::debug_enabled()};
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
    // At start-up the engine layer has printed its notice; only a rebuild the user asked for is
    // answered on screen.
    return rebuild ? failure : QString();
}

void ClickEngineHost::release()
{
    if (AudioClickerClass) {
        AudioClickerClass->stop();
        AudioClickerClass->destroy();  // the member keeps the released object
    }
}
