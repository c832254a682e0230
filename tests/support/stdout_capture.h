#pragma once
// Catches what the code under test writes to the process's standard output (file descriptor 1),
// so lines written with fwrite/printf can be checked in-process. The log's queued lines are
// written out before the capture begins and before it ends.

#include "appcode/log/log.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        app_log::flush();
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        if (file_)
            ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Restores standard output and returns everything written since construction.
    QString finish()
    {
        if (!file_)
            return text_;
        app_log::flush();
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            bytes.append(buffer, qsizetype(got));
        std::fclose(file_);
        file_ = nullptr;
        text_ = QString::fromUtf8(bytes);
        return text_;
    }

private:
    int saved_ = -1;
    std::FILE *file_ = nullptr;
    QString text_;
};

// Points standard output at a pipe that nobody reads, as a terminal on hold or a stuck log
// collector would be, for `stall` or until release(); then a thread of its own reads and keeps
// everything.
class StalledStdout
{
public:
    explicit StalledStdout(std::chrono::milliseconds stall)
    {
        app_log::flush();
        std::fflush(stdout);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        read_end_ = ends[0];
        reader_ = std::thread([this, stall] {
            {
                std::unique_lock lock(mutex_);
                released_cv_.wait_for(lock, stall, [this] { return released_; });
            }
            char buffer[65536];
            ssize_t got;
            while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0)
                bytes_.append(buffer, qsizetype(got));
        });
    }
    ~StalledStdout() { finish(); }
    StalledStdout(const StalledStdout &) = delete;
    StalledStdout &operator=(const StalledStdout &) = delete;

    // The reader starts now.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
    }

    // Releases the reader, waits for the log, restores standard output and returns everything
    // written to the pipe.
    QByteArray finish()
    {
        if (read_end_ < 0)
            return bytes_;
        release();
        app_log::flush();
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);  // the pipe's last write end: the reader sees its end
        ::close(saved_);
        reader_.join();
        ::close(read_end_);
        read_end_ = -1;
        return bytes_;
    }

private:
    int saved_ = -1;
    int read_end_ = -1;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    std::thread reader_;
    QByteArray bytes_;
};
