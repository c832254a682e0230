#include "appcode/log/log.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> debug_flag{false};
std::atomic<bool> running_flag{false};

using Clock = std::chrono::steady_clock;

// One real output (standard output or standard error) and the thread that alone writes to it, so no
// other thread (the GUI thread, the MIDI input thread, an engine's worker) ever waits on a slow or
// stalled reader of it. While the reader lags by more than `max_pending` bytes, new lines are dropped
// and counted, never waited for; once a write fails for good (a closed pipe, a terminal gone), every
// later line is dropped.
class Outlet
{
public:
    static constexpr qsizetype max_pending = 1 << 20;

    // `fd` < 0: whatever descriptor `fallback` is at the time of each write (the tests point standard
    // output elsewhere and back while the process runs).
    Outlet(int fd, int fallback, const char *name) : fd_(fd), fallback_(fallback), name_(name)
    {
        std::thread([this] { run(); }).detach();
    }

    void push(const char *bytes, qsizetype size)
    {
        {
            std::lock_guard lock(mutex_);
            if (gone_)
                return;
            // Once one line is refused, so is every later one until the writer takes the queue:
            // the note of how many were lost then stands where they would have.
            if (dropped_ > 0 || pending_.size() + size > max_pending) {
                ++dropped_;
                return;
            }
            pending_.append(bytes, size);
            ++queued_;
        }
        wake_.notify_one();
    }

    // Lines refused before they reached the queue; reported with the ones the queue refused.
    void count_dropped(std::uint64_t lines) { dropped_elsewhere_.fetch_add(lines, std::memory_order_relaxed); }

    // Waits until every line queued before the call is written, or the output is gone, at most
    // until `deadline`.
    bool flush_until(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = queued_;
        return written_cv_.wait_until(lock, deadline, [&] { return written_ >= target || gone_; });
    }

    // As flush_until, but gives up as soon as nothing has been written for `stall`: a reader that has
    // stopped is not waited for.
    void flush_while_moving(Clock::time_point deadline, std::chrono::milliseconds stall)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = queued_;
        while (written_ < target && !gone_ && Clock::now() < deadline) {
            const std::uint64_t before = written_;
            if (!written_cv_.wait_for(lock, stall, [&] { return written_ != before || gone_; }))
                return;
        }
    }

private:
    int descriptor() const { return fd_ >= 0 ? fd_ : fallback_; }

    // False once the output is gone for good.
    bool write_out(const QByteArray &bytes)
    {
        const char *at = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const int fd = descriptor();
            const ssize_t done = ::write(fd, at, left);
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Someone made the shared description non-blocking (a shell's terminal): this thread
                // may wait, nobody waits on it.
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, 1000);
                continue;
            }
            if (done <= 0)
                return false;  // a closed pipe or a terminal gone: it does not come back
            at += done;
            left -= std::size_t(done);
        }
        return true;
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
                dropped = std::exchange(dropped_, 0) + dropped_elsewhere_.exchange(0, std::memory_order_relaxed);
            }
            if (dropped > 0)
                batch += "(" + QByteArray::number(dropped) + " lines not written: " + name_ + " was too slow)\n";
            const bool alive = write_out(batch);
            batch.clear();
            {
                std::lock_guard lock(mutex_);
                written_ = upto;
                if (!alive) {
                    gone_ = true;
                    pending_.clear();
                    pending_.squeeze();
                }
            }
            written_cv_.notify_all();
            if (!alive)
                return;
        }
    }

    const int fd_;
    const int fallback_;
    const QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_cv_;
    QByteArray pending_;         // under mutex_
    std::uint64_t dropped_ = 0;  // under mutex_: lines refused since the last write
    std::uint64_t queued_ = 0;   // under mutex_: lines taken so far
    std::uint64_t written_ = 0;  // under mutex_: of those, the ones written
    bool gone_ = false;          // under mutex_
    std::atomic<std::uint64_t> dropped_elsewhere_{0};
};

// Once the program owns its standard output and error, descriptors 1 and 2 are pipes that this
// thread empties as fast as anything writes into them: every writer in the process (Qt, D-Bus, ALSA,
// RtMidi, a child that inherited them) finds room at once. It cuts what it reads into whole lines and
// hands them to the outlet of the real output they were meant for.
class Drain
{
public:
    Drain(int out_read, int err_read, Outlet &out, Outlet &err) : streams_{{{out_read, &out, {}}, {err_read, &err, {}}}}
    {
        wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread([this] { run(); }).detach();
    }

    // Returns once everything written into the pipes before the call is in the outlets' queues, at
    // most at `deadline`.
    bool flush_until(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = ++requested_;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto woken = ::write(wake_fd_, &one, sizeof one);
        return done_cv_.wait_until(lock, deadline, [&] { return done_ >= ticket; });
    }

private:
    struct Stream
    {
        int fd;
        Outlet *outlet;
        QByteArray partial;  // the start of a line whose end has not come yet
    };

    // Hands over the whole lines; a part without its end waits for it, unless `all`.
    static void hand_over(Stream &s, bool all)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype end = s.partial.indexOf('\n', from);
            if (end < 0)
                break;
            s.outlet->push(s.partial.constData() + from, end + 1 - from);
            from = end + 1;
        }
        s.partial.remove(0, from);
        // A line without end for long, or very long, goes as it is.
        if (!s.partial.isEmpty() && (all || s.partial.size() >= 65536)) {
            s.outlet->push(s.partial.constData(), s.partial.size());
            s.partial.clear();
        }
    }

    // Reads what the pipe holds now (a flood only in part, unless `all`); false once no writer is left.
    static bool take(Stream &s, bool all)
    {
        char buffer[65536];
        for (int round = 0; all || round < 16; ++round) {
            const ssize_t got = ::read(s.fd, buffer, sizeof buffer);
            if (got > 0) {
                s.partial.append(buffer, got);
                hand_over(s, false);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0;  // EAGAIN: empty for now
        }
        return true;
    }

    void run()
    {
        for (;;) {
            pollfd fds[3] = {{streams_[0].fd, POLLIN, 0}, {streams_[1].fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            const bool waiting = !streams_[0].partial.isEmpty() || !streams_[1].partial.isEmpty();
            const int ready = ::poll(fds, 3, waiting ? 100 : -1);
            if (ready < 0)
                continue;
            std::uint64_t ticket = 0;
            if (fds[2].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const auto read = ::read(wake_fd_, &count, sizeof count);
                std::lock_guard lock(mutex_);
                ticket = requested_;  // every request made before the pipes are read below
            }
            for (int i = 0; i < 2; ++i) {
                Stream &s = streams_[i];
                if (s.fd < 0)
                    continue;
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || ticket > 0) {
                    if (!take(s, ticket > 0)) {
                        ::close(s.fd);
                        s.fd = -1;
                    }
                }
                // A part left without its end for a moment, or asked for, goes as it is.
                if (ready == 0 || ticket > 0)
                    hand_over(s, true);
            }
            if (ticket > 0) {
                {
                    std::lock_guard lock(mutex_);
                    done_ = ticket;
                }
                done_cv_.notify_all();
            }
        }
    }

    std::array<Stream, 2> streams_;
    int wake_fd_ = -1;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    std::uint64_t requested_ = 0;  // under mutex_
    std::uint64_t done_ = 0;       // under mutex_
};

// What the log writes through. Made on first use and never destroyed: threads may still write
// while the process ends.
struct Log
{
    Outlet *out = nullptr;
    Outlet *err = nullptr;
    Drain *drain = nullptr;
    int line_door = -1;  // a non-blocking way into the standard output pipe, for the log's own lines
    int pipe_size = 0;
};

std::mutex log_mutex;
Log *log_state = nullptr;

void flush_at_exit();

// Under log_mutex.
Log &log_locked()
{
    if (!log_state) {
        log_state = new Log;
        std::atexit(flush_at_exit);
    }
    return *log_state;
}

Log &the_log()
{
    std::lock_guard lock(log_mutex);
    Log &log = log_locked();
    if (!log.out)  // the process's standard output as it is, wherever it points at each line
        log.out = new Outlet(-1, STDOUT_FILENO, "standard output");
    return log;
}

// At exit: the queued lines go out while the outputs take them; a reader that has stopped (nothing
// written for a fifth of a second) is not waited for.
void flush_at_exit()
{
    Log &log = the_log();
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    if (log.drain)
        log.drain->flush_until(deadline);
    for (Outlet *outlet : {log.out, log.err})
        if (outlet)
            outlet->flush_while_moving(deadline, std::chrono::milliseconds(200));
}

void on_broken_pipe(int)
{
}

bool is_open(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// Queues bytes for the standard output pipe through the door that never waits; false when they did
// not all fit.
bool enter_pipe(int door, int pipe_size, const QByteArray &bytes)
{
    std::size_t size = std::size_t(bytes.size());
    if (size > PIPE_BUF) {
        // Beyond PIPE_BUF a write may be cut short; a line that does not fit whole is dropped whole.
        int queued = 0;
        if (::ioctl(door, FIONREAD, &queued) == 0 && std::size_t(pipe_size - queued) < size)
            return false;
    }
    const char *at = bytes.constData();
    int waits = 0;
    while (size > 0) {
        const ssize_t done = ::write(door, at, size);
        if (done > 0) {
            at += done;
            size -= std::size_t(done);
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && errno == EAGAIN && at != bytes.constData() && waits++ < 20) {
            // Half a long line is in (another writer took the room meanwhile): the drain makes room
            // as soon as it runs, so the rest waits a little rather than leave a broken line.
            pollfd room{door, POLLOUT, 0};
            ::poll(&room, 1, 10);
            continue;
        }
        if (at != bytes.constData())
            [[maybe_unused]] const auto end = ::write(door, "\n", 1);
        return false;
    }
    return true;
}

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

bool own_standard_output()
{
    // A closed pipe fails its writes (EPIPE) rather than end the process. A handler that does nothing
    // rather than SIG_IGN: an ignored signal stays ignored in the programs we start, a handler does not.
    struct sigaction action = {};
    action.sa_handler = on_broken_pipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);

    std::lock_guard lock(log_mutex);
    Log &log = log_locked();
    if (log.drain)
        return true;
    if (log.out)
        return false;  // too late: lines have gone to descriptor 1 already
    // Descriptors 0 to 2 all open, so the pipes made below take none of them; an output that was
    // closed stays gone.
    int real[3] = {-1, -1, -1};
    for (int fd = 0; fd <= 2; ++fd) {
        if (is_open(fd))
            real[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        else if (::open("/dev/null", O_RDWR) != fd)
            return false;
    }
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return false;
    }
    for (int fd : {out_pipe[0], err_pipe[0]}) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);  // the read ends are the drain's alone
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // room for a burst while the drain waits for a core
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // From here on every line of the process goes through the pipes. The write ends stay blocking:
    // the programs we start inherit them, and the drain never lets them fill.
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // A pipe, unlike a terminal, would make stdio hold whole lines back until its buffer filled.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    log.out = new Outlet(real[1], -1, "standard output");
    log.err = new Outlet(real[2], -1, "standard error");
    const QByteArray door_path = "/proc/self/fd/" + QByteArray::number(STDOUT_FILENO);
    log.line_door = ::open(door_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    log.pipe_size = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    log.drain = new Drain(out_pipe[0], err_pipe[0], *log.out, *log.err);
    return true;
}

void write_line(const QString &line)
{
    Log &log = the_log();
    const QByteArray bytes = line.toUtf8() + '\n';
    if (log.line_door >= 0) {
        // Into the same pipe as raw writes to descriptor 1, so a thread's lines keep their order.
        if (!enter_pipe(log.line_door, log.pipe_size, bytes))
            log.out->count_dropped(1);
        return;
    }
    log.out->push(bytes.constData(), bytes.size());
}

bool flush(std::chrono::milliseconds timeout)
{
    Log &log = the_log();
    const auto deadline = Clock::now() + timeout;
    if (log.drain && !log.drain->flush_until(deadline))
        return false;
    bool all = true;
    for (Outlet *outlet : {log.out, log.err})
        if (outlet)
            all = outlet->flush_until(deadline) && all;
    return all;
}

void flush_briefly(std::chrono::milliseconds timeout)
{
    Log &log = the_log();
    const auto deadline = Clock::now() + timeout;
    if (log.drain)
        log.drain->flush_until(deadline);
    for (Outlet *outlet : {log.out, log.err})
        if (outlet)
            outlet->flush_while_moving(deadline, std::chrono::milliseconds(50));
}

}  // namespace app_log

void print_line(const QString &line)
{
    app_log::write_line(line);
}
