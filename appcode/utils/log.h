#pragma once
// Lines on standard output: debug lines only in debug mode and only while the application runs.
// Safe from any thread; a worker may outlive the window and still call these.

#include <QDebug>
#include <QString>
#include <QStringList>

#include <string>
#include <type_traits>

namespace app_log {
// Set by the application object; read by every thread.
void set_debug(bool enabled);
void set_running(bool running);
bool debug_enabled();
void write_line(const QString &line);  // whole line to standard output, flushed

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
