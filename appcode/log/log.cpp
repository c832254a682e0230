#include "appcode/log/log.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> debug_flag{false};
std::atomic<bool> running_flag{false};

// Lines go to standard output from a thread of their own, so no caller (the MIDI input thread, an
// engine's worker, the GUI thread) ever waits on a slow or stalled reader of it. While the reader
// lags by more than `max_pending` bytes, new lines are dropped and counted, never waited for.
class LineWriter
{
public:
    static constexpr qsizetype max_pending = 1 << 20;

    // Made on first use and never destroyed: threads may still write while the process ends.
    static LineWriter &instance()
    {
        static LineWriter *writer = new LineWriter;
        return *writer;
    }

    void push(const QByteArray &line)
    {
        {
            std::lock_guard lock(mutex_);
            if (pending_.size() + line.size() > max_pending) {
                ++dropped_;
                return;
            }
            // A copy: appended to an empty array, the line itself would be shared with this thread.
            pending_.append(line.constData(), line.size());
            ++queued_;
        }
        wake_.notify_one();
    }

    // Waits until every line queued before the call is written, at most `timeout`.
    bool flush(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = queued_;
        return written_cv_.wait_for(lock, timeout, [&] { return written_ >= target; });
    }

private:
    LineWriter()
    {
        std::thread([this] { run(); }).detach();
        std::atexit([] { LineWriter::instance().flush_at_exit(); });
    }

    // Straight to the descriptor, past stdio: a write stuck on a reader that never reads then holds
    // no stream lock and leaves nothing in stdio's buffer, which the exit would try to flush and
    // wait on for ever.
    static void write_out(const QByteArray &bytes)
    {
        const char *at = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const ssize_t done = ::write(STDOUT_FILENO, at, left);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return;  // closed or broken: the rest is lost, as it would be on a terminal that is gone
            at += done;
            left -= std::size_t(done);
        }
    }

    // At exit: the queued lines go out while standard output takes them; a reader that has stopped
    // (nothing written for half a second) is not waited for.
    void flush_at_exit()
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::unique_lock lock(mutex_);
        const std::uint64_t target = queued_;
        while (written_ < target && std::chrono::steady_clock::now() < give_up) {
            const std::uint64_t before = written_;
            if (!written_cv_.wait_for(lock, std::chrono::milliseconds(500), [&] { return written_ != before; }))
                return;
        }
    }

    void run()
    {
        QByteArray batch;
        for (;;) {
            std::uint64_t upto;
            std::uint64_t dropped;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !pending_.isEmpty() || dropped_ > 0; });
                batch.swap(pending_);
                pending_.clear();
                upto = queued_;
                dropped = std::exchange(dropped_, 0);
            }
            if (dropped > 0)
                batch += "(" + QByteArray::number(dropped) + " lines not written: standard output was too slow)\n";
            write_out(batch);
            batch.clear();
            {
                std::lock_guard lock(mutex_);
                written_ = upto;
            }
            written_cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_cv_;
    QByteArray pending_;         // under mutex_
    std::uint64_t dropped_ = 0;  // under mutex_: lines refused since the last write
    std::uint64_t queued_ = 0;   // under mutex_: lines taken so far
    std::uint64_t written_ = 0;  // under mutex_: of those, the ones written and flushed
};

}  // namespace

namespace app_log {

void set_debug(bool enabled)
{
    debug_flag.store(enabled, std::memory_order_relaxed);
}

void set_running(bool running)
{
    running_flag.store(running, std::memory_order_relaxed);
}

bool debug_enabled()
{
    return running_flag.load(std::memory_order_relaxed) && debug_flag.load(std::memory_order_relaxed);
}

void write_line(const QString &line)
{
    LineWriter::instance().push(line.toUtf8() + '\n');
}

bool flush(std::chrono::milliseconds timeout)
{
    return LineWriter::instance().flush(timeout);
}

}  // namespace app_log

void print_line(const QString &line)
{
    app_log::write_line(line);
}
