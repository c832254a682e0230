#pragma once
// Holds the program's click engine: builds the best one for the platform and preferences, and
// rebuilds it (old one stopped and released first) when the sound set or the preference changes.

#include <QString>
#include <QVariantMap>

#include <memory>

class ClickEngine;
class SettingsService;
class VisualClicker;

class ClickEngineHost
{
public:
    ClickEngineHost(SettingsService &settings, QString device);

    // The current engine; a tab may keep the one it took, so it is shared. Never null after init.
    std::shared_ptr<ClickEngine> AudioClickerClass;
    // The stored sound settings ("sound_settings" of the settings row).
    QVariantMap audio_preferences;
    // The beat router of the playing-capable tab shown last, or none; GUI thread only.
    std::shared_ptr<VisualClicker> visual_clicker;

    // Builds the engine (again). Returns what went wrong in a rebuild the user asked for, in the
    // user's language, or an empty text.
    QString init();
    // Opens the engine's audio output when start-up left it for later (once the window is up);
    // a start before then opens it itself.
    void open_output();
    // Stops and releases the engine; the object stays, inert.
    void release();

private:
    SettingsService &settings_;
    QString device_;
};
