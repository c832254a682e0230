// Memory over pedal unplugs and replugs: the desktop back-end connected to a JACK virtual MIDI port,
// the port closed (the pedal pulled out) and the port check run as its timer would, the port opened
// again and the back-end reconnected as a press on the hub's indicator does. Prints the heap in use
// after a warm-up and after the measured rounds. Needs a running JACK server (see README.md).

#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"

#include <rtmidi/RtMidi.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Bytes allocated with malloc and new (mapped blocks included), and the process's resident set.
std::size_t heap_in_use()
{
    settle();
    ::malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t resident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return std::size_t(line.mid(6).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    const int warm_up = 20;

    SettingsService settings;
    FootswitchHost host(settings);
    host.footswitch_settings = {{"label", "ZeltamarReplug"},
                                {"connection", "MIDI"},
                                {"address", "ZeltamarReplug:Pedal"},
                                {"midi_mapping", {{"f_play", 60}}}};
    RtMidiOut pedal(RtMidi::UNIX_JACK, "ZeltamarReplug");

    const auto round = [&] {
        pedal.openVirtualPort("Pedal");  // plugged in
        host.reconnect(false, true);
        if (!host.backend() || !host.backend()->connected) {
            std::fprintf(stderr, "the back-end did not connect\n");
            std::exit(1);
        }
        settle();
        pedal.closePort();  // pulled out
        auto *backend = qobject_cast<footswitch_rtmidi::FootswitchMidiUSB *>(host.backend());
        backend->_monitor_ports();  // as its one-second check does; the answer comes through the event loop
        for (int i = 0; i < 400 && backend->connected; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (backend->connected) {
            std::fprintf(stderr, "the unplug went unnoticed\n");
            std::exit(1);
        }
    };

    for (int i = 0; i < warm_up; ++i)
        round();
    const std::size_t before = heap_in_use();
    const std::size_t rss_before = resident();
    for (int i = 0; i < rounds; ++i)
        round();
    const std::size_t after = heap_in_use();
    const std::size_t rss_after = resident();
    std::printf("heap in use after %d warm-up rounds: %zu bytes; after %d more: %zu bytes; %.0f bytes a round\n", warm_up,
                before, rounds, after, (double(after) - double(before)) / rounds);
    std::printf("resident set: %zu kB, then %zu kB; %.0f bytes a round\n", rss_before / 1024, rss_after / 1024,
                (double(rss_after) - double(rss_before)) / rounds);
    return 0;
}
