/*
 * Keeps two independent flags, both needed for debug output, and writes lines as UTF-8 to standard
 * output.
 */
#include "appcode/utils/log.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> debug_flag{false};
std::atomic<bool> running_flag{false};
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
    // Relaxed order is enough, since the flags guard no other data.
    return running_flag.load(std::memory_order_relaxed) && debug_flag.load(std::memory_order_relaxed);
}

void write_line(const QString &line)
{
    // The line break joins the text so that one fwrite carries both.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace app_log

void print_line(const QString &line)
{
    app_log::write_line(line);
}
