/*
 * A detached thread blocks on a pipe until a signal handler writes the signal's number into it,
 * then sleeps, flushes the log and ends the process. A pipe write is allowed inside a handler,
 * where taking a lock is not. Without a successful prepare() first, arm() does nothing.
 */
#include "appcode/log/exit_watchdog.h"

#include "appcode/log/log.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace exit_watchdog {

namespace {
// Plain descriptors, no objects with destructors: the thread may still sleep while the process
// runs its exit.
int alarm_pipe[2] = {-1, -1};
std::atomic<bool> armed{false};

void watch()
{
    unsigned char signal_number = 0;
    for (;;) {
        const ssize_t got = ::read(alarm_pipe[0], &signal_number, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    // The flush comes out of the grace: 1600 - 200 leaves 1400 ms, so 1 s and 400000000 ns are
    // added.
    const auto ns = std::chrono::nanoseconds(grace - last_flush).count();
    until.tv_sec += time_t(ns / 1000000000);
    until.tv_nsec += long(ns % 1000000000);
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    // The deadline is absolute, so an interrupted sleep resumes without growing longer.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    app_log::flush_briefly(last_flush);
    ::_exit(128 + signal_number);
}
}  // namespace

void prepare()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    if (::pipe2(alarm_pipe, O_CLOEXEC) != 0)
        return;
    std::thread(watch).detach();
}

void arm(int signal_number)
{
    if (alarm_pipe[1] < 0 || armed.exchange(true))
        return;
    const auto byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const auto written = ::write(alarm_pipe[1], &byte, 1);
}

}  // namespace exit_watchdog
