// The MIDI input process: RtMidi's input, started by the module zeltamar_midi.so for one listing or
// one connection, and talking to it over descriptor 3 (midi_wire.h). A fault of the library or of
// its server ends this process only; the program hears its end as the port gone. It ends when the
// program lets go of it (or dies), and when the JACK server its input is on goes away, so no code
// touches a client of a dead server: libjack frees such clients when the next one opens, and hands
// their memory to the newcomer.
//
// Argument: "default" (the library's default interface) or "jack".

#include "appcode/modules/midi/midi_ring.h"
#include "appcode/modules/midi/midi_wire.h"

#include <rtmidi/RtMidi.h>

#include <jack/jack.h>

#include <poll.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using midi_wire::Kind;

constexpr int sock = midi_wire::process_socket;
// Room for what a flood brings in while the sending thread waits for the program to read.
midi_ring::Ring<8192> ring;
sem_t arrived;

// Exit statuses, for whoever looks at the process from outside.
constexpr int status_let_go = 0;
constexpr int status_server_gone = 3;

void send_packet(const midi_wire::Writer &packet)
{
    if (::send(sock, packet.bytes().data(), packet.size(), MSG_NOSIGNAL) != ssize_t(packet.size()))
        _exit(status_let_go);
}

// The library's input callback: on JACK's real-time thread, or on the library's own. Copies the
// message and its arrival into the ring and wakes the sending thread (a semaphore post takes no
// lock); nothing else.
void on_message(double delta, std::vector<unsigned char> *message, void *) noexcept
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (message && ring.push(message->data(), message->size(), delta, now))
        sem_post(&arrived);
}

// An ordinary thread: moves what the callback left in the ring to the program, in batches. While
// the program does not read, it keeps emptying the ring into memory of its own, so a flood is
// held here rather than dropped in the ring.
void send_messages()
{
    constexpr std::size_t batch = 256;
    constexpr std::size_t most_held = std::size_t(1) << 20;
    std::deque<midi_ring::Slot> held;
    for (;;) {
        if (held.empty()) {
            while (sem_wait(&arrived) != 0 && errno == EINTR) {
            }
        } else {
            pollfd writable{sock, POLLOUT, 0};
            (void)::poll(&writable, 1, 2);
        }
        while (sem_trywait(&arrived) == 0) {
        }
        while (const midi_ring::Slot *slot = ring.front()) {
            if (held.size() < most_held)
                held.push_back(*slot);
            ring.release();
        }
        while (!held.empty()) {
            midi_wire::Writer packet(Kind::messages);
            const std::size_t count = std::min(batch, held.size());
            for (std::size_t i = 0; i < count; ++i) {
                const midi_ring::Slot &slot = held[i];
                packet.put(slot.received_ns);
                packet.put(slot.delta);
                packet.put(slot.size);
                packet.put_bytes(slot.bytes.data(), slot.size);
            }
            const ssize_t sent = ::send(sock, packet.bytes().data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;  // the program reads later; wait for room
            if (sent != ssize_t(packet.size()))
                _exit(status_let_go);
            held.erase(held.begin(), held.begin() + std::ptrdiff_t(count));
        }
    }
}

// When the program closes its end or dies, the main thread closes the library's input in order (a
// JACK server waits for a client that vanishes mid-cycle, and may drop others meanwhile); this ends
// the process anyway when that takes too long, a library call that hangs included.
void watch_program()
{
    pollfd hang_up{sock, POLLRDHUP, 0};
    for (;;) {
        if (::poll(&hang_up, 1, -1) > 0 && (hang_up.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            _exit(status_let_go);
        }
    }
}

void on_server_gone(void *)
{
    _exit(status_server_gone);
}

// On JACK, a client of our own, opened only to hear of the server's end (RtMidi's client is not
// told): then the process ends before anything touches the library's client again.
class ServerWatch
{
public:
    ~ServerWatch()
    {
        if (client_)
            jack_client_close(client_);
    }
    void follow(RtMidiIn &input)
    {
        if (client_ || input.getCurrentApi() != RtMidi::UNIX_JACK)
            return;
        client_ = jack_client_open("zeltamar_midi_input", JackNoStartServer, nullptr);
        if (!client_)
            return;  // no server: the library lists nothing and opens nothing either
        jack_on_shutdown(client_, &on_server_gone, nullptr);
        jack_activate(client_);
    }

private:
    jack_client_t *client_ = nullptr;
};

}  // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const bool jack = argc > 1 && std::strcmp(argv[1], "jack") == 0;
    if (sem_init(&arrived, 0, 0) != 0)
        return 1;
    std::thread(watch_program).detach();

    std::unique_ptr<RtMidiIn> input;
    try {
        input = jack ? std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK) : std::make_unique<RtMidiIn>();
    } catch (const RtMidiError &e) {
        midi_wire::Writer ready(Kind::ready);
        ready.put(std::uint32_t(0));
        ready.put_text(e.getMessage());
        send_packet(ready);
        return status_let_go;
    }
    ServerWatch server;
    server.follow(*input);
    input->setCallback(&on_message, nullptr);
    std::thread(send_messages).detach();
    midi_wire::Writer ready(Kind::ready);
    ready.put(std::uint32_t(1));
    ready.put_text({});
    send_packet(ready);

    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t size = ::recv(sock, buffer.data(), buffer.size(), 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            break;
        midi_wire::Reader request(buffer.data(), std::size_t(size));
        const std::optional<std::uint32_t> kind = request.get<std::uint32_t>();
        const std::optional<std::uint32_t> id = request.get<std::uint32_t>();
        if (!kind || !id)
            continue;
        if (Kind(*kind) == Kind::list) {
            midi_wire::Writer listed(Kind::listed);
            listed.put(*id);
            try {
                server.follow(*input);
                std::vector<std::string> names;
                const unsigned int count = input->getPortCount();
                for (unsigned int i = 0; i < count; ++i)
                    names.push_back(input->getPortName(i));
                listed.put(std::uint32_t(1));
                listed.put(std::uint32_t(names.size()));
                for (const std::string &name : names)
                    listed.put_text(name);
            } catch (const RtMidiError &e) {
                listed = midi_wire::Writer(Kind::listed);
                listed.put(*id);
                listed.put(std::uint32_t(0));
                listed.put_text(e.getMessage());
            }
            send_packet(listed);
        } else if (Kind(*kind) == Kind::open) {
            const std::optional<std::uint32_t> index = request.get<std::uint32_t>();
            midi_wire::Writer opened(Kind::opened);
            opened.put(*id);
            try {
                server.follow(*input);
                input->openPort(index.value_or(0));
                opened.put(std::uint32_t(1));
                opened.put_text({});
            } catch (const RtMidiError &e) {
                opened = midi_wire::Writer(Kind::opened);
                opened.put(*id);
                opened.put(std::uint32_t(0));
                opened.put_text(e.getMessage());
            }
            send_packet(opened);
        }
    }
    // Let go: the library closes its port and its client, then the watch its own.
    input.reset();
    return status_let_go;
}
