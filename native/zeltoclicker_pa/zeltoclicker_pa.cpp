#include "zeltoclicker_pa.h"

#include "stderr_mute.h"

#include <cstdio>
#include <cstring>

namespace zeltoclicker {

namespace {
void reportError(const char *what, PaError error)
{
    std::fprintf(stderr, "%s%s\n", what, Pa_GetErrorText(error));
    std::fflush(stderr);
}
}  // namespace

ZeltoclickerPA::~ZeltoclickerPA()
{
    // A stream must never outlive the engine it renders from.
    clearCallback();
    closeStream();
}

int ZeltoclickerPA::PAAudioCallback(const void *, void *output, unsigned long frameCount, const PaStreamCallbackTimeInfo *,
                                    PaStreamCallbackFlags, void *userData) noexcept
{
    auto *self = static_cast<ZeltoclickerPA *>(userData);
    auto *out = static_cast<float *>(output);
    // Raised before the flag is read: a stop that has cleared the flag either is seen here or sees
    // this buffer under way and waits for it.
    self->raiseAudioFlag(self->callbackBusy_);
    if (self->clicking_.load(std::memory_order_seq_cst))
        self->render(out, frameCount);
    else
        std::memset(out, 0, frameCount * sizeof(float));
    self->callbackBusy_.store(false, std::memory_order_release);
    return paContinue;
}

void ZeltoclickerPA::initializeAudio(bool debug)
{
    if (destroyed_ || paInitialized_)
        return;  // one stream per engine
    setDebugMode(debug);

    // The audio systems chatter on standard error while they probe their devices.
    if (!debug)
        mute_stderr();
    const PaError initError = Pa_Initialize();
    if (!debug)
        unmute_stderr();
    if (initError != paNoError) {
        reportError("PortAudio error: ", initError);
        return;
    }
    paInitialized_ = true;

    PaStream *opened = nullptr;
    const PaError openError = Pa_OpenDefaultStream(&opened, 0, 1, paFloat32, double(sampleRate), framesPerBuffer,
                                                   &ZeltoclickerPA::PAAudioCallback, this);
    if (openError != paNoError) {
        reportError("PortAudio error opening stream: ", openError);
        return;
    }
    stream_ = opened;

    const PaHostApiInfo *hostApi = Pa_GetHostApiInfo(Pa_GetDefaultHostApi());
    debugPrint("PORTAUDIO używa backendu audio: ", hostApi ? hostApi->name : "");
    // Silent until a start; its connections are made once, here, and then left to the user.
    ensureStreamRuns();
}

bool ZeltoclickerPA::ensureStreamRuns()
{
    if (Pa_IsStreamActive(stream_) == 1)
        return true;
    // Never started, or ended on its own (the device went away): stopped properly, then started.
    Pa_StopStream(stream_);
    const PaError error = Pa_StartStream(stream_);
    if (error != paNoError) {
        reportError("PortAudio error: ", error);
        return false;
    }
    return true;
}

void ZeltoclickerPA::startMetronome()
{
    if (destroyed_ || !stream_)
        return;  // no stream: nothing can sound and no beat can be reported
    if (isRunning_) {
        debugPrint("Metronome already started");
        return;
    }
    if (!ensureStreamRuns())
        return;  // not running: a later start tries again
    // The render step takes both up at its next buffer, whose first frame starts beat 1.
    prepareStart();
    clicking_.store(true, std::memory_order_seq_cst);
    isRunning_ = true;
    debugPrint("Metronome started with BPM: ", bpm());
}

void ZeltoclickerPA::stopMetronome()
{
    if (destroyed_ || !isRunning_)
        return;
    clicking_.store(false, std::memory_order_seq_cst);
    // A buffer that began clicking is let finish, so no click starts and no beat event is
    // delivered once this returns. One buffer's render step: microseconds.
    waitForAudioFlag(callbackBusy_);
    isRunning_ = false;
    debugPrint("Metronome stopped");
}

void ZeltoclickerPA::destroyAudio()
{
    if (destroyed_)
        return;
    clearCallback();  // no beat event reaches the program from here on
    closeStream();
    destroyed_ = true;
    debugPrint("PORTAUDIO backend destroyed");
}

void ZeltoclickerPA::closeStream()
{
    if (stream_) {
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }
    if (paInitialized_) {
        Pa_Terminate();
        paInitialized_ = false;
    }
}

}  // namespace zeltoclicker
