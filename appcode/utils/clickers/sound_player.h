#pragma once
// Plays the click sounds through Qt Multimedia: the voice of the fallback engine, and the player of
// one sound on request (the sound preview).

#include "appcode/playing/beat_queue.h"

#include <QAudioFormat>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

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
    // GUI thread: reads a file anew and plays it once, at once, beside any clicks (the sound
    // preview). A file that does not load plays nothing.
    virtual void play_file(const QString &path) { (void)path; }
};

// The click sounds are 32-bit float mono files at the native engine's rate.
inline constexpr int click_sound_rate = 48000;

// Our own rate as float or 16-bit first, mono before stereo, so a sound goes out unchanged or only
// narrowed; else the device's preferred format (with a sample type we can write).
QAudioFormat choose_output_format(const std::function<bool(const QAudioFormat &)> &supported, QAudioFormat preferred);

// Linear interpolation from one rate to another; the same rate gives the samples back unchanged.
std::vector<float> resample_linear(std::span<const float> samples, int from_rate, int to_rate);

// Mono float frames as `format`'s frames: every channel takes the sample, values beyond full scale
// are clipped. `out` holds frames.size() * format.bytesPerFrame() bytes. Allocates nothing.
void write_frames(std::span<const float> frames, const QAudioFormat &format, char *out) noexcept;

class SoundOutput;

// The sounds go out through one QAudioSink on a thread of its own, so a busy GUI thread delays no
// click. Each sound starts a fixed time after the moment it was due, so the spacing of the clicks
// holds even when the worker wakes late.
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

    // GUI thread: plays a loaded strength, or a file, once and at once, beside any clicks. The
    // output opens for it and closes after it unless the engine clicks.
    void play_once(int strength);
    void play_file(const QString &path) override;

    struct PlayRequest
    {
        int strength = 0;
        Clock::time_point due;
    };
    // One producer at a time (the engine's worker, whose beats are serialised), the output as
    // consumer. A full queue drops the play; only while no output can open does nothing take them.
    using RequestQueue = SpscQueue<PlayRequest, 64>;
    // Openings asked for here, and the last one the output answered: it plays, or it cannot.
    struct Openings
    {
        std::atomic<std::uint64_t> asked{0};
        std::atomic<std::uint64_t> answered{0};
    };

private:
    // Asks the output to open on the current default device; false when there is none.
    bool open_output();

    QThread thread_;
    SoundOutput *output_ = nullptr;  // lives on thread_, deleted there when it finishes
    std::shared_ptr<RequestQueue> requests_ = std::make_shared<RequestQueue>();
    std::shared_ptr<Openings> openings_ = std::make_shared<Openings>();
};

std::shared_ptr<ClickSoundPlayer> make_qt_click_sound_player();
