#pragma once
// Plays the click sounds through Qt Multimedia: the voice of the fallback engine, and the player of
// one sound on request (the sound preview).

#include "appcode/modules/sound_output.h"
#include "appcode/playing/click_engine.h"

#include <QString>

#include <chrono>
#include <memory>

// Loads and plays the three click sounds for the fallback engine.
class ClickSoundPlayer
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ClickSoundPlayer() = default;
    // GUI thread, at set-up. A file that does not load leaves its strength silent.
    virtual void load(int strength, const QString &path) = 0;
    // The engine's worker thread; must return at once. `due` is the moment the beat was due on the
    // engine's clock: a player places the sound by it, not by when the call happens to come.
    virtual void play(int strength, Clock::time_point due) = 0;
    // GUI thread: the engine starts or stops clicking. A player holds its output only meanwhile.
    virtual void set_running(bool running) { (void)running; }
    // Any thread: true while the output asked for by set_running(true) has not yet begun to play
    // (a device waking up, a suspended sink, a busy machine). The engine starts its beats after.
    virtual bool waiting_for_output() const { return false; }
    // GUI thread: false when there is no output to play to at all, so a start cannot be heard.
    virtual bool has_output() const { return true; }
    // GUI thread, while running: whether the output asked for by set_running(true) still plays, went
    // away under it (`lost`), or could not be had (`none`). Never waits on the audio system.
    virtual ClickEngine::Output output_state() const { return ClickEngine::Output::playing; }
    // GUI thread: reads a file anew and plays it once, at once, beside any clicks (the sound
    // preview). A file that does not load plays nothing.
    virtual void play_file(const QString &path) { (void)path; }
    // The file of the program's module the player needs but could not load, or empty.
    virtual QString missing_module() const { return {}; }
};

// The sounds go out through Qt Multimedia's output, made by a module loaded with the first player
// (see sound_output.h). Without the module the player says why, once, and has no output.
class AudioSinkPlayer final : public ClickSoundPlayer
{
public:
    AudioSinkPlayer();
    ~AudioSinkPlayer() override;
    AudioSinkPlayer(const AudioSinkPlayer &) = delete;
    AudioSinkPlayer &operator=(const AudioSinkPlayer &) = delete;

    void load(int strength, const QString &path) override;
    void play(int strength, Clock::time_point due) override;
    void set_running(bool running) override;
    bool waiting_for_output() const override;
    bool has_output() const override;
    QString missing_module() const override;
    // The same, asked without making a player (and its output).
    static QString module_missing();
    ClickEngine::Output output_state() const override;

    // GUI thread: plays a loaded strength, or a file, once and at once, beside any clicks. The
    // output opens for it and closes after it unless the engine clicks.
    void play_once(int strength);
    void play_file(const QString &path) override;

    using PlayRequest = ClickSoundOutput::PlayRequest;
    using RequestQueue = ClickSoundOutput::RequestQueue;
    using Openings = ClickSoundOutput::Openings;

private:
    // Asks the output to open on the current default device; false when there is none.
    bool open_output();

    std::shared_ptr<RequestQueue> requests_ = std::make_shared<RequestQueue>();
    std::shared_ptr<Openings> openings_ = std::make_shared<Openings>();
    std::unique_ptr<ClickSoundOutput> output_;  // null when the module cannot be loaded
    std::uint64_t run_opening_ = 0;             // the opening asked by the last set_running(true); 0: none could be
};

std::shared_ptr<ClickSoundPlayer> make_qt_click_sound_player();
