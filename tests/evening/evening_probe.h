#pragma once
// Hears the program's click through JACK: where each sound begins, in the frames JACK carried, and
// the steady-clock time of the cycle that carried it (for the latency figures only; tempos are
// judged in frames).

#include <jack/jack.h>

#include <QByteArray>

#include <array>
#include <atomic>
#include <cerrno>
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

    bool open(const QByteArray &server)
    {
        jack_status_t status{};
        client_ = jack_client_open("evening_probe", jack_options_t(JackNoStartServer | JackServerName), &status,
                                   server.constData());
        if (!client_)
            return false;
        input_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!input_ || jack_set_process_callback(client_, &EveningProbe::process, this) != 0 || jack_activate(client_) != 0) {
            close();
            return false;
        }
        return true;
    }

    // Joins every audio output of another client (the system's aside); how many are joined. The
    // engine's outputs lose their connections whenever its stream stops, so the test calls this often.
    int listen_to_others()
    {
        if (!client_)
            return 0;
        int connected = 0;
        const char **ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char **port = ports; port && *port; ++port) {
            const QByteArray name(*port);
            if (name.startsWith("system:") || name.startsWith("evening_probe:"))
                continue;
            const int result = jack_connect(client_, *port, jack_port_name(input_));
            if (result == 0 || result == EEXIST)
                ++connected;
        }
        jack_free(ports);
        return connected;
    }

    std::vector<Onset> onsets() const
    {
        const int n = count_.load(std::memory_order_acquire);
        return {onsets_.begin(), onsets_.begin() + n};
    }
    std::size_t count() const { return std::size_t(count_.load(std::memory_order_acquire)); }
    // Frames carried so far: every onset found later lies beyond it.
    std::int64_t frame() const { return frames_done_.load(std::memory_order_acquire); }

    void close()
    {
        if (client_) {
            jack_deactivate(client_);  // the process callback is done once this returns
            jack_client_close(client_);
            client_ = nullptr;
        }
    }

private:
    static constexpr std::int64_t gap = 256;

    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *probe = static_cast<EveningProbe *>(self);
        const auto *in = static_cast<const float *>(jack_port_get_buffer(probe->input_, frames));
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t first = probe->frames_done_.load(std::memory_order_relaxed);
        if (jack_port_connected(probe->input_) == 0) {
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

    jack_client_t *client_ = nullptr;
    jack_port_t *input_ = nullptr;
    std::array<Onset, capacity> onsets_{};
    std::atomic<int> count_{0};
    std::atomic<std::int64_t> frames_done_{0};
    std::int64_t silent_for_ = 0;  // process thread only; a sound is an onset after a gap heard whole
};
