#pragma once
// The click engine as the program sees it, with its output in a process of its own.
//
// The stream and the render step run in the output process (zeltoclicker_output, beside this
// library), which PortAudio or the audio server's client library may abort, hang or crash when
// the server dies: only a process boundary keeps that from the program. This object keeps the
// click's settings (and with them the debug lines), sends each change on, and hands the beat
// events the output process writes into shared memory to the program's callback, from a watch
// thread of its own.
//
// No call here waits on the output process: commands are datagrams sent without blocking, and an
// output process that stops reading, ends or falls silent is the output lost. The next start
// starts a fresh one with the settings kept here. The output process lives across pauses, so the
// connections a user makes to its ports stay.

#include "zeltoclicker_base.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zeltoclicker {

class OutputProcess;

class ZeltoclickerPA : public ZeltoclickerBase
{
public:
    static constexpr unsigned long framesPerBuffer = 128;

    enum class OutputStatus { fine = 0, lost = 1, none = 2 };

    ZeltoclickerPA() = default;
    ~ZeltoclickerPA();

    // The settings: kept here and sent to the output process.
    void setBPM(std::uint16_t value);
    void setDivision(std::uint8_t value);
    void setClicks(const std::uint8_t *strengths, std::size_t count);
    void assignFloatAudio(std::uint8_t strength, const float *samples, std::size_t count);
    void setCallback(BeatCallback fn, void *user_data);
    void setDebugSink(DebugSink fn, void *user_data);

    void initializeAudio(bool debug);
    void destroyAudio();
    void startMetronome();
    void stopMetronome();

    bool isRunning() const { return isRunning_; }
    // Controlling thread: whether the output still plays the click started last. `lost` once its
    // server or device went away while clicking (or its process ended), `none` when it could not
    // be opened after all.
    OutputStatus outputStatus();
    // Drops the callback and lets the output process go.
    void shutDown();

    // Watch thread of the current output: a beat event of the start `start`.
    void deliverBeat(std::uint32_t start, int beat, int strength) noexcept;
    // Watch thread of the current output: its stream runs, on the host API named.
    void outputOpened(const char *hostApi);

private:
    // A fresh output process, handed every setting; false when none could be started.
    bool openOutput();
    // Lets the current output go: no event of it reaches the program once this returns.
    void retireOutput();
    // Every setting to the current output; false when it could not take them all now.
    bool sendSettings();
    bool sendClicks();
    bool sendSound(std::uint8_t strength);
    // Sends what the current output missed while it could not read; false when it still cannot.
    bool catchUp();
    // Whether `output_` is there and has not ended; a dead one is retired.
    bool outputUsable();

    std::shared_ptr<OutputProcess> output_;
    bool isRunning_ = false;
    bool destroyed_ = false;
    OutputStatus status_ = OutputStatus::fine;
    std::uint32_t lastStart_ = 0;
    bool settingsPending_ = false;  // the current output missed a setting
    bool startPending_ = false;     // ... or the start

    // Kept for a fresh output process.
    std::array<std::optional<std::vector<float>>, 256> sounds_;

    // What the watch thread reads, changed only while it is kept out (see retireOutput).
    BeatCallback callback_ = nullptr;
    void *callbackUser_ = nullptr;
    // The start whose events reach the callback; 0 while stopped.
    std::atomic<std::uint32_t> deliverStart_{0};
};

}  // namespace zeltoclicker
