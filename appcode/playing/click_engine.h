#pragma once
// The one contract every click engine offers to the shell and the tabs.

#include <QList>
#include <QString>

enum class ClickEngineKind { PortAudio, AAudio, Ios, Legacy };

// What making a click engine needs to know, gathered by its caller: the engines look nothing up.
struct ClickEngineSetup
{
    QString device;                      // the platform name ("linux", "android", ...)
    bool legacy_clicker_engine = false;  // the user's preference for the fallback engine
    QString sample_name;                 // the sound set, "sample_name" of the audio preferences
    QString module_folder;               // where native libraries lie; empty: the program's own folder
    bool debug = false;                  // the native engine writes its own debug lines
    // A native engine loads its library and opens its audio output (which probes every device) at
    // open_output() or its first start instead of at creation, so both can wait until the window is up.
    bool open_output_later = false;
};

// A sound path pattern of Const::SOUND_TABLE() with its "{}" filled by the sound set's folder name.
QString sound_path(const QString &pattern, const QString &sample_name);

// Held through std::shared_ptr by the engine host (MainApp::AudioClickerClass), and weakly by the
// playing states it hands the engine to. Every operation runs on the GUI thread. On an engine that
// was destroyed (or whose class made a newer engine since) the operations do nothing.
class ClickEngine
{
public:
    virtual ~ClickEngine() = default;

    virtual QString name() const = 0;
    // Takes the pattern, then the tempo, then the division, and starts clicking at beat 1.
    virtual void start(int bpm, const QList<int> &clicks_params, int division) = 0;
    // Stops clicking; the settings stay.
    virtual void stop() = 0;
    // Releases the audio resources; the object is not started again.
    virtual void destroy() = 0;
    virtual void set_bpm(int value) = 0;
    // One strength per beat of the bar (0 silent, 1 normal, 2 accent, 3 strong).
    virtual void set_clicks(const QList<int> &clicks_params) = 0;
    // Clicks per whole note: the click period is 60 / bpm / (division / 4) seconds.
    virtual void set_division(int division) = 0;
    // Loads the engine and opens the audio output now when they were left for later; else nothing.
    // False when nothing stands behind the engine: its library could not be had.
    virtual bool open_output() { return true; }
    // After start(): true when nothing can be heard because no audio output could be opened or
    // started for it. Cleared by stop().
    virtual bool start_failed() const { return false; }

    enum class Output { playing, lost, none };
    // While clicking, asked again and again: `lost` once the audio output went away (a sound server
    // stopped, a device unplugged), `none` once it turned out that none could be opened. The click
    // is silent then; the next start opens the output again. Never waits on the audio system.
    virtual Output output_state() { return Output::playing; }
};
