#pragma once
// A server a test starts (jackd, pulseaudio): it ends with the test process even when that one dies,
// and otherwise is stopped by its own process id, never by name.

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class TestServer
{
public:
    TestServer() = default;
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;
    ~TestServer() { stop(); }

    // `channels`: a recorder keeps its standard output to itself, a server merges both.
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
               QProcess::ProcessChannelMode channels = QProcess::MergedChannels)
    {
        const pid_t test = ::getpid();
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(channels);
        process_.setChildProcessModifier([test] {
            // SIGKILL, not SIGTERM: jackd answers SIGTERM by closing its clients, and waits for ever
            // on the ones that died with the test.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)  // the test died before the request took hold
                ::_exit(1);
        });
        process_.start(program, arguments);
        return process_.waitForStarted(5000);
    }

    // Its output goes nowhere: for a server nobody reads, whose chatter (jackd's, one line per
    // xrun) would otherwise fill the pipe while the test waits on the server, and stop both.
    void discard_output() { process_.setStandardOutputFile(QProcess::nullDevice()); }  // errors merge into it

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    // What it wrote to standard output since the last call.
    QByteArray output() { return process_.readAllStandardOutput(); }

    // Ends it at once, as a crash would, and waits until it is gone.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        const auto pid = pid_t(process_.processId());
        ::kill(pid, SIGTERM);
        if (!process_.waitForFinished(5000)) {
            ::kill(pid, SIGKILL);
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
};
