#pragma once
// PulseAudio for the sound tests: a server of the test's own, in its own folders, whose only sink is a
// null sink "S"; its monitor is recorded to hear what was played. Qt Multimedia connects once per
// process, so the server is started before anything plays and made the process's server.

#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class PulseNullSink
{
public:
    // Whether the server and the recorder are installed; the tests that need them skip otherwise.
    static bool installed()
    {
        return !QStandardPaths::findExecutable("pulseaudio").isEmpty() && !QStandardPaths::findExecutable("parec").isEmpty();
    }

    // The server, its files under `folder`, the sink 16-bit at `rate` with `channels`; ready once
    // pactl reaches it. Its output tells why when it is not.
    bool start(const QString &folder, int rate, int channels)
    {
        const QString runtime = QDir(folder).filePath("pulse-runtime");
        if (!QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("XDG_RUNTIME_DIR", runtime);
        environment_.insert("HOME", QDir(folder).filePath("pulse-home"));
        environment_.insert("XDG_CONFIG_HOME", QDir(folder).filePath("pulse-home/.config"));
        const QString sink =
            QStringLiteral("--load=module-null-sink sink_name=S format=s16le rate=%1 channels=%2").arg(rate).arg(channels);
        if (!server_.start("pulseaudio",
                           {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", sink,
                            "--load=module-native-protocol-unix"},
                           environment_))
            return false;
        const QByteArray address = "unix:" + QFile::encodeName(runtime) + "/pulse/native";
        environment_.insert("PULSE_SERVER", QString::fromLocal8Bit(address));
        qputenv("PULSE_SERVER", address);
        return QTest::qWaitFor([this] { return pactl({"info"}); }, 30000);
    }
    QByteArray server_output() { return server_.output(); }
    const QProcessEnvironment &environment() const { return environment_; }

    // pactl against this server; true when it succeeded.
    bool pactl(const QStringList &arguments) const
    {
        QProcess run;
        run.setProcessEnvironment(environment_);
        run.start("pactl", arguments);
        return run.waitForFinished(30000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }
    // The streams playing into the sink now; -1 when pactl does not answer.
    int sink_inputs() const
    {
        QProcess list;
        list.setProcessEnvironment(environment_);
        list.start("pactl", {"list", "short", "sink-inputs"});
        if (!list.waitForFinished(30000))
            return -1;
        return int(list.readAllStandardOutput().count('\n'));
    }

    // Records the sink's monitor as 16-bit mono at 48 kHz; true once the first bytes came. A short
    // latency keeps the null sink taking its input in small steps, as a sound card would.
    bool start_recording()
    {
        if (!recorder_.start("parec",
                             {"-d", "S.monitor", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=10"},
                             environment_, QProcess::ForwardedErrorChannel))
            return false;
        recording_.clear();
        QByteArray first;
        return QTest::qWaitFor([&] { return !(first += recorder_.output()).isEmpty(); }, 30000);
    }
    // What was recorded after those first bytes, so far: a test waits on it, in frames.
    const QByteArray &recorded()
    {
        recording_ += recorder_.output();
        return recording_;
    }
    // Waits until `frames` more frames are recorded, in which whatever was played before has come
    // through; false when the recorder stalls.
    bool record_frames(qsizetype frames)
    {
        const qsizetype until = recorded().size() + 2 * frames;
        return QTest::qWaitFor([&] { return recorded().size() >= until; }, 30000);
    }
    QByteArray stop_recording()
    {
        QTest::qWait(50);
        QByteArray recording = recorded();
        recorder_.stop();
        return recording + recorder_.output();
    }
    void stop_recorder() { recorder_.stop(); }

    // Ends the server at once, as a crash would; start() brings it back on the same folders.
    void kill()
    {
        recorder_.stop();
        server_.kill();
    }

    void stop()
    {
        recorder_.stop();
        server_.stop();
    }

private:
    QProcessEnvironment environment_;
    TestServer server_;
    TestServer recorder_;
    QByteArray recording_;
};
