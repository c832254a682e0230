#pragma once
// The pedal the footswitch tests play: a JACK client of the test's own whose MIDI output port
// sends, at the start of the next cycle, the messages given to it. Not the MIDI library's own
// output: when dropped, that one frees its message buffer before it stops its process thread,
// which may still be reading it, and the test crashes now and then on a busy machine. Here the
// process thread is stopped (jack_deactivate) before the port or the buffer goes.
// Tests that use it take one of the CTest resource locks "jack_1" and
// "jack_2": at most two such tests run at once, each on a server of its own.

#include <QByteArray>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

class JackPedal
{
public:
    JackPedal() = default;
    JackPedal(const JackPedal &) = delete;
    JackPedal &operator=(const JackPedal &) = delete;
    ~JackPedal() { close(); }

    // The client `name` on `server`, without a port. False when the server cannot be reached.
    bool open(const char *name, const QByteArray &server)
    {
        jack_status_t status{};
        client_ = jack_client_open(name, jack_options_t(JackNoStartServer | JackServerName | JackUseExactName), &status,
                                   server.constData());
        if (!client_ || jack_set_process_callback(client_, &JackPedal::process, this) != 0) {
            close();
            return false;
        }
        return true;
    }

    // Plugged in: the output port `port` appears (the client's full name, "client:port").
    bool plug(const char *port)
    {
        if (!client_ || port_)
            return false;
        jack_port_t *made = jack_port_register(client_, port, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!made)
            return false;
        port_ = made;
        if (!active_)
            active_ = jack_activate(client_) == 0;
        return active_;
    }

    bool plugged() const { return port_ && active_; }
    // Joined to an input in the graph JACK runs now: what is sent from here on arrives. (JACK takes
    // a new connection into its graph at the start of a cycle, later than that on a busy machine.)
    bool connected() const { return port_ && jack_port_connected(port_) > 0; }

    // Every message sent so far has gone out in a cycle (or was dropped by an unplug).
    bool all_out() const { return taken_.load(std::memory_order_acquire) == sent_.load(std::memory_order_relaxed); }
    // How many of the messages sent so far have gone out (or were dropped by an unplug).
    std::size_t out() const { return taken_.load(std::memory_order_acquire); }
    // How many messages were sent so far: the index the next one gets.
    std::size_t sent() const { return sent_.load(std::memory_order_relaxed); }
    // When the cycle that carried message `index` ran, on the steady clock: a listener in the same
    // graph takes it in that cycle. Valid once out() is past `index`.
    std::chrono::steady_clock::time_point out_at(std::size_t index) const { return out_at_[index % capacity]; }

    // Unplugged: the port vanishes, the client stays. Messages not yet sent are dropped.
    void unplug()
    {
        if (!client_ || !port_)
            return;
        stop();
        jack_port_unregister(client_, port_);
        port_ = nullptr;
        taken_.store(sent_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }

    // For the next cycle, after the messages sent before it, and `after_frames` frames after the
    // one before it went out (a pedal held that long, however late the sending thread runs); false
    // when the queue is full or the message is no channel message (one to three bytes). From one
    // thread only.
    bool send(const std::vector<unsigned char> &message, std::uint32_t after_frames = 0)
    {
        const std::size_t sent = sent_.load(std::memory_order_relaxed);
        if (message.empty() || message.size() > 3 || sent - taken_.load(std::memory_order_acquire) >= capacity)
            return false;
        Message &slot = queue_[sent % capacity];
        slot.size = static_cast<unsigned char>(message.size());
        slot.after_frames = after_frames;
        std::copy(message.begin(), message.end(), slot.bytes.begin());
        sent_.store(sent + 1, std::memory_order_release);
        return true;
    }

    void close()
    {
        if (client_) {
            stop();
            jack_client_close(client_);
            client_ = nullptr;
            port_ = nullptr;
        }
    }

private:
    // The process callback is done once this returns, and runs no more until the next plug.
    void stop()
    {
        if (active_)
            jack_deactivate(client_);
        active_ = false;
    }

    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *pedal = static_cast<JackPedal *>(self);
        void *buffer = jack_port_get_buffer(pedal->port_, frames);
        jack_midi_clear_buffer(buffer);
        std::size_t taken = pedal->taken_.load(std::memory_order_relaxed);
        const std::size_t sent = pedal->sent_.load(std::memory_order_acquire);
        const std::int64_t now = pedal->frames_;
        const auto cycle_at = std::chrono::steady_clock::now();
        for (; taken != sent; ++taken) {
            const Message &message = pedal->queue_[taken % capacity];
            const std::int64_t due = std::max(now, pedal->last_out_ + std::int64_t(message.after_frames));
            if (due >= now + frames)
                break;  // held: it goes in a later cycle
            if (jack_midi_event_write(buffer, jack_nframes_t(due - now), message.bytes.data(), message.size) != 0)
                break;  // the port's buffer is full: the rest go in the next cycle
            pedal->last_out_ = due;
            pedal->out_at_[taken % capacity] = cycle_at;
        }
        pedal->taken_.store(taken, std::memory_order_release);
        pedal->frames_ = now + frames;
        return 0;
    }

    // A queue of our own rather than JACK's ring buffer, whose ordering ThreadSanitizer cannot see.
    struct Message
    {
        unsigned char size = 0;
        std::array<unsigned char, 3> bytes{};
        std::uint32_t after_frames = 0;
    };
    static constexpr std::size_t capacity = 4096;

    jack_client_t *client_ = nullptr;
    jack_port_t *port_ = nullptr;  // set only while the process callback is stopped
    bool active_ = false;
    std::array<Message, capacity> queue_{};
    std::array<std::chrono::steady_clock::time_point, capacity> out_at_{};  // published with taken_
    std::atomic<std::size_t> sent_{0};                                      // by the sending thread
    std::atomic<std::size_t> taken_{0};  // by the process callback, or while it is stopped
    std::int64_t frames_ = 0;            // the process callback's own: frames it was handed
    std::int64_t last_out_ = 0;          // the process callback's own: where the last message went
};
