#pragma once
// Holds the program's click engine: builds the best one for the platform and preferences, and
// rebuilds it (old one stopped and released first) when the sound set or the preference changes.
// Every playing state attached here is handed each engine as it comes.

#include "appcode/playing/click_engine.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class PlayingState;
class SettingsService;
class VisualClicker;

class ClickEngineHost
{
public:
    ClickEngineHost(SettingsService &settings, QString device);

    // The current engine; never null after init.
    const std::shared_ptr<ClickEngine> &engine() const { return AudioClickerClass; }
    // The stored sound settings ("sound_settings" of the settings row).
    QVariantMap audio_preferences;
    // The beat router of the playing-capable tab shown last, or none; GUI thread only.
    std::shared_ptr<VisualClicker> visual_clicker;

    // Builds the engine (again). Returns what went wrong in a rebuild the user asked for, in the
    // user's language, or an empty text.
    QString init();
    // Loads the engine and opens its audio output when start-up left them for later (once the
    // window is up); a start before then does it itself. A native engine whose library cannot be
    // had is then replaced by the fallback, handed on to every state.
    void open_output();
    // Stops and releases the engine; the object stays, inert.
    void release();

    // The state gets the current engine now and every later one; it may go at any time.
    void attach(PlayingState *state);
    // Puts this engine in place as it is, the one before neither stopped nor released, and hands
    // it on: for callers that bring their own engine.
    void use_engine(std::shared_ptr<ClickEngine> engine);

private:
    void hand_on();

    std::shared_ptr<ClickEngine> AudioClickerClass;
    ClickEngineSetup setup_;  // the last build's, for a fallback made later
    std::vector<QPointer<PlayingState>> states_;
    SettingsService &settings_;
    QString device_;
};
