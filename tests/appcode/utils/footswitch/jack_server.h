#pragma once
// A JACK server on its dummy back-end for one test process: started by the test, stopped by its
// process id, and killed with the test if the test dies first.

#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class JackServer
{
public:
    explicit JackServer(const QByteArray &name) : name_(name) {}
    ~JackServer() { stop(); }

    const QByteArray &name() const { return name_; }

    // True once a client can connect to it.
    bool start()
    {
        if (process_.state() == QProcess::Running)
            return true;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start("jackd", {"-n", QString::fromLatin1(name_), "-d", "dummy", "-r", "48000", "-p", "128"});
        if (!process_.waitForStarted(5000))
            return false;
        for (int attempt = 0; attempt < 50; ++attempt) {
            QProcess probe;
            probe.start("jack_lsp", {"-s", QString::fromLatin1(name_)});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
            if (process_.state() != QProcess::Running)
                return false;
            QThread::msleep(100);
        }
        return false;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(5000))
            ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }

private:
    QByteArray name_;
    QProcess process_;
};
