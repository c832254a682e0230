#pragma once
// The pedal the footswitch tests play: a JACK client of the test's own whose MIDI output port
// sends, at the start of the next cycle, the messages given to it. Not the MIDI library's own
// output: when dropped, that one frees its message buffer before it stops its process thread,
// which may still be reading it, and the test crashes now and then on a busy machine. Here the
// process thread is stopped (jack_deactivate) before the port or the buffer goes.
// Tests that use it take the CTest resource lock "jack".

#include <QByteArray>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <cstddef>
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
        queue_ = jack_ringbuffer_create(1 << 16);
        if (!client_ || !queue_ || jack_set_process_callback(client_, &JackPedal::process, this) != 0) {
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

    // Unplugged: the port vanishes, the client stays. Messages not yet sent are dropped.
    void unplug()
    {
        if (!client_ || !port_)
            return;
        stop();
        jack_port_unregister(client_, port_);
        port_ = nullptr;
        jack_ringbuffer_reset(queue_);
    }

    // For the next cycle, after the messages sent before it; false when the queue is full. From
    // one thread only.
    bool send(const std::vector<unsigned char> &message)
    {
        if (!queue_ || message.empty() || message.size() > 255 || jack_ringbuffer_write_space(queue_) < message.size() + 1)
            return false;
        const auto size = static_cast<unsigned char>(message.size());
        jack_ringbuffer_write(queue_, reinterpret_cast<const char *>(&size), 1);
        jack_ringbuffer_write(queue_, reinterpret_cast<const char *>(message.data()), message.size());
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
        if (queue_) {
            jack_ringbuffer_free(queue_);
            queue_ = nullptr;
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
        unsigned char size = 0;
        while (jack_ringbuffer_peek(pedal->queue_, reinterpret_cast<char *>(&size), 1) == 1
               && jack_ringbuffer_read_space(pedal->queue_) >= std::size_t(size) + 1) {
            jack_midi_data_t *event = jack_midi_event_reserve(buffer, 0, size);
            if (!event)
                break;  // the port's buffer is full: the rest go in the next cycle
            jack_ringbuffer_read_advance(pedal->queue_, 1);
            jack_ringbuffer_read(pedal->queue_, reinterpret_cast<char *>(event), size);
        }
        return 0;
    }

    jack_client_t *client_ = nullptr;
    jack_port_t *port_ = nullptr;  // set only while the process callback is stopped
    jack_ringbuffer_t *queue_ = nullptr;
    bool active_ = false;
};
