#include "appcode/log/log.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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
        std::atexit([] { LineWriter::instance().flush(std::chrono::seconds(2)); });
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
            std::fwrite(batch.constData(), 1, std::size_t(batch.size()), stdout);
            if (dropped > 0) {
                const QByteArray note = "(" + QByteArray::number(dropped)
                                        + " lines not written: standard output was too slow)\n";
                std::fwrite(note.constData(), 1, std::size_t(note.size()), stdout);
            }
            std::fflush(stdout);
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
