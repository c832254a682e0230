#pragma once
// The click engine with its PortAudio output stream. Controlling thread only; the stream's
// callback runs the render step on the audio thread.
//
// The stream runs from the output's opening to destroyAudio, silent while the click is stopped:
// stopping a stream drops every connection of its ports (on JACK also those the user made), and
// starting it waits for the audio thread. A start only arms the render step for its next buffer.
//
// Every PortAudio call that can wait on an audio server (initialise, open, start, stop, close,
// terminate) runs on a thread of its own, and the controlling thread waits for it only until a
// deadline. An output whose server went away is left as it is: PortAudio would wait minutes for
// its stream to stop. The next start opens the output again, through a fresh copy of PortAudio
// when the old one still holds such a stream.

#include "zeltoclicker_base.h"

#include <portaudio.h>

#include <atomic>
#include <memory>

namespace zeltoclicker {

struct PaOutput;

class ZeltoclickerPA : public ZeltoclickerBase
{
public:
    static constexpr unsigned long framesPerBuffer = 128;
    // The longest the controlling thread waits for one step on the audio system.
    static constexpr int controlDeadlineMs = 500;

    enum class OutputStatus { fine = 0, lost = 1, none = 2 };

    ZeltoclickerPA() = default;
    ~ZeltoclickerPA();

    void initializeAudio(bool debug);
    void destroyAudio();
    void startMetronome();
    void stopMetronome();

    bool isRunning() const { return isRunning_; }
    // Controlling thread: whether the output still plays the click started last. `lost` once its
    // server or device went away while clicking, `none` when it could not be opened after all.
    OutputStatus outputStatus();
    // False once an output was left to a step that never answered, or to a server that went away:
    // its stream may still hold this object, which must then never be freed.
    bool canBeFreed() const { return !outputLeft_; }
    // Drops the callback and closes the output, or leaves it when it does not answer.
    void shutDown();

private:
    static int PAAudioCallback(const void *input, void *output, unsigned long frameCount,
                               const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags statusFlags,
                               void *userData) noexcept;
    // A new output opened and started on its own thread; true when it plays, or may still come to.
    bool openOutput();
    // Whether the current output is open and playing; notes the loss when it no longer is.
    bool outputPlays();
    void leaveOutput();
    void closeOutput();

    std::shared_ptr<PaOutput> output_;
    int openings_ = 0;
    bool isRunning_ = false;
    bool destroyed_ = false;
    bool outputLeft_ = false;
    OutputStatus status_ = OutputStatus::fine;
    // Shared with the stream's callback: whether it renders clicks or silence, and whether it is
    // inside a buffer that renders (so a stop can wait until no click can start any more).
    std::atomic<bool> clicking_{false};
    std::atomic<bool> callbackBusy_{false};
};

}  // namespace zeltoclicker
