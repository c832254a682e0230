#pragma once
// Lines on standard output: debug lines only in debug mode and only while the application runs.
// Safe from any thread; a worker may outlive the window and still call these. No caller waits on
// standard output: a thread of the log writes the lines, in the order they came. Once the program
// owns its standard output and error, every other line of the process goes the same way.

#include <QDebug>
#include <QString>
#include <QStringList>

#include <chrono>
#include <string>
#include <type_traits>

namespace app_log {
// Set by the application object; read by every thread.
void set_debug(bool enabled);
void set_running(bool running);
bool debug_enabled();
// Puts pipes of the log's own in place of descriptors 1 and 2, so that whatever anything in the
// process (or a program it starts) writes there reaches the real outputs through the log, and no
// writer ever waits on them; a closed pipe no longer ends the process. Call at the start of the
// program, before any other thread exists or any line is written. False when the pipes could not be
// made (nothing changed).
bool own_standard_output();
// Queues the whole line for standard output. While the output lags far behind, lines are dropped
// (and their number written when it catches up) rather than waited for.
void write_line(const QString &line);
// Waits, at most `timeout`, until every line queued before the call is written and flushed.
bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(10));
// For a process about to end at once: what the outputs take within `timeout`, not waiting for one
// that has stopped.
void flush_briefly(std::chrono::milliseconds timeout);

template <typename T>
QString to_text(const T &value)
{
    if constexpr (std::is_convertible_v<T, QString>) {
        return QString(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        if constexpr (std::is_same_v<T, bool>)
            return value ? QStringLiteral("True") : QStringLiteral("False");
        else
            return QString::number(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return QString::fromStdString(value);
    } else {
        QString text;
        QDebug(&text).noquote().nospace() << value;
        return text;
    }
}
}  // namespace app_log

// Writes its arguments, separated by one blank, as one line on standard output, in debug mode only.
template <typename... Args>
void debug_print(const Args &...messages)
{
    if (!app_log::debug_enabled())
        return;
    QStringList parts;
    (parts.append(app_log::to_text(messages)), ...);
    app_log::write_line(parts.join(QLatin1Char(' ')));
}

// Writes one line on standard output in every mode.
void print_line(const QString &line);
