// The click's output process under the faults of a stage: its JACK server killed while it opens,
// plays or closes; the process itself aborted, crashed, killed or stopped. Through the engine
// library's table, on a JACK server of the test's own: the test's process lives on, the loss is
// told, and once the server runs the next start is heard with beat 1's accent first. Loss after
// loss leaves nothing behind, and no JACK client of the engine outlives its release.

#include "support/jack_server.h"
#include "support/output_processes.h"
#include "zeltoclicker_pa_api.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

struct BeatLog
{
    static constexpr int capacity = 4096;
    std::atomic<int> count{0};
    int beats[capacity] = {};

    static void record(void *self, int beat, int)
    {
        auto *log = static_cast<BeatLog *>(self);
        const int at = log->count.load(std::memory_order_relaxed);
        if (at >= capacity)
            return;
        log->beats[at] = beat;
        log->count.store(at + 1, std::memory_order_release);
    }
    int size() const { return count.load(std::memory_order_acquire); }
};

qsizetype entries(const char *folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

std::vector<float> markedSound(float first)
{
    std::vector<float> sound(64, 0.1f);
    sound[0] = first;
    return sound;
}

}  // namespace

enum class Fault { serverWhileOpening, serverWhilePlaying, serverWhileClosing, signalled };
Q_DECLARE_METATYPE(Fault)

class TestOutputProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void faults_lose_the_output_not_the_program_data();
    void faults_lose_the_output_not_the_program();
    void losses_leave_nothing_behind();
    void no_client_outlives_its_engine_data();
    void no_client_outlives_its_engine();

private:
    ZeltoclickerPaEngine *newEngine(BeatLog *log);
    // The engine's click heard from its next start: beat 1's accent first, then beat 2.
    void heardFromBeatOne(ZeltoclickerPaEngine *engine, BeatLog &log);
    QList<QByteArray> enginePorts(JackProbe &probe);
    // Every cycle waits for every client, so a listener hears each click however busy the machine;
    // a client killed mid-cycle holds the server for ten of these timeouts (5 s), then is dropped.
    bool startJack() { return jack_.start(serverName_, 500); }

    const ZeltoclickerPaApi *api_ = nullptr;
    QTemporaryDir dir_;
    QByteArray serverName_;
    JackServer jack_;
};

void TestOutputProcess::initTestCase()
{
    // ALSA offers no device, so the output process opens the JACK server started here.
    QVERIFY(dir_.isValid());
    QVERIFY(JackServer::hide_alsa(dir_.path()));
    // The engine test's server name: JACK keeps at most eight, and a killed one holds its slot.
    serverName_ = JackServer::name_for("zeltamar_test");
    JackServer::make_default(serverName_);
    void *module = dlopen(ZELTOCLICKER_PA_MODULE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    const auto entry = reinterpret_cast<ZeltoclickerPaApiEntry>(dlsym(module, ZELTOCLICKER_PA_API_SYMBOL));
    QVERIFY(entry);
    api_ = entry();
}

void TestOutputProcess::cleanup()
{
    // Whatever a row left: its processes end once let go, and its server goes, cleanly, so that it
    // gives its place in JACK's registry back.
    QVERIFY(QTest::qWaitFor([] { return output_processes().isEmpty(); }, 30000));
    jack_.stop();
}

ZeltoclickerPaEngine *TestOutputProcess::newEngine(BeatLog *log)
{
    ZeltoclickerPaEngine *engine = api_->create();
    for (int strength = 1; strength <= 3; ++strength) {
        const auto sound = markedSound(float(strength));
        api_->assignFloatAudio(engine, strength, sound.data(), sound.size());
    }
    const int64_t pattern[] = {2, 1, 1, 1};
    api_->setClicks(engine, pattern, 4);
    api_->setBPM(engine, 300);
    api_->setDivision(engine, 16);
    api_->setCallback(engine, &BeatLog::record, log);
    return engine;
}

QList<QByteArray> TestOutputProcess::enginePorts(JackProbe &probe)
{
    QList<QByteArray> found;
    const char **ports = jack_get_ports(probe.client(), nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (const char **p = ports; p && *p; ++p)
        if (!QByteArray(*p).startsWith("system:") && !QByteArray(*p).startsWith("zeltamar_probe:"))
            found << QByteArray(*p);
    jack_free(ports);
    return found;
}

void TestOutputProcess::heardFromBeatOne(ZeltoclickerPaEngine *engine, BeatLog &log)
{
    // The start opens a fresh output, whose port a listener finds only once it plays: then a
    // pause, and the next start is heard from its first frame.
    JackProbe probe;
    QVERIFY(probe.open(serverName_));
    const int beatsBefore = log.size();
    api_->startMetronome(engine);
    QCOMPARE(api_->isRunning(engine), 1);
    QVERIFY(QTest::qWaitFor([&] { return log.size() > beatsBefore; }, 60000));
    QCOMPARE(log.beats[beatsBefore], 1);
    QVERIFY(QTest::qWaitFor([&] { return probe.listen_to_others() > 0 && probe.heard() >= 1; }, 60000));
    api_->stopMetronome(engine);
    // What was rendered before the stop comes through within a tenth of a second of frames.
    const std::int64_t paused = probe.frames() + 4800;
    QVERIFY(QTest::qWaitFor([&] { return probe.frames() >= paused; }, 60000));
    const std::size_t heard = probe.heard();
    api_->startMetronome(engine);
    QVERIFY(QTest::qWaitFor([&] { return probe.heard() >= heard + 2; }, 60000));
    const std::vector<float> levels = probe.onset_levels();
    QCOMPARE(levels[heard], 2.0f);  // beat 1, with its accent
    QCOMPARE(levels[heard + 1], 1.0f);
    QCOMPARE(api_->outputStatus(engine), ZELTOCLICKER_OUTPUT_FINE);
    api_->stopMetronome(engine);
    probe.close();
}

void TestOutputProcess::faults_lose_the_output_not_the_program_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("signal");
    QTest::newRow("server killed while the output opens") << Fault::serverWhileOpening << 0;
    QTest::newRow("server killed while playing") << Fault::serverWhilePlaying << 0;
    QTest::newRow("server killed while the output closes") << Fault::serverWhileClosing << 0;
    QTest::newRow("output process aborted") << Fault::signalled << SIGABRT;
    QTest::newRow("output process crashed") << Fault::signalled << SIGSEGV;
    QTest::newRow("output process killed") << Fault::signalled << SIGKILL;
    QTest::newRow("output process stopped") << Fault::signalled << SIGSTOP;
}

void TestOutputProcess::faults_lose_the_output_not_the_program()
{
    QFETCH(Fault, fault);
    QFETCH(int, signal);
    if (!startJack())
        QSKIP("jackd could not be started here");
    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    const auto release = qScopeGuard([&] {
        if (engine) {
            api_->destroyAudio(engine);
            api_->release(engine);
        }
    });

    api_->initializeAudio(engine, 0);
    if (fault == Fault::serverWhileOpening) {
        jack_.kill();
        api_->startMetronome(engine);
        // Lost, or never opened: either way told, and the click stopped.
        QVERIFY(QTest::qWaitFor([&] { return api_->outputStatus(engine) != ZELTOCLICKER_OUTPUT_FINE; }, 60000));
    } else {
        api_->startMetronome(engine);
        QVERIFY(QTest::qWaitFor([&] { return log.size() >= 2; }, 60000));  // playing
        const QList<pid_t> output = output_processes();
        if (fault == Fault::signalled)
            QCOMPARE(output.size(), 1);
        if (fault == Fault::serverWhileClosing) {
            jack_.kill();
            api_->destroyAudio(engine);
            api_->release(std::exchange(engine, nullptr));
            // The process goes, whatever its close ran into.
            QVERIFY(QTest::qWaitFor([] { return output_processes().isEmpty(); }, 60000));
            engine = newEngine(&log);
            api_->initializeAudio(engine, 0);
        } else {
            if (fault == Fault::serverWhilePlaying)
                jack_.kill();
            else
                ::kill(output.constFirst(), signal);
            QVERIFY(QTest::qWaitFor([&] { return api_->outputStatus(engine) != ZELTOCLICKER_OUTPUT_FINE; }, 60000));
            QCOMPARE(api_->outputStatus(engine), ZELTOCLICKER_OUTPUT_LOST);
            // The lost process is gone, not left stopped or hanging.
            QVERIFY(QTest::qWaitFor([&] { return output_processes().isEmpty(); }, 60000));
        }
    }
    const int beatsAfterLoss = log.size();
    api_->stopMetronome(engine);
    QCOMPARE(api_->isRunning(engine), 0);
    QCOMPARE(log.size(), beatsAfterLoss);

    if (!jack_.running())
        QVERIFY(startJack());
    heardFromBeatOne(engine, log);
}

void TestOutputProcess::losses_leave_nothing_behind()
{
    if (!startJack())
        QSKIP("jackd could not be started here");
    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    const auto release = qScopeGuard([&] {
        api_->destroyAudio(engine);
        api_->release(engine);
    });
    api_->initializeAudio(engine, 0);
    qsizetype descriptors = 0;
    qsizetype threads = 0;
    for (int loss = 0; loss <= 20; ++loss) {
        const int before = log.size();
        api_->startMetronome(engine);
        QVERIFY(QTest::qWaitFor([&] { return log.size() >= before + 2; }, 60000));
        const QList<pid_t> output = output_processes();
        QCOMPARE(output.size(), 1);
        ::kill(output.constFirst(), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return api_->outputStatus(engine) == ZELTOCLICKER_OUTPUT_LOST; }, 60000));
        api_->stopMetronome(engine);
        QVERIFY(QTest::qWaitFor([] { return output_processes().isEmpty(); }, 60000));
        if (loss == 0) {
            // Counted once the first loss's watch has ended with its process.
            QTest::qWait(200);
            descriptors = entries("/proc/self/fd");
            threads = entries("/proc/self/task");
        }
    }
    // The last watch thread ends a moment after its process is reaped.
    QVERIFY(QTest::qWaitFor([&] { return entries("/proc/self/task") <= threads; }, 30000));
    QCOMPARE(entries("/proc/self/task"), threads);
    QCOMPARE(entries("/proc/self/fd"), descriptors);
}

void TestOutputProcess::no_client_outlives_its_engine_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("released while playing") << true;
    QTest::newRow("released while its output opens") << false;
}

void TestOutputProcess::no_client_outlives_its_engine()
{
    QFETCH(bool, playing);
    if (!startJack())
        QSKIP("jackd could not be started here");
    JackProbe probe;
    QVERIFY(probe.open(serverName_));
    for (int round = 0; round < 3; ++round) {
        BeatLog log;
        ZeltoclickerPaEngine *engine = newEngine(&log);
        api_->initializeAudio(engine, 0);
        if (playing) {
            api_->startMetronome(engine);
            QVERIFY(QTest::qWaitFor([&] { return log.size() >= 2; }, 60000));
            QCOMPARE(enginePorts(probe).size(), 1);
        }
        api_->release(engine);  // not destroyed first: the release lets the output go too
        const int afterRelease = log.size();
        QVERIFY(QTest::qWaitFor([] { return output_processes().isEmpty(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return enginePorts(probe).isEmpty(); }, 30000));
        QCOMPARE(log.size(), afterRelease);
    }
    probe.close();
}

QTEST_GUILESS_MAIN(TestOutputProcess)
#include "tst_output_process.moc"
