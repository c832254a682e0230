// Many pedal presses, a fixed time apart, from a thread that a busy machine may run late: does every
// one reach the tab, in order? Three listeners on the pedal's port tell where one that does not is
// lost: a plain JACK client (what JACK carried), a plain RtMidi input (what the MIDI library
// delivered) and the desktop back-end as the program runs it (what the tab's command saw).
// Needs a running JACK server (see README.md). Arguments: presses (10000), milliseconds apart (30).

#include "appcode/playing/pedal.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/base.h"
#include "support/jack_pedal.h"

#include <rtmidi/RtMidi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Press i is note 60 with velocity 1 + i % 127, its release note 60 velocity 0 half a gap later.
int velocity_of(int i)
{
    return 1 + i % 127;
}

class PressTab : public QObject, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
public:
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point) override
    {
        if (function != PedalFunction::play)
            return false;
        if (state == PedalState::press) {
            const auto *base = qobject_cast<FootswitchBase *>(host->backend());
            velocities.push_back(base->handling_message().value);
        } else {
            ++releases;
        }
        return true;
    }

    FootswitchHost *host = nullptr;
    std::vector<int> velocities;
    int releases = 0;
};

// A JACK client of its own on the pedal's port: every note-on's velocity, in the order JACK carried
// them. The process callback only stores into room made beforehand.
class JackListener
{
public:
    explicit JackListener(std::size_t room) : velocities_(room) {}
    ~JackListener()
    {
        if (client_) {
            jack_deactivate(client_);
            jack_client_close(client_);
        }
    }
    bool open(const char *source)
    {
        client_ = jack_client_open("ZeltamarPressJack", JackNoStartServer, nullptr);
        if (!client_)
            return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!port_ || jack_set_process_callback(client_, &JackListener::process, this) != 0 || jack_activate(client_) != 0)
            return false;
        return jack_connect(client_, source, jack_port_name(port_)) == 0;
    }
    std::vector<int> velocities() const
    {
        return {velocities_.begin(), velocities_.begin() + std::ptrdiff_t(count_.load(std::memory_order_acquire))};
    }
    std::size_t lost_by_jack() const { return lost_.load(); }

private:
    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *listener = static_cast<JackListener *>(self);
        void *buffer = jack_port_get_buffer(listener->port_, frames);
        listener->lost_.store(jack_midi_get_lost_event_count(buffer));
        std::size_t count = listener->count_.load(std::memory_order_relaxed);
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size != 3 || (event.buffer[0] & 0xF0) != 0x90
                || event.buffer[2] == 0)
                continue;
            if (count < listener->velocities_.size())
                listener->velocities_[count++] = event.buffer[2];
        }
        listener->count_.store(count, std::memory_order_release);
        return 0;
    }

    jack_client_t *client_ = nullptr;
    jack_port_t *port_ = nullptr;
    std::vector<int> velocities_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> lost_{0};
};

void wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// How many of the presses arrived, and whether they did in the order sent: each one's velocity
// follows the one before it. The first few places where they did not are printed.
void judge(const char *who, const std::vector<int> &velocities, int presses)
{
    int out_of_order = 0;
    for (std::size_t i = 0; i < velocities.size(); ++i) {
        const int expected = i == 0 ? velocity_of(0) : 1 + velocities[i - 1] % 127;
        if (velocities[i] != expected && ++out_of_order <= 5)
            std::printf("  %s: at %zu velocity %d, after %d\n", who, i, velocities[i], i ? velocities[i - 1] : -1);
    }
    std::printf("%-40s %6zu of %d, %s\n", who, velocities.size(), presses,
                out_of_order ? "ORDER BROKEN (or a press lost)" : "in order");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int presses = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int gap_ms = argc > 2 ? std::atoi(argv[2]) : 30;
    const int most_gap_ms = argc > 3 ? std::atoi(argv[3]) : gap_ms;
    if (presses <= 0 || gap_ms <= 0 || most_gap_ms < gap_ms) {
        std::fprintf(stderr, "usage: %s [presses] [milliseconds apart [at most]]\n", argv[0]);
        return 2;
    }

    SettingsService settings;
    FootswitchHost host(settings);
    PressTab tab;
    tab.host = &host;
    host.set_current_tab(&tab);
    host.set_error_reporter([](const QString &message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
    host.footswitch_settings = {{"label", "ZeltamarPresses"},
                                {"connection", "MIDI"},
                                {"address", "ZeltamarPresses:Pedal"},
                                {"midi_mapping", {{"f_play", 60}}}};

    JackPedal pedal;
    const QByteArray server = qEnvironmentVariable("JACK_DEFAULT_SERVER", QStringLiteral("default")).toUtf8();
    if (!pedal.open("ZeltamarPresses", server) || !pedal.plug("Pedal")) {
        std::fprintf(stderr, "no JACK server to play the pedal on (see README.md)\n");
        return 1;
    }
    JackListener jack_listener(std::size_t(presses) + 16);
    if (!jack_listener.open("ZeltamarPresses:Pedal")) {
        std::fprintf(stderr, "the JACK listener cannot connect\n");
        return 1;
    }
    // The library alone with a trivial callback: it stores into room made beforehand.
    static std::vector<int> library(std::size_t(presses) + 16);
    static std::atomic<std::size_t> library_count{0};
    RtMidiIn reference(RtMidi::UNIX_JACK, "ZeltamarPressLibrary");
    reference.setCallback([](double, std::vector<unsigned char> *message, void *) {
        if (message->size() == 3 && ((*message)[0] & 0xF0) == 0x90 && (*message)[2] != 0) {
            const std::size_t at = library_count.load(std::memory_order_relaxed);
            if (at < library.size()) {
                library[at] = (*message)[2];
                library_count.store(at + 1, std::memory_order_release);
            }
        }
    });
    for (unsigned int i = 0; i < reference.getPortCount(); ++i)
        if (reference.getPortName(i) == "ZeltamarPresses:Pedal")
            reference.openPort(i);
    host.reconnect(false, true);
    if (!host.backend() || !host.backend()->connected || !reference.isPortOpen()) {
        std::fprintf(stderr, "the footswitch did not connect\n");
        return 1;
    }
    wait_until([&] { return pedal.connected(); }, 5000);
    wait_until([] { return false; }, 200);
    // The first message after an open is dropped by design; the listeners skip it as a release.
    pedal.send({0x90, 60, 0});
    wait_until([&] { return pedal.all_out(); }, 5000);
    wait_until([] { return false; }, 100);

    std::printf("%d presses %d to %d ms apart, each released half a gap later\n", presses, gap_ms, most_gap_ms);
    std::fflush(stdout);
    std::atomic<int> refused{0};
    std::thread foot([&] {
        std::minstd_rand random(1);
        std::uniform_int_distribution<int> gaps(gap_ms, most_gap_ms);
        Clock::time_point at = Clock::now();
        for (int i = 0; i < presses; ++i) {
            const auto gap = std::chrono::milliseconds(gaps(random));
            std::this_thread::sleep_until(at);
            if (!pedal.send({0x90, 60, (unsigned char)velocity_of(i)}))
                ++refused;
            std::this_thread::sleep_until(at + gap / 2);
            if (!pedal.send({0x80, 60, 0}))
                ++refused;
            at += gap;
        }
    });
    const auto all_in = [&] { return int(tab.velocities.size()) >= presses && tab.releases >= presses; };
    wait_until([&] { return all_in() || (pedal.all_out() && !foot.joinable()); }, presses * most_gap_ms + 60000);
    foot.join();
    wait_until([&] { return pedal.all_out(); }, 10000);
    wait_until(all_in, 5000);

    std::printf("sent: %d presses (%d refused by the pedal's queue)\n", presses, refused.load());
    judge("JACK carried (a plain JACK client)", jack_listener.velocities(), presses);
    std::printf("  JACK's own count of events it lost: %zu\n", jack_listener.lost_by_jack());
    judge("the library delivered (a plain RtMidi input)",
          {library.begin(), library.begin() + std::ptrdiff_t(library_count.load(std::memory_order_acquire))}, presses);
    judge("the tab ran (the program's back-end)", tab.velocities, presses);
    std::printf("releases the tab ran: %d of %d\n", tab.releases, presses);
    host.close();
    return 0;
}

#include "footswitch_presses.moc"
