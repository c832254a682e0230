#pragma once
// A JACK server on the dummy back-end for one test (or one benchmark run): started under its own
// name, dying with the process that started it even when that process is killed, and stopped by its
// process id. Clients reach it through JACK_DEFAULT_SERVER, which start() sets.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class JackServer
{
public:
    JackServer() = default;
    JackServer(const JackServer &) = delete;
    JackServer &operator=(const JackServer &) = delete;
    ~JackServer() { stop(); }

    // Starts jackd with the given period, and waits until a client can connect.
    bool start(const QByteArray &name, int period_frames = 128, int rate = 48000)
    {
        name_ = name;
        qputenv("JACK_DEFAULT_SERVER", name);
        qputenv("JACK_NO_START_SERVER", "1");
        const std::vector<std::string> args{"jackd", "--no-realtime", "-n", name.toStdString(), "-d", "dummy",
                                            "-r", std::to_string(rate), "-p", std::to_string(period_frames)};
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            // The server must not outlive a test that crashed or was killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            const int null_fd = ::open("/dev/null", O_WRONLY);
            if (null_fd >= 0) {
                ::dup2(null_fd, STDOUT_FILENO);
                ::dup2(null_fd, STDERR_FILENO);
            }
            std::vector<char *> argv;
            for (const std::string &arg : args)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            ::execvp("jackd", argv.data());
            ::_exit(127);
        }
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (!running())
                return false;
            QProcess probe;
            probe.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), QString::fromLatin1(name)});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            QThread::msleep(100);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid() const { return pid_; }
    const QByteArray &name() const { return name_; }

private:
    pid_t pid_ = -1;
    QByteArray name_;
};
