#include "zeltoclicker_pa.h"

#include "stderr_mute.h"

#include <cstdio>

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

int ZeltoclickerPA::PAAudioCallback(const void *, void *output, unsigned long frameCount,
                                    const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags,
                                    void *userData) noexcept
{
    static_cast<ZeltoclickerPA *>(userData)->render(static_cast<float *>(output), frameCount);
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
}

void ZeltoclickerPA::startMetronome()
{
    if (destroyed_ || !stream_)
        return;  // no stream: nothing can sound and no beat can be reported
    if (isRunning_) {
        debugPrint("Metronome already started");
        return;
    }
    // The render state is set before the stream runs, so its first frame starts beat 1.
    prepareStart();
    isRunning_ = true;
    const PaError error = Pa_StartStream(stream_);
    if (error != paNoError) {
        isRunning_ = false;  // a later start tries again
        reportError("PortAudio error: ", error);
        return;
    }
    debugPrint("Metronome started with BPM: ", bpm());
}

void ZeltoclickerPA::stopMetronome()
{
    if (destroyed_)
        return;
    if (stream_ && Pa_IsStreamActive(stream_) == 1) {
        Pa_StopStream(stream_);  // returns once the render step has finished
        isRunning_ = false;
        debugPrint("Metronome stopped");
    } else if (isRunning_ && stream_) {
        // The stream ended on its own (the device went away): stop it properly so it can start again.
        Pa_StopStream(stream_);
        isRunning_ = false;
    }
    clearRenderBuffer();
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
