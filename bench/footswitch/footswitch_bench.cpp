// From a note sent on a JACK MIDI port to the pedal command running on the GUI thread, while a
// window animates; then bursts of 1,000 messages in one second, through capture and through
// dispatch, checked for loss and order. Needs a running JACK server (see README.md).

#include "appcode/playing/pedal.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/base.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"

#include <rtmidi/RtMidi.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes what ran and when instead of playing anything; main reads the lists between turns of the
// event loop. Q_INTERFACES lets qobject_cast find the PedalTarget side of a QObject.
class BenchTab : public QObject, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
public:
    struct Start
    {
        int velocity;
        Clock::time_point received, ran;
    };
    // Play stores the velocity and both times, which have to be read here, while the backend is
    // still handling that message. Plus and minus add one character per command: '+' then '.' for
    // a plus press and release, '-' then ',' for minus.
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point) override
    {
        const bool press = state == PedalState::press;
        switch (function) {
        case PedalFunction::play:
            if (press) {
                const auto *base = backend();
                starts.push_back({base->handling_message().value, base->handling_received_at(), Clock::now()});
            } else {
                ++stops;
            }
            return true;
        case PedalFunction::plus:
            sequence.push_back(press ? '+' : '.');
            return true;
        case PedalFunction::minus:
            sequence.push_back(press ? '-' : ',');
            return true;
        case PedalFunction::tap_tempo:
            return false;
        }
        return false;
    }
    const FootswitchBase *backend() const { return qobject_cast<FootswitchBase *>(host->backend()); }

    FootswitchHost *host = nullptr;
    std::vector<Start> starts;
    int stops = 0;
    std::string sequence;
};

// Runs the event loop on the calling thread until done() holds or the time is up, so queued events
// are delivered meanwhile. It does not tell which of the two ended it; callers look at their
// counts. A done() that stays false makes a plain delay.
void wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void send(RtMidiOut &out, std::vector<unsigned char> message)
{
    out.sendMessage(&message);
}

// Takes a copy because it sorts. An empty list is turned away first: back() and size() - 1 need at
// least one value.
void report(const char *what, std::vector<double> micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // The value at index q * n, cut to the last one: with n = 1000 the median is index 500 and p99
    // index 990; with n = 1 both are index 0.
    const auto at = [&](double q) { return micros[std::min(micros.size() - 1, size_t(q * double(micros.size())))]; };
    std::printf("%-34s median %8.1f us   p99 %8.1f us   worst %8.1f us   (n=%zu)\n", what, at(0.5), at(0.99), micros.back(),
                micros.size());
}

double us(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int presses = 1000;

    // A window that animates all the time, as the metronome's does while it plays.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\n"
        "Rectangle { width: 800; height: 360; color: '#111214'\n"
        "  Repeater { model: 12\n"
        "    Rectangle { x: 20 + index * 62; y: 150; width: 50; height: 50; radius: 25; color: 'red'\n"
        "      SequentialAnimation on opacity { loops: Animation.Infinite\n"
        "        NumberAnimation { to: 0.2; duration: 120 + index * 10 }\n"
        "        NumberAnimation { to: 1; duration: 120 } } } }\n"
        "  Rectangle { width: 300; height: 20; color: 'white'; anchors.centerIn: parent\n"
        "    RotationAnimation on rotation { loops: Animation.Infinite; from: 0; to: 360; duration: 1000 } } }",
        QUrl());
    QQuickWindow window;
    // The unique_ptr owns the scene; setParentItem only places it in the window. Declared after
    // window, it is destroyed first, while the content item still exists.
    std::unique_ptr<QQuickItem> scene(qobject_cast<QQuickItem *>(component.create()));
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    scene->setParentItem(window.contentItem());
    window.resize(800, 360);
    window.show();

    SettingsService settings;
    FootswitchHost host(settings);
    BenchTab tab;
    tab.host = &host;
    host.set_current_tab(&tab);
    host.set_error_reporter([](const QString &message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
    // The address is the client name and port name of the RtMidiOut below, joined by a colon, so
    // that port has to be open before reconnect is called.
    host.footswitch_settings = {{"label", "ZeltamarBench"},
                                {"connection", "MIDI"},
                                {"address", "ZeltamarBench:Pedal"},
                                {"midi_mapping", {{"f_play", 60}, {"f_minus", 61}, {"f_plus", 62}}}};

    RtMidiOut pedal(RtMidi::UNIX_JACK, "ZeltamarBench");
    pedal.openVirtualPort("Pedal");
    // A plain listener on the same port: what the MIDI library itself delivered, to tell its
    // losses from ours.
    static std::vector<std::vector<unsigned char>> raw;
    // The callback runs on a thread of the library's and push_back may move the whole list, so the
    // callback, raw_count and the later scan all take this lock.
    static std::mutex raw_mutex;
    RtMidiIn reference(RtMidi::UNIX_JACK, "ZeltamarReference");
    // Set before openPort, so that no message lands in RtMidi's own queue instead. The library
    // wants a plain function pointer, which rules out captures; hence the statics.
    reference.setCallback([](double, std::vector<unsigned char> *message, void *) {
        std::lock_guard lock(raw_mutex);
        raw.push_back(*message);
    });
    reference.openPort(0);
    const auto raw_count = [] {
        std::lock_guard lock(raw_mutex);
        return raw.size();
    };
    host.reconnect(false, true);
    if (!host.backend() || !host.backend()->connected) {
        std::fprintf(stderr, "the footswitch did not connect: is a JACK server running?\n");
        return 1;
    }
    wait_until([] { return false; }, 200);
    send(pedal, {0x90, 1, 1});  // the first message after an open is dropped by design
    wait_until([] { return false; }, 50);

    // 1. Presses one at a time, 10 ms apart, each with its release. The velocity tells them apart.
    const auto velocity_of = [](int i) { return 1 + i % 127; };
    std::vector<Clock::time_point> sent(presses);
    const size_t raw_before_presses = raw_count();
    std::thread foot([&] {
        for (int i = 0; i < presses; ++i) {
            sent[size_t(i)] = Clock::now();
            send(pedal, {0x90, 60, (unsigned char)velocity_of(i)});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            send(pedal, {0x80, 60, 0});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    wait_until([&] { return int(tab.starts.size()) == presses && tab.stops == presses; }, 60000);
    foot.join();
    // The last messages may still be on their way when the thread ends, so they get up to 2 s
    // more; with everything in, this returns at once.
    wait_until([&] { return int(tab.starts.size()) == presses && tab.stops == presses; }, 2000);
    std::printf("presses: %zu of %d ran, %d releases; the library delivered %zu of %d messages\n", tab.starts.size(),
                presses, tab.stops, raw_count() - raw_before_presses, 2 * presses);
    std::vector<double> total, gui_wait, input;
    size_t next = 0;  // each command matched to the first unmatched press of its velocity
    for (const BenchTab::Start &start : tab.starts) {
        // Steps over presses that were lost: had press 1 not run, the velocities would begin 1, 3,
        // and the second start would move next from 1 to 2. This holds for gaps shorter than 127
        // presses, where the velocities repeat.
        while (next < sent.size() && velocity_of(int(next)) != start.velocity)
            ++next;
        if (next == sent.size())
            break;
        total.push_back(us(start.ran - sent[next]));
        input.push_back(us(start.received - sent[next]));
        gui_wait.push_back(us(start.ran - start.received));
        ++next;
    }
    report("note sent -> command on GUI thread", total);
    report("  of it: sent -> input thread", input);
    report("  of it: input thread -> command", gui_wait);

    // 2. A burst into the mapping popup's capture: every message, in order.
    std::vector<ZeltoMidiMessage> captured;
    // Connected before capture is switched on, so the first message is not missed, and left
    // connected for part 4, which fills the same list again.
    QObject::connect(&host, &FootswitchHost::last_captured_midi_message_changed,
                     [&] { captured.push_back(host.last_captured_midi_message().value<ZeltoMidiMessage>()); });
    host.set_capture_midi_note_for_mapper(true);
    const size_t raw_before_capture = raw_count();
    // message_at is copied into the thread because burst returns while the thread still runs; the
    // caller has to join it.
    const auto burst = [&pedal](std::function<std::vector<unsigned char>(int)> message_at) {
        std::thread sender([&pedal, message_at] {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < 1000; ++i) {
                // Counted from a fixed start, so a late wake-up does not push back the rest:
                // message 999 is due at 999 ms, and overdue ones go out at once.
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
                send(pedal, message_at(i));
            }
        });
        return sender;
    };
    std::thread sender = burst([](int i) {
        return std::vector<unsigned char>{0x90, (unsigned char)(i % 128), (unsigned char)(i / 128 + 1)};
    });
    wait_until([&] { return captured.size() >= 1000; }, 10000);
    sender.join();
    wait_until([&] { return captured.size() >= 1000; }, 2000);
    // Order: every message's number is above the one before it; a gap is a loss, not a reorder.
    const auto number = [](int note, int value) { return note + 128 * (value - 1); };
    bool in_order = true;
    for (size_t i = 1; i < captured.size(); ++i) {
        const bool rising = number(captured[i].note, captured[i].value)
                            > number(captured[i - 1].note, captured[i - 1].value);
        if (!rising && in_order)
            std::printf("  first out of order at %zu: %s after %s\n", i, to_text(captured[i]).c_str(),
                        to_text(captured[i - 1]).c_str());
        in_order = in_order && rising;
    }
    size_t raw_burst = 0;
    bool raw_in_order = true;
    {
        std::lock_guard lock(raw_mutex);
        int last = -1;
        for (size_t i = raw_before_capture; i < raw.size(); ++i, ++raw_burst) {
            // A message that is not three bytes long becomes -1, which is never above last, so it
            // counts as broken order. last starts at -1 to let number 0 pass.
            const int n = raw[i].size() == 3 ? number(raw[i][1], raw[i][2]) : -1;
            raw_in_order = raw_in_order && n > last;
            last = n;
        }
    }
    std::printf("burst into capture: %zu of 1000 arrived, order %s; the library delivered %zu, order %s\n", captured.size(),
                in_order ? "kept" : "BROKEN", raw_burst, raw_in_order ? "kept" : "BROKEN");
    host.set_capture_midi_note_for_mapper(false);

    // 3. A burst through dispatch: minus press, minus release, plus press, plus release, ...
    std::thread dispatch_sender = burst([](int i) {
        return std::vector<unsigned char>{(unsigned char)(i % 2 ? 0x80 : 0x90), (unsigned char)(i % 4 < 2 ? 61 : 62), 100};
    });
    wait_until([&] { return tab.sequence.size() >= 1000; }, 10000);
    dispatch_sender.join();
    wait_until([&] { return tab.sequence.size() >= 1000; }, 2000);
    // tab.sequence is not cleared after the capture burst, which carried notes 61 and 62 too, so a
    // command that ran then would show here as broken order.
    std::string expected;
    for (int i = 0; i < 250; ++i)
        expected += "-,+.";
    std::printf("burst through dispatch: %zu of 1000 commands ran, order %s\n", tab.sequence.size(),
                tab.sequence == expected ? "kept" : "BROKEN");

    // 4. The same burst into capture without JACK: the library's callback called as its input
    // thread would, so what is lost or reordered here is lost on our side.
    captured.clear();
    host.set_capture_midi_note_for_mapper(true);
    FootswitchBackend *backend = host.backend();
    std::thread library([backend] {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
            const std::uint8_t bytes[]{0x90, std::uint8_t(i % 128), std::uint8_t(i / 128 + 1)};
            footswitch_rtmidi::FootswitchMidiUSB::_process_midi({bytes, 3, 0.0, Clock::now()}, backend);
        }
    });
    wait_until([&] { return captured.size() >= 1000; }, 10000);
    library.join();
    // Stricter than part 2: with no JACK in between, a gap counts as well, so all 1000 have to be
    // there and message i must carry number i.
    bool road_in_order = captured.size() == 1000;
    for (size_t i = 0; road_in_order && i < captured.size(); ++i)
        road_in_order = number(captured[i].note, captured[i].value) == int(i);
    std::printf("burst from the library's thread, no JACK: %zu of 1000 arrived, order %s\n", captured.size(),
                road_in_order ? "kept" : "BROKEN");
    // Lost or reordered messages are only printed; the exit status says that the bench ran
    // through.
    return 0;
}

#include "footswitch_bench.moc"
