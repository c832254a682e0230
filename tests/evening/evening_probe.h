#pragma once
// Hears the program's click through JACK: where each sound begins, in the frames JACK carried, and
// the steady-clock time of the cycle that carried it (for the latency figures only; tempos are
// judged in frames).

#include "support/jack_server.h"

#include <jack/jack.h>

#include <QByteArray>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

struct Onset
{
    std::int64_t frame = 0;
    std::chrono::steady_clock::time_point heard;
};

class EveningProbe
{
public:
    static constexpr int capacity = 16384;

    EveningProbe() = default;
    EveningProbe(const EveningProbe &) = delete;
    EveningProbe &operator=(const EveningProbe &) = delete;
    ~EveningProbe() { close(); }

    bool open(const QByteArray &server) { return input_.open("evening_probe", server, &EveningProbe::process, this); }

    // Joins every audio output of another client (the system's aside); how many are joined. The
    // engine's outputs lose their connections whenever its stream stops, so the test calls this often.
    int listen_to_others() { return input_.listen_to_others(); }

    std::vector<Onset> onsets() const
    {
        const int n = count_.load(std::memory_order_acquire);
        return {onsets_.begin(), onsets_.begin() + n};
    }
    std::size_t count() const { return std::size_t(count_.load(std::memory_order_acquire)); }
    // Frames carried so far: every onset found later lies beyond it.
    std::int64_t frame() const { return frames_done_.load(std::memory_order_acquire); }

    void close() { input_.close(); }

private:
    static constexpr std::int64_t gap = 256;

    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *probe = static_cast<EveningProbe *>(self);
        const auto *in = static_cast<const float *>(jack_port_get_buffer(probe->input_.port(), frames));
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t first = probe->frames_done_.load(std::memory_order_relaxed);
        if (jack_port_connected(probe->input_.port()) == 0) {
            // Unheard, not quiet: joined in the middle of a click, the probe would take its
            // tail for an onset, a few milliseconds late.
            probe->silent_for_ = 0;
            probe->frames_done_.store(first + frames, std::memory_order_release);
            return 0;
        }
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (std::fabs(in[i]) > 1e-6f) {
                if (probe->silent_for_ >= gap) {
                    const int n = probe->count_.load(std::memory_order_relaxed);
                    if (n < capacity) {
                        probe->onsets_[std::size_t(n)] = {first + i, now};
                        probe->count_.store(n + 1, std::memory_order_release);
                    }
                }
                probe->silent_for_ = 0;
            } else {
                ++probe->silent_for_;
            }
        }
        probe->frames_done_.store(first + frames, std::memory_order_release);
        return 0;
    }

    JackInput input_;
    std::array<Onset, capacity> onsets_{};
    std::atomic<int> count_{0};
    std::atomic<std::int64_t> frames_done_{0};
    std::int64_t silent_for_ = 0;  // process thread only; a sound is an onset after a gap heard whole
};
