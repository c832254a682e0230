#pragma once
// JACK for the engine tests and benchmarks: a dummy back-end server of the test's own, made the
// process's default output, a client with one input that hears the other clients, and a probe on it
// that notes where each sound begins, in JACK frames. Tests that use it take one
// of the CTest resource locks "jack_1" and "jack_2": at most two run at once, each on a server of its own.

#include "support/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

class JackServer
{
public:
    // One name per test and checkout, the same at every run: a server of a test that was killed
    // leaves its entry in JACK's registry of servers (eight at most), and only a server of the same
    // name takes it back.
    static QByteArray name_for(const char *test)
    {
        return QByteArray(test) + '_' + QByteArray::number(qHash(QCoreApplication::applicationDirPath()), 16);
    }

    // jackd's dummy back-end at 48 kHz in periods of 128 frames; ready once a client can connect.
    // False when it cannot run here. A cycle waits for a late client ten times `timeout_ms`, then
    // goes on without it, and that client misses what the others sent meanwhile. Its frames keep
    // pace with the wall clock only when `realtime`: otherwise every cycle waits for the slowest
    // client, and on a busy machine 0.4 s of frames was seen to take 0.55 s.
    bool start(const QByteArray &name, int timeout_ms = 5000, bool realtime = false)
    {
        if (name != name_)
            killed_ = false;  // the other name's place is taken back only by a server of that name
        name_ = name;
        // In sync mode every cycle waits for all clients, however late a busy machine makes them, so
        // each client sees every cycle and the frames it counts are the frames the others played.
        server_.discard_output();
        if (!server_.start(QStringLiteral("jackd"),
                           {realtime ? QStringLiteral("--realtime") : QStringLiteral("--no-realtime"),
                            QStringLiteral("--sync"), QStringLiteral("--timeout"), QString::number(timeout_ms),
                            QStringLiteral("-n"), QString::fromLatin1(name), QStringLiteral("-d"), QStringLiteral("dummy"),
                            QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("128")}))
            return false;
        for (int attempt = 0; attempt < 50; ++attempt) {
            QProcess probe;
            probe.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), QString::fromLatin1(name)});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
            if (!server_.running())
                return false;
            QThread::msleep(100);
        }
        return false;
    }
    // PortAudio's default output (and RtMidi's interface) becomes JACK: an ALSA configuration written
    // into `folder` that names only a card that does not exist offers no device and no sequencer.
    static bool hide_alsa(const QString &folder)
    {
        QFile alsa(QDir(folder).filePath(QStringLiteral("alsa.conf")));
        if (!alsa.open(QIODevice::WriteOnly) || alsa.write("pcm.!default { type hw card 99 }\n") < 0)
            return false;
        alsa.close();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(alsa.fileName()));
        return true;
    }
    // The server every client of this process opens, and never one a client would start on its own.
    static void make_default(const QByteArray &name)
    {
        qputenv("JACK_DEFAULT_SERVER", name);
        qputenv("JACK_NO_START_SERVER", "1");
    }

    bool running() const { return server_.running(); }
    const QByteArray &name() const { return name_; }
    void stop()
    {
        server_.stop();
        killed_ = false;
    }
    // As when the server crashes: its clients are not told.
    void kill()
    {
        killed_ = killed_ || server_.running();
        server_.kill();
    }

    // A killed server keeps its place in JACK's registry, which holds eight, until one of its name
    // starts again: one that was left killed comes up once more and goes cleanly, so the suite's
    // servers never fill the registry.
    ~JackServer()
    {
        if (killed_ && !server_.running() && start(name_))
            stop();
    }

private:
    QByteArray name_;
    TestServer server_;
    bool killed_ = false;
};

// A client of our own with one audio input, "in", whose callback runs from activation on; the
// probes of the tests and the benchmarks listen through it.
class JackInput
{
public:
    JackInput() = default;
    JackInput(const JackInput &) = delete;
    JackInput &operator=(const JackInput &) = delete;
    ~JackInput() { close(); }

    // False when the server cannot be reached or the client not made ready.
    bool open(const char *name, const QByteArray &server, JackProcessCallback process, void *arg)
    {
        jack_status_t status{};
        client_ = jack_client_open(name, jack_options_t(JackNoStartServer | JackServerName), &status, server.constData());
        if (!client_)
            return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!port_ || jack_set_process_callback(client_, process, arg) != 0 || jack_activate(client_) != 0) {
            close();
            return false;
        }
        return true;
    }

    // Connects every audio output of another client (the system's capture ports aside); how many.
    int listen_to_others()
    {
        if (!client_)
            return 0;
        int connected = 0;
        const QByteArray own = QByteArray(jack_get_client_name(client_)) + ':';
        const char **ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char **port = ports; port && *port; ++port) {
            const QByteArray name(*port);
            if (name.startsWith("system:") || name.startsWith(own))
                continue;
            const int result = jack_connect(client_, *port, jack_port_name(port_));
            if (result == 0 || result == EEXIST)
                ++connected;
        }
        jack_free(ports);
        return connected;
    }

    jack_client_t *client() const { return client_; }
    // For the process callback only.
    jack_port_t *port() const { return port_; }

    void close()
    {
        if (client_) {
            jack_deactivate(client_);  // the process callback is done once this returns
            jack_client_close(client_);
            client_ = nullptr;
            port_ = nullptr;
        }
    }

private:
    jack_client_t *client_ = nullptr;
    jack_port_t *port_ = nullptr;
};

// Counts the frames of every cycle itself, so it stays in step with the clients it listens to even
// when a busy machine makes a cycle late.
class JackProbe
{
public:
    static constexpr int capacity = 4096;

    JackProbe() = default;
    JackProbe(const JackProbe &) = delete;
    JackProbe &operator=(const JackProbe &) = delete;
    ~JackProbe() { close(); }

    bool open(const QByteArray &server) { return input_.open("zeltamar_probe", server, &JackProbe::process, this); }

    // Connects every audio output of another client (the system's capture ports aside); how many.
    int listen_to_others() { return input_.listen_to_others(); }

    // First frame of each sound heard so far: a sample away from zero after at least `gap` silent ones.
    std::vector<std::int64_t> onsets() const
    {
        const int n = count_.load(std::memory_order_acquire);
        return {onsets_.begin(), onsets_.begin() + n};
    }
    // The first sample of each of those sounds, in the same order.
    std::vector<float> onset_levels() const
    {
        const int n = count_.load(std::memory_order_acquire);
        return {levels_.begin(), levels_.begin() + n};
    }
    // How many sounds were heard so far.
    std::size_t heard() const { return std::size_t(count_.load(std::memory_order_acquire)); }
    // Frames carried so far: every onset up to it is in onsets() once this has been read.
    std::int64_t frames() const { return frame_.load(std::memory_order_acquire); }
    jack_client_t *client() const { return input_.client(); }
    QByteArray input_name() const { return input_.port() ? QByteArray(jack_port_name(input_.port())) : QByteArray(); }

    void close() { input_.close(); }

private:
    static constexpr std::int64_t gap = 256;

    static int process(jack_nframes_t frames, void *self) noexcept
    {
        auto *probe = static_cast<JackProbe *>(self);
        const auto *in = static_cast<const float *>(jack_port_get_buffer(probe->input_.port(), frames));
        const std::int64_t first = probe->frame_.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (std::fabs(in[i]) > 1e-6f) {
                if (probe->silent_for_ >= gap) {
                    const int n = probe->count_.load(std::memory_order_relaxed);
                    if (n < capacity) {
                        probe->onsets_[std::size_t(n)] = first + i;
                        probe->levels_[std::size_t(n)] = in[i];
                        probe->count_.store(n + 1, std::memory_order_release);
                    }
                }
                probe->silent_for_ = 0;
            } else {
                ++probe->silent_for_;
            }
        }
        probe->frame_.store(first + frames, std::memory_order_release);
        return 0;
    }

    JackInput input_;
    std::array<std::int64_t, capacity> onsets_{};
    std::array<float, capacity> levels_{};
    std::atomic<int> count_{0};
    std::atomic<std::int64_t> frame_{0};  // written by the process thread only
    std::int64_t silent_for_ = 0;         // process thread only; a sound already under way is no onset
};

// Gaps between successive onsets from `first` on.
inline std::vector<std::int64_t> onset_gaps(const std::vector<std::int64_t> &onsets, std::size_t first = 0)
{
    std::vector<std::int64_t> gaps;
    for (std::size_t i = first + 1; i < onsets.size(); ++i)
        gaps.push_back(onsets[i] - onsets[i - 1]);
    return gaps;
}
