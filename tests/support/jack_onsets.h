#pragma once
// What the JACK benchmarks share: a client of our own that hears the engine's output and stamps
// each click's first frame on the count of frames it was handed, the constant click sounds those
// onsets are found in, and the summary of a run.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "support/float_wave.h"
#include "support/jack_server.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_jack {

using Frame = std::uint64_t;

// Click onsets as frame counts, written by the probe's process callback, read by the GUI thread.
struct Onsets
{
    static constexpr std::size_t size = 1 << 16;
    std::array<std::atomic<Frame>, size> frames{};
    std::atomic<std::size_t> count{0};
    bool sounding = false;  // the callback's own state

    void push(Frame frame) noexcept
    {
        const std::size_t at = count.load(std::memory_order_relaxed);
        frames[at % size].store(frame, std::memory_order_relaxed);
        count.store(at + 1, std::memory_order_release);
    }
    Frame at(std::size_t index) const { return frames[index % size].load(std::memory_order_relaxed); }
};

struct Probe
{
    Onsets onsets;
    std::atomic<Frame> processed{0};  // frames handed to the probe so far
    JackInput input;                  // last: closed, so quiet, before the rest goes
};
static_assert(std::atomic<Frame>::is_always_lock_free);

inline int process(jack_nframes_t frames, void *arg)
{
    auto *probe = static_cast<Probe *>(arg);
    const auto *in = static_cast<const float *>(jack_port_get_buffer(probe->input.port(), frames));
    const Frame first = probe->processed.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const bool sounding = in[i] != 0.0f;  // the bench's sounds are constant and non-zero
        if (sounding && !probe->onsets.sounding)
            probe->onsets.push(first + i);
        probe->onsets.sounding = sounding;
    }
    probe->processed.store(first + frames, std::memory_order_release);
    return 0;
}

inline bool write_sound(const QString &path, float value)
{
    return write_float_wave(path, value);
}

// Opens the probe's client on `server`, hearing nothing until it listens.
inline bool open_probe(Probe &probe, const QByteArray &server)
{
    return probe.input.open("zeltamar_probe", server, process, &probe);
}

// Connects every audio output port of other clients to the probe (the engine's port, once opened).
inline void listen_to_engine(Probe &probe)
{
    probe.input.listen_to_others();
}

// Waits (running the event loop) for an onset at or after `from`; its index, or -1.
inline long wait_for_onset(const Probe &probe, std::size_t from, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (probe.onsets.count.load(std::memory_order_acquire) > from)
            return long(from);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return -1;
}

inline double frames_between(Frame a, Frame b)
{
    return double(std::int64_t(a - b));
}

struct Summary
{
    double median, worst, best;
};

inline Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {std::nan(""), std::nan(""), std::nan("")};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back(), values.front()};
}

}  // namespace bench_jack
