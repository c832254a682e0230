#pragma once
// The click engine with its PortAudio output stream. Controlling thread only; the stream's
// callback runs the render step on the audio thread.
//
// The stream runs from the output's opening to destroyAudio, silent while the click is stopped:
// stopping a stream drops every connection of its ports (on JACK also those the user made), and
// starting it waits for the audio thread. A start only arms the render step for its next buffer.

#include "zeltoclicker_base.h"

#include <portaudio.h>

#include <atomic>

namespace zeltoclicker {

class ZeltoclickerPA : public ZeltoclickerBase
{
public:
    static constexpr unsigned long framesPerBuffer = 128;

    ZeltoclickerPA() = default;
    ~ZeltoclickerPA();

    void initializeAudio(bool debug);
    void destroyAudio();
    void startMetronome();
    void stopMetronome();

    bool isRunning() const { return isRunning_; }

private:
    static int PAAudioCallback(const void *input, void *output, unsigned long frameCount,
                               const PaStreamCallbackTimeInfo *timeInfo, PaStreamCallbackFlags statusFlags,
                               void *userData) noexcept;
    bool ensureStreamRuns();
    void closeStream();

    PaStream *stream_ = nullptr;
    bool paInitialized_ = false;  // Pa_Terminate only balances our own successful Pa_Initialize
    bool isRunning_ = false;
    bool destroyed_ = false;
    // Shared with the stream's callback: whether it renders clicks or silence, and whether it is
    // inside a buffer that renders (so a stop can wait until no click can start any more).
    std::atomic<bool> clicking_{false};
    std::atomic<bool> callbackBusy_{false};
};

}  // namespace zeltoclicker
