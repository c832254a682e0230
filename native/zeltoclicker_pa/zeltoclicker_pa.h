#pragma once
// The click engine with its PortAudio output stream. Controlling thread only; the stream's
// callback runs the render step on the audio thread.

#include "zeltoclicker_base.h"

#include <portaudio.h>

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
    void closeStream();

    PaStream *stream_ = nullptr;
    bool paInitialized_ = false;  // Pa_Terminate only balances our own successful Pa_Initialize
    bool isRunning_ = false;
    bool destroyed_ = false;
};

}  // namespace zeltoclicker
