// The built module, loaded by path and driven only through its exported table, as the program
// drives it: argument refusals, the stream's life on JACK's dummy back-end, and the audio thread
// doing no allocation and taking no lock.

#include "support/jack_server.h"
#include "zeltoclicker_pa_api.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <utility>

// ---- allocation and lock counting, by the audio thread only ------------------------------------

// AddressSanitizer and ThreadSanitizer bring their own malloc and pthread_mutex_lock; replacing them
// here would take those away, so a sanitized build counts nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELTAMAR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELTAMAR_SANITIZED 1
#endif
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> audioAllocations{0};
std::atomic<long> audioLocks{0};
thread_local bool onAudioThread = false;  // set by the beat callback, which runs there

inline void noteAllocation()
{
    if (onAudioThread && counting.load(std::memory_order_relaxed))
        audioAllocations.fetch_add(1, std::memory_order_relaxed);
}
inline void noteLock()
{
    if (onAudioThread && counting.load(std::memory_order_relaxed))
        audioLocks.fetch_add(1, std::memory_order_relaxed);
}

using MutexFn = int (*)(pthread_mutex_t *);
using RwFn = int (*)(pthread_rwlock_t *);
MutexFn realMutexLock = nullptr;
RwFn realRdLock = nullptr;
RwFn realWrLock = nullptr;

void resolveLocks()
{
    realMutexLock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    realRdLock = reinterpret_cast<RwFn>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
    realWrLock = reinterpret_cast<RwFn>(dlsym(RTLD_NEXT, "pthread_rwlock_wrlock"));
}
}  // namespace

#ifndef ZELTAMAR_SANITIZED
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

void *malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void *realloc(void *old, size_t size)
{
    noteAllocation();
    return __libc_realloc(old, size);
}
void *memalign(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, size_t alignment, size_t size)
{
    noteAllocation();
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
int pthread_mutex_lock(pthread_mutex_t *mutex)
{
    noteLock();
    if (!realMutexLock)
        resolveLocks();
    return realMutexLock(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t *lock)
{
    noteLock();
    if (!realRdLock)
        resolveLocks();
    return realRdLock(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t *lock)
{
    noteLock();
    if (!realWrLock)
        resolveLocks();
    return realWrLock(lock);
}
}
#endif

// ---- helpers ------------------------------------------------------------------------------------

namespace {

struct BeatLog
{
    struct Entry
    {
        int beat;
        int strength;
    };
    static constexpr int capacity = 8192;
    Entry entries[capacity];
    std::atomic<int> count{0};

    static void record(void *self, int beat, int strength)
    {
        onAudioThread = true;
        auto *log = static_cast<BeatLog *>(self);
        const int at = log->count.load(std::memory_order_relaxed);
        if (at >= capacity)
            return;
        log->entries[at] = {beat, strength};
        log->count.store(at + 1, std::memory_order_release);
    }
    int size() const { return count.load(std::memory_order_acquire); }
    bool waitFor(int events, int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([&] { return size() >= events; }, timeoutMs);
    }
};

// Sends what is written to a standard descriptor into a file for the time it lives.
class FdCapture
{
public:
    explicit FdCapture(int fd) : fd_(fd)
    {
        std::fflush(nullptr);
        saved_ = ::dup(fd);
        ::dup2(file_.handle(), fd);
    }
    ~FdCapture() { restore(); }
    QByteArray text()
    {
        restore();
        return peek();
    }
    // What has come so far, the capture going on: the output process writes in its own time.
    QByteArray peek() const
    {
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    struct TempFile
    {
        QTemporaryFile file;
        TempFile() { file.open(); }
        int handle() { return int(file.handle()); }
        QString fileName() const { return file.fileName(); }
    };
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(nullptr);
        std::cout.flush();
        ::dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }
    int fd_;
    TempFile file_;
    int saved_ = -1;
};

std::vector<float> markedSound(float first)
{
    std::vector<float> sound(64, 0.1f);
    sound[0] = first;
    return sound;
}

}  // namespace

// Stops and frees an engine when the test leaves its scope, failing or not: declared after the
// beat log it reports into, it ends first, so no callback writes into a log that is gone.
struct EngineGuard
{
    const ZeltoclickerPaApi *api;
    ZeltoclickerPaEngine *engine;
    EngineGuard(const ZeltoclickerPaApi *table, ZeltoclickerPaEngine *handle) : api(table), engine(handle) {}
    EngineGuard(const EngineGuard &) = delete;
    EngineGuard &operator=(const EngineGuard &) = delete;
    ~EngineGuard()
    {
        if (engine) {
            api->destroyAudio(engine);
            api->release(engine);
        }
    }
    ZeltoclickerPaEngine *take() { return std::exchange(engine, nullptr); }
};

class TestZeltoclickerPa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void table_is_versioned();
    void refused_arguments_change_nothing_data();
    void refused_arguments_change_nothing();
    void without_device_reports_and_stays_silent();
    void debug_lines_go_to_the_sink();
    void stream_on_jack_dummy_backend();
    void user_routing_survives_pause_and_play();
    void audio_thread_neither_allocates_nor_locks();
    void release_of_running_engine_closes_stream();

private:
    bool startJack();
    ZeltoclickerPaEngine *newEngine(BeatLog *log);
    // A probe listening to the stream that `engine` has started; null (after a failure) if none.
    std::unique_ptr<JackProbe> listen();

    void *module_ = nullptr;
    const ZeltoclickerPaApi *api_ = nullptr;
    QTemporaryDir dir_;
    QByteArray serverName_;
    JackServer jack_;
};

void TestZeltoclickerPa::initTestCase()
{
    resolveLocks();
    // PortAudio opens its default device: with an ALSA configuration that names only a card that
    // does not exist, ALSA offers none, so JACK, when its server runs, becomes the default, as on
    // a machine without sound cards.
    QVERIFY(dir_.isValid());
    QVERIFY(JackServer::hide_alsa(dir_.path()));
    serverName_ = JackServer::name_for("zeltamar_test");
    JackServer::make_default(serverName_);

    module_ = dlopen(ZELTOCLICKER_PA_MODULE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module_, dlerror());
    const auto entry = reinterpret_cast<ZeltoclickerPaApiEntry>(dlsym(module_, ZELTOCLICKER_PA_API_SYMBOL));
    QVERIFY(entry);
    api_ = entry();
}

void TestZeltoclickerPa::cleanupTestCase()
{
    jack_.stop();
}

bool TestZeltoclickerPa::startJack()
{
    return jack_.running() || jack_.start(serverName_);
}

std::unique_ptr<JackProbe> TestZeltoclickerPa::listen()
{
    auto probe = std::make_unique<JackProbe>();
    if (!probe->open(serverName_))
        return nullptr;
    // The stream's ports appear as it starts.
    if (!QTest::qWaitFor([&] { return probe->listen_to_others() > 0; }, 30000))
        return nullptr;
    return probe;
}

ZeltoclickerPaEngine *TestZeltoclickerPa::newEngine(BeatLog *log)
{
    ZeltoclickerPaEngine *engine = api_->create();
    for (int strength = 1; strength <= 3; ++strength) {
        const auto sound = markedSound(float(strength));
        api_->assignFloatAudio(engine, strength, sound.data(), sound.size());
    }
    if (log)
        api_->setCallback(engine, &BeatLog::record, log);
    return engine;
}

void TestZeltoclickerPa::table_is_versioned()
{
    QCOMPARE(api_->version, ZELTOCLICKER_PA_API_VERSION);
    QCOMPARE(api_->struct_size, uint32_t(sizeof(ZeltoclickerPaApi)));
    QCOMPARE(api_->wave_size, 2048u);
}

void TestZeltoclickerPa::debug_lines_go_to_the_sink()
{
    qputenv("JACK_DEFAULT_SERVER", "zeltamar_no_such_server");
    ZeltoclickerPaEngine *engine = newEngine(nullptr);
    EngineGuard guard{api_, engine};
    QStringList lines;
    const ZeltoclickerDebugSink collect = [](void *user, const char *line, size_t length) {
        static_cast<QStringList *>(user)->append(QString::fromUtf8(line, qsizetype(length)));
    };
    QCOMPARE(api_->setDebugSink(nullptr, collect, &lines), ZELTOCLICKER_REFUSED);
    QCOMPARE(api_->setDebugSink(engine, collect, &lines), ZELTOCLICKER_OK);
    {
        FdCapture quiet(STDERR_FILENO);
        FdCapture out(STDOUT_FILENO);
        api_->initializeAudio(engine, 1);  // turns the debug lines on; no device here
        api_->setBPM(engine, 90);
        api_->setDivision(engine, 8);
        QCOMPARE(out.text(), QByteArray());  // none on standard output
    }
    qputenv("JACK_DEFAULT_SERVER", serverName_);
    QCOMPARE(lines, (QStringList{"calculating new frames32000", "new division8", "calculating new frames16000"}));

    // Without a sink the lines are back on standard output, as they read there before.
    QCOMPARE(api_->setDebugSink(engine, nullptr, nullptr), ZELTOCLICKER_OK);
    FdCapture out(STDOUT_FILENO);
    api_->setBPM(engine, 120);
    QCOMPARE(out.text(), QByteArray("calculating new frames12000\n"));
    QCOMPARE(lines.size(), 3);
}

enum class Call { Bpm, Division, Clicks, Sound, Callback, NullEngine };

void TestZeltoclickerPa::refused_arguments_change_nothing_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("probeOutput");  // debug lines of a following accepted call

    const QByteArray bpmKept = "new division4\ncalculating new frames24000\n";
    const QByteArray divisionKept = "calculating new frames24000\n";
    QTest::newRow("tempo -1") << int(Call::Bpm) << qint64(-1) << bpmKept;
    QTest::newRow("tempo 65536") << int(Call::Bpm) << qint64(65536) << bpmKept;
    QTest::newRow("tempo 70000") << int(Call::Bpm) << qint64(70000) << bpmKept;
    QTest::newRow("division -1") << int(Call::Division) << qint64(-1) << divisionKept;
    QTest::newRow("division 256") << int(Call::Division) << qint64(256) << divisionKept;
    QTest::newRow("pattern holding 300") << int(Call::Clicks) << qint64(300) << divisionKept;
    QTest::newRow("pattern holding -1") << int(Call::Clicks) << qint64(-1) << divisionKept;
    QTest::newRow("sound for strength 256") << int(Call::Sound) << qint64(256) << divisionKept;
    QTest::newRow("sound for strength -1") << int(Call::Sound) << qint64(-1) << divisionKept;
    QTest::newRow("null callback") << int(Call::Callback) << qint64(0) << divisionKept;
    QTest::newRow("null engine") << int(Call::NullEngine) << qint64(0) << divisionKept;
}

void TestZeltoclickerPa::refused_arguments_change_nothing()
{
    QFETCH(int, call);
    QFETCH(qint64, value);
    QFETCH(QByteArray, probeOutput);

    qputenv("JACK_DEFAULT_SERVER", "zeltamar_no_such_server");
    ZeltoclickerPaEngine *engine = newEngine(nullptr);
    EngineGuard guard{api_, engine};
    {
        FdCapture quiet(STDERR_FILENO);
        FdCapture out(STDOUT_FILENO);
        api_->initializeAudio(engine, 1);  // turns the debug lines on; no device here
    }
    const float samples[2] = {1.0f, 0.5f};
    const int64_t pattern[2] = {1, value};
    FdCapture out(STDOUT_FILENO);
    switch (Call(call)) {
    case Call::Bpm:
        QCOMPARE(api_->setBPM(engine, value), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setDivision(engine, 4), ZELTOCLICKER_OK);
        break;
    case Call::Division:
        QCOMPARE(api_->setDivision(engine, value), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setBPM(engine, 120), ZELTOCLICKER_OK);
        break;
    case Call::Clicks:
        QCOMPARE(api_->setClicks(engine, pattern, 2), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setBPM(engine, 120), ZELTOCLICKER_OK);
        break;
    case Call::Sound:
        QCOMPARE(api_->assignFloatAudio(engine, value, samples, 2), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setBPM(engine, 120), ZELTOCLICKER_OK);
        break;
    case Call::Callback:
        QCOMPARE(api_->setCallback(engine, nullptr, nullptr), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setBPM(engine, 120), ZELTOCLICKER_OK);
        break;
    case Call::NullEngine:
        QCOMPARE(api_->setBPM(nullptr, 120), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setDivision(nullptr, 4), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setClicks(nullptr, pattern, 1), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->assignFloatAudio(nullptr, 1, samples, 2), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->setCallback(nullptr, &BeatLog::record, nullptr), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->initializeAudio(nullptr, 0), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->startMetronome(nullptr), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->stopMetronome(nullptr), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->destroyAudio(nullptr), ZELTOCLICKER_REFUSED);
        QCOMPARE(api_->isRunning(nullptr), ZELTOCLICKER_REFUSED);
        api_->release(nullptr);
        QCOMPARE(api_->setBPM(engine, 120), ZELTOCLICKER_OK);
        break;
    }
    QCOMPARE(out.text(), probeOutput);
    qputenv("JACK_DEFAULT_SERVER", serverName_);
}

void TestZeltoclickerPa::without_device_reports_and_stays_silent()
{
    qputenv("JACK_DEFAULT_SERVER", "zeltamar_no_such_server");
    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    EngineGuard guard{api_, engine};
    FdCapture err(STDERR_FILENO);
    FdCapture out(STDOUT_FILENO);
    const auto openings = [&] { return err.peek().count("PortAudio error opening stream: "); };
    api_->initializeAudio(engine, 0);
    QVERIFY(QTest::qWaitFor([&] { return openings() == 1; }, 30000));
    // Each start opens the output again, as a device may have come since; what the program asks
    // to tell the user is that it could not.
    for (int start = 0; start < 2; ++start) {
        api_->startMetronome(engine);
        QVERIFY(QTest::qWaitFor([&] { return api_->outputStatus(engine) == ZELTOCLICKER_OUTPUT_NONE; }, 30000));
        QCOMPARE(openings(), 2 + start);
        api_->stopMetronome(engine);
    }
    api_->destroyAudio(engine);
    api_->startMetronome(engine);  // after destroy: nothing
    api_->release(guard.take());
    QTest::qWait(300);
    const QByteArray errors = err.text();
    qputenv("JACK_DEFAULT_SERVER", serverName_);

    // One line per opening, with the audio systems' start-up chatter kept off standard error.
    const QList<QByteArray> lines = errors.split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.last().isEmpty());
    for (qsizetype i = 0; i < 3; ++i)
        QVERIFY2(lines[i].startsWith("PortAudio error opening stream: ") && lines[i].size() > 32, errors.constData());
    QCOMPARE(out.text(), QByteArray());
    QCOMPARE(log.size(), 0);
}

void TestZeltoclickerPa::stream_on_jack_dummy_backend()
{
    if (!startJack())
        QSKIP("jackd could not be started here");

    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    EngineGuard guard{api_, engine};
    const int64_t pattern[] = {2, 1, 1, 1};
    QCOMPARE(api_->setClicks(engine, pattern, 4), ZELTOCLICKER_OK);
    QCOMPARE(api_->setBPM(engine, 300), ZELTOCLICKER_OK);
    QCOMPARE(api_->setDivision(engine, 16), ZELTOCLICKER_OK);  // 2400 frames: 50 ms
    {
        FdCapture out(STDOUT_FILENO);
        api_->initializeAudio(engine, 1);
        // Told once the output process has the stream running, however long that takes.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return out.peek().endsWith("PORTAUDIO używa backendu audio: JACK Audio Connection Kit\n"); }, 30000),
            "the stream is not on JACK");
    }
    {
        FdCapture out(STDOUT_FILENO);
        QCOMPARE(api_->isRunning(engine), 0);
        api_->startMetronome(engine);
        QCOMPARE(out.text(), QByteArray("Metronome started with BPM: 300\n"));
        QCOMPARE(api_->isRunning(engine), 1);
    }
    const std::unique_ptr<JackProbe> probe = listen();
    QVERIFY(probe);
    QVERIFY(log.waitFor(4));
    QVERIFY(QTest::qWaitFor([&] { return probe->onsets().size() >= 12; }, 30000));

    QCOMPARE(log.entries[0].beat, 1);
    QCOMPARE(log.entries[0].strength, 2);
    for (int i = 1; i < log.size(); ++i) {
        QCOMPARE(log.entries[i].beat, i % 4 + 1);
        QCOMPARE(log.entries[i].strength, i % 4 == 0 ? 2 : 1);
    }
    // The clicks lie on their grid in the frames JACK carried, however busy the machine.
    for (const std::int64_t gap : onset_gaps(probe->onsets()))
        QCOMPARE(gap, std::int64_t(2400));

    // Retuned while running: 150 BPM at 16 is 4800 frames, 100 ms, between clicks; the click under
    // way when the new tempo is taken up gets the new period at once.
    QCOMPARE(api_->setBPM(engine, 150), ZELTOCLICKER_OK);
    const std::size_t atRetune = probe->onsets().size();
    QVERIFY(QTest::qWaitFor([&] { return probe->onsets().size() >= atRetune + 10; }, 30000));
    const auto retuned = onset_gaps(probe->onsets(), atRetune + 1);
    QVERIFY(retuned.size() >= 8);
    for (const std::int64_t gap : retuned)
        QCOMPARE(gap, std::int64_t(4800));

    // A second start neither restarts nor resets the beat.
    {
        FdCapture out(STDOUT_FILENO);
        const int before = log.size();
        api_->startMetronome(engine);
        QCOMPARE(out.text(), QByteArray("Metronome already started\n"));
        QVERIFY(log.waitFor(before + 2));
        QCOMPARE(log.entries[before].beat, log.entries[before - 1].beat % 4 + 1);
    }
    {
        FdCapture out(STDOUT_FILENO);
        api_->stopMetronome(engine);
        QCOMPARE(out.text(), QByteArray("Metronome stopped\n"));
        QCOMPARE(api_->isRunning(engine), 0);
    }
    const int afterStop = log.size();
    QTest::qWait(300);
    QCOMPARE(log.size(), afterStop);

    // Started again: beat 1 first, pattern and tempo kept.
    api_->startMetronome(engine);
    QVERIFY(log.waitFor(afterStop + 3));
    QCOMPARE(log.entries[afterStop].beat, 1);
    QCOMPARE(log.entries[afterStop].strength, 2);
    QCOMPARE(log.entries[afterStop + 1].beat, 2);

    {
        FdCapture out(STDOUT_FILENO);
        api_->destroyAudio(engine);
        QCOMPARE(out.text(), QByteArray("PORTAUDIO backend destroyed\n"));
    }
    const int afterDestroy = log.size();
    QTest::qWait(300);
    QCOMPARE(log.size(), afterDestroy);
    api_->stopMetronome(engine);  // after destroy: nothing, and no use of the closed stream
    api_->startMetronome(engine);
    api_->release(guard.take());
    QCOMPARE(log.size(), afterDestroy);
}

void TestZeltoclickerPa::user_routing_survives_pause_and_play()
{
    if (!startJack())
        QSKIP("jackd could not be started here");
    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    EngineGuard guard{api_, engine};
    api_->setBPM(engine, 300);
    api_->setDivision(engine, 16);  // 2400 frames between clicks
    JackProbe probe;
    QVERIFY(probe.open(serverName_));
    jack_client_t *client = probe.client();
    const auto enginePorts = [&] {
        QList<QByteArray> found;
        const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char **p = ports; p && *p; ++p)
            if (!QByteArray(*p).startsWith("system:") && !QByteArray(*p).startsWith("zeltamar_probe:"))
                found << QByteArray(*p);
        jack_free(ports);
        return found;
    };
    // The streams of earlier tests are gone (a closed client's ports may linger a moment).
    QVERIFY(QTest::qWaitFor([&] { return enginePorts().isEmpty(); }, 30000));
    api_->initializeAudio(engine, 0);

    // The engine's output port, routed by the user to the probe alone, as through a patchbay.
    QVERIFY(QTest::qWaitFor([&] { return enginePorts().size() == 1; }, 30000));
    const QByteArray port = enginePorts().constFirst();
    const auto connections = [&] {
        QList<QByteArray> names;
        const char **linked = jack_port_get_all_connections(client, jack_port_by_name(client, port.constData()));
        for (const char **p = linked; p && *p; ++p)
            names << QByteArray(*p);
        jack_free(linked);
        return names;
    };
    // A client sees the graph's connections a cycle or so after they change: the user's routing is
    // repeated, as a patchbay would, until it is what the graph holds.
    const QList<QByteArray> routed{probe.input_name()};
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<QByteArray> now = connections();
            for (const QByteArray &other : now)
                if (other != probe.input_name())
                    jack_disconnect(client, port.constData(), other.constData());
            if (!now.contains(probe.input_name()))
                jack_connect(client, port.constData(), probe.input_name().constData());
            return now == routed;
        },
        30000));
    QTest::qWait(100);
    QCOMPARE(connections(), routed);

    for (int play = 0; play < 3; ++play) {  // play, pause, play, pause, play
        const std::size_t before = probe.onsets().size();
        const int beatsBefore = log.size();
        api_->startMetronome(engine);
        QVERIFY2(QTest::qWaitFor([&] { return probe.onsets().size() >= before + 9; }, 10000),
                 qPrintable(QStringLiteral("play %1: %2 clicks heard").arg(play).arg(probe.onsets().size() - before)));
        api_->stopMetronome(engine);
        // Counted in the frames the probe was handed, however late a busy machine runs the cycles:
        // a tenth of a second for what was rendered before the stop to come through, then a fifth
        // in which nothing more may sound.
        const auto carry = [&](std::int64_t frames) {
            const std::int64_t until = probe.frames() + frames;
            return QTest::qWaitFor([&] { return probe.frames() >= until; }, 30000);
        };
        QVERIFY(carry(4800));
        const std::vector<float> levels = probe.onset_levels();
        const std::size_t heard = levels.size() - before;
        QVERIFY(carry(9600));
        QCOMPARE(probe.onsets().size(), before + heard);  // paused: nothing more

        // Beat 1's accent first, then the bar in its order, every click on the grid.
        for (std::size_t i = 0; i < heard; ++i)
            QCOMPARE(levels[before + i], i % 4 == 0 ? 2.0f : 1.0f);
        for (const std::int64_t gap : onset_gaps(probe.onsets(), before))
            QCOMPARE(gap, std::int64_t(2400));
        QCOMPARE(log.entries[beatsBefore].beat, 1);
        QCOMPARE(connections(), routed);
    }
}

void TestZeltoclickerPa::audio_thread_neither_allocates_nor_locks()
{
#ifdef ZELTAMAR_SANITIZED
    QSKIP("not counted under a sanitizer: the counters replace malloc and pthread_mutex_lock, which "
          "AddressSanitizer and ThreadSanitizer must keep for themselves");
#else
    if (!startJack())
        QSKIP("jackd could not be started here");
    BeatLog log;
    ZeltoclickerPaEngine *engine = newEngine(&log);
    EngineGuard guard{api_, engine};
    api_->setBPM(engine, 300);
    api_->setDivision(engine, 16);
    api_->initializeAudio(engine, 0);
    api_->startMetronome(engine);
    QVERIFY(log.waitFor(4));

    // Steady state: from the first beat on, the audio thread is known by the callback's mark.
    audioAllocations = 0;
    audioLocks = 0;
    counting = true;
    const int beforeCounting = log.size();
    QVERIFY(log.waitFor(beforeCounting + 20));
    api_->setBPM(engine, 150);  // a retune while counting
    QVERIFY(log.waitFor(beforeCounting + 25));
    counting = false;
    QCOMPARE(audioAllocations.load(), 0L);
    QCOMPARE(audioLocks.load(), 0L);
#endif
}

void TestZeltoclickerPa::release_of_running_engine_closes_stream()
{
    if (!startJack())
        QSKIP("jackd could not be started here");
    for (int round = 0; round < 2; ++round) {  // the second round needs the first one's stream gone
        BeatLog log;
        ZeltoclickerPaEngine *engine = newEngine(&log);
        EngineGuard guard{api_, engine};
        api_->setBPM(engine, 300);
        api_->setDivision(engine, 16);
        api_->initializeAudio(engine, 0);
        api_->startMetronome(engine);
        QVERIFY(log.waitFor(2));
        api_->release(guard.take());  // never destroyed: the release stops and closes the stream
        const int afterRelease = log.size();
        QTest::qWait(200);
        QCOMPARE(log.size(), afterRelease);
    }
}

QTEST_GUILESS_MAIN(TestZeltoclickerPa)
#include "tst_zeltoclicker_pa.moc"
