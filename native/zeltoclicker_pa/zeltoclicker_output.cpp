// The click's output process: one PortAudio stream rendering the engine's clicks, driven by the
// engine library over a socket and a page of shared memory. Whatever PortAudio or the audio
// server's client library does when the server dies (an assertion, a hang, a freed client) ends
// this process only; the library hears of it and tells the program that the output was lost.
//
// Threads: the main thread reads commands and makes every PortAudio call but one; the watch
// thread beats the heartbeat and asks whether the stream still runs; PortAudio's audio thread
// renders.

#include "output_link.h"
#include "stderr_mute.h"
#include "zeltoclicker_base.h"

#include <portaudio.h>

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace zeltoclicker;
using link::OutputState;

link::Shared *shared = nullptr;
ZeltoclickerBase *engine = nullptr;

// Written by the main thread on a start or a stop, read by the render step at each buffer.
std::atomic<std::uint32_t> runningStart{0};
std::atomic<bool> clicking{false};
// The render step's own: the start its current buffer belongs to.
std::uint32_t bufferStart = 0;

// The stream and whether PortAudio runs; the watch thread reads them under the lock.
std::mutex streamLock;
PaStream *stream = nullptr;
bool paInitialized = false;
bool closing = false;

void wakeReader() noexcept
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&shared->written), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Audio thread, inside render(): one event into the ring, dropped when the reader lags a whole ring.
void pushBeat(void *, int beat, int strength)
{
    const std::uint32_t at = shared->written.load(std::memory_order_relaxed);
    if (at - shared->read.load(std::memory_order_acquire) >= link::Shared::ringSize)
        return;
    shared->ring[at % link::Shared::ringSize] = {bufferStart, beat, strength};
    shared->written.store(at + 1, std::memory_order_seq_cst);
    if (shared->readerWaiting.load(std::memory_order_seq_cst) != 0)
        wakeReader();
}

int audioCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags,
                  void *) noexcept
{
    auto *out = static_cast<float *>(output);
    const std::uint32_t start = runningStart.load(std::memory_order_acquire);
    if (clicking.load(std::memory_order_acquire) && start > shared->stoppedStart.load(std::memory_order_acquire)) {
        bufferStart = start;
        engine->render(out, frames);
    } else {
        std::memset(out, 0, frames * sizeof(float));
    }
    return paContinue;
}

void reportError(const char *what, PaError error)
{
    std::fprintf(stderr, "%s%s\n", what, Pa_GetErrorText(error));
    std::fflush(stderr);
}

void openStream(bool debug)
{
    // The audio systems chatter on standard error while they probe their devices.
    if (!debug)
        mute_stderr();
    const PaError initError = Pa_Initialize();
    if (!debug)
        unmute_stderr();
    if (initError != paNoError) {
        reportError("PortAudio error: ", initError);
        shared->state.store(OutputState::failed, std::memory_order_release);
        return;
    }
    {
        std::lock_guard lock(streamLock);
        paInitialized = true;
    }
    PaStream *opened = nullptr;
    const PaError openError = Pa_OpenDefaultStream(&opened, 0, 1, paFloat32, double(ZeltoclickerBase::sampleRate), 128,
                                                   &audioCallback, nullptr);
    if (openError != paNoError) {
        reportError("PortAudio error opening stream: ", openError);
        shared->state.store(OutputState::failed, std::memory_order_release);
        return;
    }
    // Silent until a start; its connections are made once, here, and then left to the user.
    const PaError startError = Pa_StartStream(opened);
    if (startError != paNoError) {
        reportError("PortAudio error: ", startError);
        Pa_CloseStream(opened);
        shared->state.store(OutputState::failed, std::memory_order_release);
        return;
    }
    const PaHostApiInfo *info = Pa_GetHostApiInfo(Pa_GetDefaultHostApi());
    const char *name = info && info->name ? info->name : "";
    std::strncpy(shared->hostApi, name, sizeof shared->hostApi - 1);
    {
        std::lock_guard lock(streamLock);
        stream = opened;
    }
    shared->state.store(OutputState::playing, std::memory_order_release);
}

[[noreturn]] void closeAndExit()
{
    // A close that hangs on a server that went away is cut short.
    alarm(3);
    std::lock_guard lock(streamLock);
    closing = true;
    // A stream whose server went away is not closed: the calls would reach the dead server's client,
    // whose clean-up can also touch a new server of the same name. Ending the process is enough.
    if (stream && Pa_IsStreamActive(stream) != 1)
        _exit(0);
    if (stream) {
        Pa_StopStream(stream);
        Pa_CloseStream(stream);
    }
    if (paInitialized)
        Pa_Terminate();
    _exit(0);
}

void watch()
{
    for (;;) {
        shared->heartbeat.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(streamLock);
            // Its server or device went away. Nothing more is asked of PortAudio, which could
            // wait for ever on the dead stream: the process ends and its client with it.
            if (!closing && stream && Pa_IsStreamActive(stream) != 1) {
                shared->state.store(OutputState::lost, std::memory_order_release);
                _exit(0);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

void apply(const link::CommandHead &head, const unsigned char *payload)
{
    switch (head.command) {
    case link::Command::open:
        openStream(head.a != 0);
        break;
    case link::Command::setBPM:
        engine->setBPM(static_cast<std::uint16_t>(head.a));
        break;
    case link::Command::setDivision:
        engine->setDivision(static_cast<std::uint8_t>(head.a));
        break;
    case link::Command::setClicks: {
        if (head.payloadBytes != ZeltoclickerBase::maxClicks)
            break;
        // Every stored strength first, then the count: the state the library's copy holds.
        engine->setClicks(payload, ZeltoclickerBase::maxClicks);
        engine->setClicks(payload, std::size_t(std::clamp<std::int64_t>(head.a, 0, ZeltoclickerBase::maxClicks)));
        break;
    }
    case link::Command::sound: {
        std::vector<float> samples(head.payloadBytes / sizeof(float));
        std::memcpy(samples.data(), payload, samples.size() * sizeof(float));
        engine->assignFloatAudio(static_cast<std::uint8_t>(head.a), samples.data(), samples.size());
        break;
    }
    case link::Command::start:
        runningStart.store(static_cast<std::uint32_t>(head.a), std::memory_order_release);
        // The render step restarts at beat 1 on its next buffer.
        engine->prepareStart();
        clicking.store(true, std::memory_order_release);
        break;
    case link::Command::stop:
        if (runningStart.load(std::memory_order_relaxed) == static_cast<std::uint32_t>(head.a))
            clicking.store(false, std::memory_order_release);
        break;
    case link::Command::close:
        closeAndExit();
    }
}

}  // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    // Terminal signals are the program's: it ends this process by closing the socket.
    std::signal(SIGINT, SIG_IGN);
    void *memory = mmap(nullptr, sizeof(link::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, link::memoryFd, 0);
    if (memory == MAP_FAILED)
        return 1;
    close(link::memoryFd);
    shared = static_cast<link::Shared *>(memory);
    if (shared->check != link::Shared::magic)
        return 1;

    static ZeltoclickerBase clicks;
    engine = &clicks;
    engine->setCallback(&pushBeat, nullptr);
    std::thread(watch).detach();

    std::vector<unsigned char> buffer(link::maxCommandBytes);
    for (;;) {
        const ssize_t got = recv(link::socketFd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            closeAndExit();  // the library let go of us, or its process ended
        if (std::size_t(got) < sizeof(link::CommandHead))
            continue;
        link::CommandHead head;
        std::memcpy(&head, buffer.data(), sizeof head);
        if (sizeof head + head.payloadBytes != std::size_t(got))
            continue;
        apply(head, buffer.data() + sizeof head);
    }
}
