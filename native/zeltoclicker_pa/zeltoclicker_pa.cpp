#include "zeltoclicker_pa.h"

#include "stderr_mute.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zeltoclicker {

// One copy of PortAudio: the one the module is linked with, or a fresh copy of the same file,
// whose state owes nothing to the streams the others were left with.
struct PaLibrary
{
    decltype(&Pa_Initialize) initialize = nullptr;
    decltype(&Pa_Terminate) terminate = nullptr;
    decltype(&Pa_OpenDefaultStream) openDefaultStream = nullptr;
    decltype(&Pa_StartStream) startStream = nullptr;
    decltype(&Pa_StopStream) stopStream = nullptr;
    decltype(&Pa_CloseStream) closeStream = nullptr;
    decltype(&Pa_IsStreamActive) isStreamActive = nullptr;
    decltype(&Pa_GetErrorText) getErrorText = nullptr;
    decltype(&Pa_GetDefaultHostApi) getDefaultHostApi = nullptr;
    decltype(&Pa_GetHostApiInfo) getHostApiInfo = nullptr;

    explicit operator bool() const { return initialize != nullptr; }

    static PaLibrary linked()
    {
        return {&Pa_Initialize,  &Pa_Terminate,      &Pa_OpenDefaultStream, &Pa_StartStream,       &Pa_StopStream,
                &Pa_CloseStream, &Pa_IsStreamActive, &Pa_GetErrorText,      &Pa_GetDefaultHostApi, &Pa_GetHostApiInfo};
    }

    // Null when no further copy can be had.
    static PaLibrary fresh()
    {
        // A copy of the file in memory loads as a library of its own beside the others, sharing
        // the audio systems' libraries with them: JACK's client library takes new clients beside
        // the one of a dead server, and nothing is used up but memory, loss after loss. Not a
        // namespace of its own (dlmopen): each brings its own C and JACK client libraries, only a
        // dozen fit in a process, and the second one was seen to stall a restarted server's cycle.
        // The copy's calls into itself go to the first PortAudio in the global scope, though: with
        // one there, no copy would be a whole of its own.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&Pa_Initialize), &info) == 0 || !info.dli_fname
            || inGlobalScope("Pa_Initialize"))
            return {};
        void *handle = loadFromMemory(info.dli_fname);
        if (!handle)
            return {};
        PaLibrary pa;
        if (take(handle, pa.initialize, "Pa_Initialize") && take(handle, pa.terminate, "Pa_Terminate")
            && take(handle, pa.openDefaultStream, "Pa_OpenDefaultStream") && take(handle, pa.startStream, "Pa_StartStream")
            && take(handle, pa.stopStream, "Pa_StopStream") && take(handle, pa.closeStream, "Pa_CloseStream")
            && take(handle, pa.isStreamActive, "Pa_IsStreamActive") && take(handle, pa.getErrorText, "Pa_GetErrorText")
            && take(handle, pa.getDefaultHostApi, "Pa_GetDefaultHostApi")
            && take(handle, pa.getHostApiInfo, "Pa_GetHostApiInfo"))
            return pa;
        return {};  // the copy stays loaded: a half-made copy is not worth the risk of unloading it
    }

private:
    template <typename Fn>
    static bool take(void *handle, Fn &fn, const char *name)
    {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        return fn != nullptr;
    }

    // Whether the process's global scope defines `name` (RTLD_DEFAULT would search ours too).
    static bool inGlobalScope(const char *name)
    {
        void *global = dlopen(nullptr, RTLD_NOW);
        const bool found = global && dlsym(global, name);
        if (global)
            dlclose(global);
        return found;
    }

    // The file copied into an anonymous file and loaded from there; null when that fails. The
    // anonymous file stays open for good: its name (/proc/self/fd/N) must never come back for
    // another copy, which the loader would take for this one.
    static void *loadFromMemory(const char *file)
    {
        const int source = ::open(file, O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return nullptr;
        struct stat size
        {};
        const int copy = ::fstat(source, &size) == 0 ? ::memfd_create("libportaudio", MFD_CLOEXEC) : -1;
        bool copied = copy >= 0;
        for (off_t left = size.st_size; copied && left > 0;) {
            const ssize_t sent = ::sendfile(copy, source, nullptr, std::size_t(left));
            copied = sent > 0;
            left -= sent;
        }
        ::close(source);
        if (!copied) {
            if (copy >= 0)
                ::close(copy);
            return nullptr;
        }
        const std::string path = "/proc/self/fd/" + std::to_string(copy);
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            ::close(copy);
        return handle;
    }
};

namespace {

// The copy of PortAudio the next opening of any engine uses. A copy left holding a stream of a
// server that went away keeps that server's client for good, so openings move to a fresh copy.
// Controlling thread only.
struct LibraryChoice
{
    PaLibrary current = PaLibrary::linked();
    void leave(const PaLibrary &left)
    {
        if (current.initialize == left.initialize)
            current = PaLibrary::fresh();
    }
};
LibraryChoice &libraries()
{
    static LibraryChoice choice;
    return choice;
}

void reportError(const PaLibrary &pa, const char *what, PaError error)
{
    std::fprintf(stderr, "%s%s\n", what, pa.getErrorText(error));
    std::fflush(stderr);
}

}  // namespace

// One opening of the output and what its steps found. Shared with the thread of a step, which
// may outlive the engine's interest in it.
struct PaOutput
{
    PaLibrary pa;
    std::mutex mutex;
    std::condition_variable answered;
    bool busy = false;  // a step is under way; under mutex

    // Written by the steps, read by the controlling thread once no step is under way.
    bool initialized = false;
    PaStream *stream = nullptr;
    bool started = false;
    std::string hostApi;
    // Set by the controlling thread when it gives the output up; a late step then closes what it
    // opened instead of playing it.
    std::atomic<bool> left{false};

    // Asked on the controlling thread: a field's read on every host API, no wait.
    bool streamActive() const { return pa.isStreamActive(stream) == 1; }

    bool stepUnderWay()
    {
        std::lock_guard lock(mutex);
        return busy;
    }

    // Runs `step` on a thread of its own; true when it has finished within the deadline.
    template <typename Step>
    bool run(const std::shared_ptr<PaOutput> &self, Step step)
    {
        {
            std::lock_guard lock(mutex);
            busy = true;
        }
        try {
            std::thread([self, step] {
                step(*self);
                {
                    std::lock_guard lock(self->mutex);
                    self->busy = false;
                }
                self->answered.notify_all();
            }).detach();
        } catch (...) {
            std::lock_guard lock(mutex);
            busy = false;
            return false;
        }
        std::unique_lock lock(mutex);
        return answered.wait_for(lock, std::chrono::milliseconds(ZeltoclickerPA::controlDeadlineMs),
                                 [this] { return !busy; });
    }

    void open(bool debug, ZeltoclickerPA *engine, PaStreamCallback *callback)
    {
        // The audio systems chatter on standard error while they probe their devices.
        if (!debug)
            mute_stderr();
        const PaError initError = pa.initialize();
        if (!debug)
            unmute_stderr();
        if (initError != paNoError) {
            reportError(pa, "PortAudio error: ", initError);
            return;
        }
        initialized = true;
        PaStream *opened = nullptr;
        const PaError openError = pa.openDefaultStream(&opened, 0, 1, paFloat32, double(ZeltoclickerPA::sampleRate),
                                                       ZeltoclickerPA::framesPerBuffer, callback, engine);
        if (openError != paNoError) {
            reportError(pa, "PortAudio error opening stream: ", openError);
            return;
        }
        stream = opened;
        const PaHostApiInfo *info = pa.getHostApiInfo(pa.getDefaultHostApi());
        hostApi = info && info->name ? info->name : "";
        if (left.load())
            return;  // given up meanwhile: closed below, never started
        // Silent until a start; its connections are made once, here, and then left to the user.
        const PaError startError = pa.startStream(opened);
        if (startError != paNoError)
            reportError(pa, "PortAudio error: ", startError);
        started = startError == paNoError;
    }

    void close()
    {
        if (stream) {
            pa.stopStream(stream);
            pa.closeStream(stream);
            stream = nullptr;
            started = false;
        }
        if (initialized) {
            pa.terminate();
            initialized = false;
        }
    }
};

ZeltoclickerPA::~ZeltoclickerPA()
{
    shutDown();
}

void ZeltoclickerPA::shutDown()
{
    // A stream must never outlive the engine it renders from: one that cannot be closed keeps the
    // engine (the owner asks canBeFreed()).
    clearCallback();
    closeOutput();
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
    if (destroyed_ || openings_ > 0)
        return;  // one output per engine; a lost one is opened again by a start
    setDebugMode(debug);
    openOutput();
}

bool ZeltoclickerPA::openOutput()
{
    ++openings_;
    LibraryChoice &choice = libraries();
    if (!choice.current)
        choice.current = PaLibrary::fresh();  // the last attempt found none: perhaps now
    if (!choice.current) {
        std::fprintf(stderr, "PortAudio error: no further copy of PortAudio can be loaded\n");
        std::fflush(stderr);
        return false;
    }
    auto output = std::make_shared<PaOutput>();
    output->pa = choice.current;
    output_ = output;
    const bool debug = debugMode();
    if (!output->run(output, [debug, this](PaOutput &o) { o.open(debug, this, &ZeltoclickerPA::PAAudioCallback); }))
        return true;  // still opening: a start arms the click for the stream's first buffer
    if (!output->started) {
        closeOutput();
        return false;
    }
    debugPrint("PORTAUDIO używa backendu audio: ", output->hostApi);
    return true;
}

bool ZeltoclickerPA::outputPlays()
{
    if (!output_)
        return false;
    if (output_->stepUnderWay())
        return true;  // still opening; it plays once the stream starts
    if (!output_->started) {
        // An opening that answered late, and failed.
        if (isRunning_)
            status_ = OutputStatus::none;
        closeOutput();
        return false;
    }
    if (output_->streamActive())
        return true;
    // Its server or device went away: stopping or closing it would wait on an answer that never
    // comes. Left as it is, and so is this copy of PortAudio.
    if (isRunning_)
        status_ = OutputStatus::lost;
    leaveOutput();
    return false;
}

void ZeltoclickerPA::leaveOutput()
{
    output_->left.store(true);
    libraries().leave(output_->pa);
    output_.reset();
    outputLeft_ = true;
}

void ZeltoclickerPA::closeOutput()
{
    if (!output_)
        return;
    if (output_->stepUnderWay() || (output_->started && !output_->streamActive())) {
        leaveOutput();
        return;
    }
    if (!output_->run(output_, [](PaOutput &o) { o.close(); })) {
        leaveOutput();  // a stop that does not answer is not waited for
        return;
    }
    output_.reset();
}

ZeltoclickerPA::OutputStatus ZeltoclickerPA::outputStatus()
{
    if (isRunning_ && status_ == OutputStatus::fine)
        outputPlays();
    return status_;
}

void ZeltoclickerPA::startMetronome()
{
    if (destroyed_)
        return;
    if (isRunning_) {
        debugPrint("Metronome already started");
        return;
    }
    status_ = OutputStatus::fine;
    // An output lost (or never had) is opened again: the server may be back, the device plugged in.
    if (!outputPlays() && !openOutput())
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
    status_ = OutputStatus::fine;
    debugPrint("Metronome stopped");
}

void ZeltoclickerPA::destroyAudio()
{
    if (destroyed_)
        return;
    shutDown();  // the callback first: no beat event reaches the program from here on
    destroyed_ = true;
    debugPrint("PORTAUDIO backend destroyed");
}

}  // namespace zeltoclicker
