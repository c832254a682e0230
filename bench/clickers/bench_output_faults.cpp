// The click engine library under the faults of a stage, for a library built from any commit: give the
// folder that holds its zeltoclicker_pa.so (and, from the output process on, zeltoclicker_output).
//
//   bench_output_faults <folder> kill-server [tries=50]
//       Per try, a process of its own holds an engine as the program does and presses play, which
//       opens the output; the JACK server is killed 0-150 ms after the press (spread evenly over the
//       tries). Counts the holders that died or hung, and the longest a play or pause press held
//       the holder's thread, with the server just killed and just back.
//   bench_output_faults <folder> signals [tries=10]
//       SIGABRT, SIGSEGV, SIGKILL and SIGSTOP, `tries` each, to the output process while it plays:
//       how long until the loss is told, and whether the next play is heard with beat 1's accent first.
//   bench_output_faults <folder> losses [count=100]
//       `count` losses in one process: descriptors, threads and resident memory after the first and
//       after the last, and how long the engine's release then takes.
//
// Run with every core busy to see a stage machine at its worst:
//   for i in $(seq "$(nproc)"); do (while :; do :; done) & done; ...; kill $(jobs -p)

#include "support/jack_server.h"
#include "support/output_processes.h"
#include "zeltoclicker_pa_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

const ZeltoclickerPaApi *api = nullptr;
QByteArray server;

std::atomic<int> beats{0};
void countBeat(void *, int, int)
{
    beats.fetch_add(1, std::memory_order_relaxed);
}

bool load(const QString &folder)
{
    void *module = dlopen(QFile::encodeName(QDir(folder).absoluteFilePath(QStringLiteral("zeltoclicker_pa.so"))).constData(),
                          RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return false;
    }
    const auto entry = reinterpret_cast<ZeltoclickerPaApiEntry>(dlsym(module, ZELTOCLICKER_PA_API_SYMBOL));
    api = entry ? entry() : nullptr;
    return api != nullptr;
}

ZeltoclickerPaEngine *newEngine()
{
    ZeltoclickerPaEngine *engine = api->create();
    for (int strength = 1; strength <= 3; ++strength) {
        std::vector<float> sound(64, 0.1f);
        sound[0] = float(strength);
        api->assignFloatAudio(engine, strength, sound.data(), sound.size());
    }
    const int64_t pattern[] = {2, 1, 1, 1};
    api->setClicks(engine, pattern, 4);
    api->setBPM(engine, 300);
    api->setDivision(engine, 16);
    api->setCallback(engine, &countBeat, nullptr);
    return engine;
}

// The server of a stage: asynchronous, with its default timeout, so a client killed mid-cycle is
// dropped at once.
struct StageServer
{
    TestServer process;
    bool start()
    {
        // A busy machine may keep a server from coming up at the first go.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce())
                return true;
            process.kill();
            QThread::msleep(500);
        }
        return false;
    }
    bool startOnce()
    {
        process.discard_output();
        if (!process.start(QStringLiteral("jackd"),
                           {QStringLiteral("--no-realtime"), QStringLiteral("-n"), QString::fromLatin1(server),
                            QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                            QStringLiteral("-p"), QStringLiteral("128")}))
            return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QProcess probe;
            probe.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), QString::fromLatin1(server)});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void kill() { process.kill(); }
    // Cleanly: a killed server keeps its place in JACK's registry of eight.
    void stop() { process.stop(); }
};

double msOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

qsizetype entries(const char *folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// ---- kill-server -------------------------------------------------------------------------------

// One try's process: holds the engine as the program does and reports how long each press held it.
int holder()
{
    ZeltoclickerPaEngine *engine = newEngine();
    const auto timed = [](auto call) {
        QElapsedTimer timer;
        timer.start();
        call();
        return msOf(timer);
    };
    std::printf("press\n");
    std::fflush(stdout);
    const double first = timed([&] { api->startMetronome(engine); });  // opens the output
    QTest::qWait(1000);                                                // the server dies meanwhile
    api->outputStatus(engine);
    double pause = timed([&] { api->stopMetronome(engine); });
    const double gone = timed([&] { api->startMetronome(engine); });  // a fresh output, no server
    QTest::qWait(500);
    api->outputStatus(engine);
    pause = std::max(pause, timed([&] { api->stopMetronome(engine); }));
    std::printf("restart\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    const int before = beats.load();
    const double back = timed([&] { api->startMetronome(engine); });  // server just back
    (void)QTest::qWaitFor([&] { return beats.load() > before; }, 10000);
    pause = std::max(pause, timed([&] { api->stopMetronome(engine); }));
    api->destroyAudio(engine);
    api->release(engine);
    std::printf("figures %.2f %.2f %.2f %.2f %d\n", first, gone, back, pause, beats.load() > before ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

int killServer(const QString &folder, int tries)
{
    StageServer jack;
    int deaths = 0, hangs = 0, heard = 0;
    double worstFirst = 0, worstGone = 0, worstBack = 0, worstPause = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (!jack.start()) {
            std::fprintf(stderr, "jackd could not be started\n");
            return 1;
        }
        QProcess one;
        one.setProcessChannelMode(QProcess::SeparateChannels);
        one.setStandardErrorFile(QProcess::nullDevice());
        one.start(QCoreApplication::applicationFilePath(), {folder, QStringLiteral("holder")});
        const auto readLine = [&](const QByteArray &start) {
            QByteArray got;
            while (!got.startsWith(start)) {
                if (!one.canReadLine() && !one.waitForReadyRead(30000))
                    return QByteArray();
                got = one.readLine();
            }
            return got;
        };
        const int delay = tries > 1 ? attempt * 150 / (tries - 1) : 0;
        if (readLine("press").isEmpty()) {
            ++hangs;
            one.kill();
            one.waitForFinished();
            continue;
        }
        QThread::msleep(ulong(delay));
        jack.kill();
        const bool asked = !readLine("restart").isEmpty();
        jack.start();
        if (asked)
            one.write("back\n");
        const QByteArray figures = asked ? readLine("figures") : QByteArray();
        const bool ended = one.waitForFinished(30000);
        if (!ended) {
            one.kill();
            one.waitForFinished();
        }
        const bool died = ended && (one.exitStatus() == QProcess::CrashExit || one.exitCode() != 0);
        deaths += died ? 1 : 0;
        hangs += !ended ? 1 : 0;
        const QList<QByteArray> f = figures.trimmed().split(' ');
        if (f.size() == 6) {
            worstFirst = std::max(worstFirst, f[1].toDouble());
            worstGone = std::max(worstGone, f[2].toDouble());
            worstBack = std::max(worstBack, f[3].toDouble());
            worstPause = std::max(worstPause, f[4].toDouble());
            heard += f[5].toInt();
        }
        std::printf("try %2d, server killed %3d ms after the press: %s\n", attempt + 1, delay,
                    died ? (one.exitStatus() == QProcess::CrashExit ? "DIED (signal)" : "DIED (exit code)")
                         : (!ended ? "HUNG" : "lived"));
        std::fflush(stdout);
        jack.stop();
    }
    std::printf("\n%d tries: %d died, %d hung; next play after the return heard in %d\n", tries, deaths, hangs, heard);
    std::printf("longest press: opening %.2f ms, server gone %.2f ms, server just back %.2f ms; longest pause %.2f ms\n",
                worstFirst, worstGone, worstBack, worstPause);
    return 0;
}

// ---- signals -------------------------------------------------------------------------------------

int signalOutput(int tries)
{
    JackServer jack;
    // Every cycle waits for every client, so the listener hears each click however busy the
    // machine; a killed client holds the server for ten timeouts, then is dropped.
    if (!jack.start(server, 500)) {
        std::fprintf(stderr, "jackd could not be started\n");
        return 1;
    }
    ZeltoclickerPaEngine *engine = newEngine();
    api->initializeAudio(engine, 0);
    JackProbe probe;
    if (!probe.open(server))
        return 1;
    for (const auto &[signal, name] :
         {std::pair{SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"}, {SIGKILL, "SIGKILL"}, {SIGSTOP, "SIGSTOP"}}) {
        std::vector<double> told;
        int accented = 0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            const int before = beats.load();
            api->startMetronome(engine);
            (void)QTest::qWaitFor([&] { return beats.load() >= before + 2; }, 30000);
            probe.listen_to_others();
            const QList<pid_t> output = output_processes();
            if (output.size() != 1) {
                std::fprintf(stderr, "%lld output processes\n", qlonglong(output.size()));
                return 1;
            }
            QElapsedTimer since;
            since.start();
            ::kill(output.first(), signal);
            while (api->outputStatus(engine) == ZELTOCLICKER_OUTPUT_FINE && since.elapsed() < 30000)
                QTest::qWait(2);
            told.push_back(msOf(since));
            api->stopMetronome(engine);
            // The next play: a fresh output, whose port the listener takes up; then a pause and a
            // play heard from its first frame.
            api->startMetronome(engine);
            (void)QTest::qWaitFor(
                [&] { return probe.listen_to_others() > 0 && probe.heard() > 0 && output_processes().size() == 1; }, 30000);
            (void)QTest::qWaitFor([&] { return beats.load() > before + 4; }, 30000);
            api->stopMetronome(engine);
            const std::int64_t paused = probe.frames() + 4800;
            (void)QTest::qWaitFor([&] { return probe.frames() >= paused; }, 30000);
            const std::size_t heard = probe.heard();
            api->startMetronome(engine);
            (void)QTest::qWaitFor([&] { return probe.heard() >= heard + 1; }, 30000);
            const std::vector<float> levels = probe.onset_levels();
            accented += levels.size() > heard && levels[heard] == 2.0f ? 1 : 0;
            api->stopMetronome(engine);
        }
        std::sort(told.begin(), told.end());
        std::printf(
            "%-8s x%d: loss told after %.1f ms median, %.1f ms at most; next play heard with beat 1 accented %d of %d\n",
            name, tries, told[told.size() / 2], told.back(), accented, tries);
        std::fflush(stdout);
    }
    probe.close();
    api->destroyAudio(engine);
    api->release(engine);
    return 0;
}

// ---- losses --------------------------------------------------------------------------------------

int losses(int count)
{
    StageServer jack;
    if (!jack.start()) {
        std::fprintf(stderr, "jackd could not be started\n");
        return 1;
    }
    ZeltoclickerPaEngine *engine = newEngine();
    api->initializeAudio(engine, 0);
    qsizetype fds = 0, threads = 0;
    long rss = 0;
    for (int loss = 1; loss <= count; ++loss) {
        const int before = beats.load();
        api->startMetronome(engine);
        (void)QTest::qWaitFor([&] { return beats.load() >= before + 2; }, 30000);
        const QList<pid_t> output = output_processes();
        if (output.size() != 1)
            return 1;
        ::kill(output.first(), SIGKILL);
        (void)QTest::qWaitFor([&] { return api->outputStatus(engine) != ZELTOCLICKER_OUTPUT_FINE; }, 30000);
        api->stopMetronome(engine);
        (void)QTest::qWaitFor([] { return output_processes().isEmpty(); }, 30000);
        QTest::qWait(150);  // the watch thread ends a moment after its process is reaped
        if (loss == 1) {
            fds = entries("/proc/self/fd");
            threads = entries("/proc/self/task");
            rss = residentKb();
        }
        if (loss == 1 || loss == count || loss % 25 == 0)
            std::printf("after loss %3d: %lld descriptors, %lld threads, %ld kB resident\n", loss,
                        qlonglong(entries("/proc/self/fd")), qlonglong(entries("/proc/self/task")), residentKb());
        std::fflush(stdout);
    }
    std::printf("change from the first loss: descriptors %+lld, threads %+lld, resident %+.1f %%\n",
                qlonglong(entries("/proc/self/fd") - fds), qlonglong(entries("/proc/self/task") - threads),
                100.0 * double(residentKb() - rss) / double(rss));
    QElapsedTimer release;
    release.start();
    api->destroyAudio(engine);
    api->release(engine);
    std::printf("destroy and release after %d losses: %.2f ms\n", count, msOf(release));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_output_faults <folder> kill-server|signals|losses [count]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!JackServer::hide_alsa(dir.path()))  // no ALSA device: PortAudio's default is JACK
        return 1;
    server = "zeltamar_bof_" + QByteArray::number(getuid());
    JackServer::make_default(server);
    if (!load(args[1]))
        return 1;
    const int count = args.size() > 3 ? args[3].toInt() : 0;
    if (args[2] == QLatin1String("holder"))
        return holder();
    if (args[2] == QLatin1String("kill-server"))
        return killServer(args[1], count > 0 ? count : 50);
    if (args[2] == QLatin1String("signals"))
        return signalOutput(count > 0 ? count : 10);
    if (args[2] == QLatin1String("losses"))
        return losses(count > 0 ? count : 100);
    return 2;
}
