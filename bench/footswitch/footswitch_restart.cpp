// The JACK server killed and started again under a connected pedal, many times: after each restart a
// play opens a fresh JACK client here (as the click's output does), the port check must find the
// pedal gone, a tap on the indicator must connect again to the returned port, the next press must act
// and the play's client must keep running. At the end the program is sent SIGTERM and closes in
// order. Starts its own asynchronous jackd (JACK's default mode). Argument: rounds (20).
// Run with `ulimit -c unlimited`, and look for core files afterwards (see README.md).

#include "appcode/playing/pedal.h"
#include "appcode/services/footswitch_host.h"
#include "appcode/services/settings_service.h"
#include "support/jack_pedal.h"
#include "support/jack_server.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

class PressTab : public QObject, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
public:
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point) override
    {
        if (function == PedalFunction::play && state == PedalState::press)
            ++presses;
        return true;
    }
    int presses = 0;
};

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// jackd on the dummy back-end, asynchronous; ready once jack_lsp reaches it.
bool start_server(TestServer &jackd, const QByteArray &name)
{
    if (!jackd.start(QStringLiteral("jackd"), {QStringLiteral("--no-realtime"), QStringLiteral("-n"), QString::fromLatin1(name),
                                               QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                                               QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("128")}))
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess probe;
        probe.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), QString::fromLatin1(name)});
        if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

int term_pipe[2];

void on_term(int)
{
    const char byte = 1;
    (void)::write(term_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const QByteArray server = "zeltamar_restart_bench";
    JackServer::make_default(server);

    // SIGTERM closes in order, as the program does.
    if (::pipe(term_pipe) != 0)
        return 1;
    std::signal(SIGTERM, &on_term);
    QSocketNotifier terminated(term_pipe[0], QSocketNotifier::Read);

    SettingsService settings;
    FootswitchHost host(settings);
    PressTab tab;
    host.set_current_tab(&tab);
    host.set_error_reporter([](const QString &message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
    host.footswitch_settings = {{"label", "ZeltamarRestart"},
                                {"connection", "MIDI"},
                                {"address", "ZeltamarRestart:Pedal"},
                                {"midi_mapping", {{"f_play", 60}}}};

    TestServer jackd;
    auto pedal = std::make_unique<JackPedal>();
    auto play = std::make_unique<JackProbe>();
    const auto fail = [&](const char *what, int round) {
        std::printf("round %d: %s\n", round, what);
        std::fflush(stdout);
        std::_Exit(1);
    };
    if (!start_server(jackd, server) || !pedal->open("ZeltamarRestart", server) || !pedal->plug("Pedal"))
        fail("no JACK server to play the pedal on", 0);
    host.reconnect(false, true);
    if (!host.backend() || !host.backend()->connected)
        fail("the footswitch did not connect", 0);

    QElapsedTimer gone_clock;
    qint64 slowest_gone_ms = 0;
    for (int round = 1; round <= rounds; ++round) {
        wait_until([&] { return pedal->connected(); }, 10000);
        jackd.kill();
        gone_clock.start();
        // This process's own clients of the dead server go before any new one opens.
        pedal.reset();
        play.reset();
        if (!start_server(jackd, server))
            fail("the server did not start again", round);
        play = std::make_unique<JackProbe>();
        pedal = std::make_unique<JackPedal>();
        if (!play->open(server) || !pedal->open("ZeltamarRestart", server) || !pedal->plug("Pedal"))
            fail("the play or the pedal could not open on the new server", round);
        if (!wait_until([&] { return !host.backend()->connected; }, 30000))
            fail("the footswitch still shows connected", round);
        slowest_gone_ms = std::max(slowest_gone_ms, gone_clock.elapsed());
        host.reconnect(false, true);  // a tap on the indicator
        if (!host.backend()->connected)
            fail("the tap did not connect again", round);
        if (!wait_until([&] { return pedal->connected(); }, 10000))
            fail("the pedal's port was not joined", round);
        const int before = tab.presses;
        pedal->send({0x90, 60, 0});  // the first message after an open is dropped
        pedal->send({0x90, 60, 100});
        if (!wait_until([&] { return tab.presses > before; }, 10000))
            fail("the next press did nothing", round);
        const std::int64_t frames = play->frames();
        if (!wait_until([&] { return play->frames() > frames; }, 10000))
            fail("the play's client stopped", round);
        std::printf("round %d: gone, connected again, the press acted, the play runs\n", round);
        std::fflush(stdout);
    }
    std::printf("slowest from the kill to the footswitch shown gone: %lld ms\n", static_cast<long long>(slowest_gone_ms));
    std::fflush(stdout);

    QObject::connect(&terminated, &QSocketNotifier::activated, &app, [&] {
        host.close();
        const std::int64_t frames = play->frames();
        const bool play_runs = wait_until([&] { return play->frames() > frames; }, 10000);
        std::printf("SIGTERM: footswitch closed, the play %s\n", play_runs ? "still runs" : "STOPPED");
        app.exit(play_runs ? 0 : 1);
    });
    ::kill(::getpid(), SIGTERM);
    const int status = app.exec();
    pedal.reset();
    play.reset();
    jackd.stop();
    return status;
}

#include "footswitch_restart.moc"
