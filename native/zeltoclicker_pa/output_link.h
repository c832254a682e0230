#pragma once
// What the engine library and its output process share: a page of memory both map, and the
// commands the library sends over a datagram socket. Both sides are built from this one header.
//
// The memory holds only lock-free atomics and plain data written before a release store, so a
// process that dies or stops halfway leaves nothing the other side can wait on.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zeltoclicker::link {

// The descriptors the output process finds its socket and its memory on.
constexpr int socketFd = 3;
constexpr int memoryFd = 4;
constexpr const char *programName = "zeltoclicker_output";

enum class OutputState : std::uint32_t {
    opening = 0,  // starting PortAudio and opening the stream
    playing = 1,  // the stream runs (silent until a start)
    failed = 2,   // PortAudio or the stream could not be had; the process goes on, silent
    lost = 3,     // the running stream ended (its server or device went away); the process ends
};

struct BeatEvent
{
    std::uint32_t start;  // the start command whose click this is
    std::int32_t beat;
    std::int32_t strength;
};

struct Shared
{
    static constexpr std::uint32_t magic = 0x7a656c31;  // "zel1"
    static constexpr std::uint32_t ringSize = 256;      // a power of two

    std::uint32_t check = magic;
    std::atomic<OutputState> state{OutputState::opening};
    // Written before `state` becomes playing.
    char hostApi[96] = {};
    // Raised by the output process's watch thread every few tens of milliseconds while it lives.
    std::atomic<std::uint32_t> heartbeat{0};
    // The library's: the last start that was stopped. A click of that start or an earlier one
    // never starts, even before the stop command has been read.
    std::atomic<std::uint32_t> stoppedStart{0};

    // Beat events, one writer (the render step), one reader (the library's watch thread).
    // `written` is also the futex the reader sleeps on while `readerWaiting` is up.
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> read{0};
    std::atomic<std::uint32_t> readerWaiting{0};
    BeatEvent ring[ringSize] = {};
};

static_assert(std::atomic<OutputState>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

enum class Command : std::uint32_t {
    open = 1,    // a: debug
    setBPM = 2,  // a: tempo
    setDivision = 3,
    setClicks = 4,  // a: count; payload: maxClicks strengths
    sound = 5,      // a: strength; payload: samples
    start = 6,      // a: start number
    stop = 7,       // a: start number
    close = 8,
};

struct CommandHead
{
    Command command;
    std::uint32_t payloadBytes;
    std::int64_t a;
};

// The largest command: a click sound of the longest kind.
constexpr std::size_t maxCommandBytes = sizeof(CommandHead) + 2048 * sizeof(float);

}  // namespace zeltoclicker::link
