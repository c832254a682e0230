#pragma once
// Small services every part of the program reaches for.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QDebug>

namespace misc_detail {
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
}  // namespace misc_detail

// Writes its arguments, separated by one blank, as one line on standard output, in debug mode only.
template <typename... Args>
void debug_print(const Args &...messages)
{
    if (!misc_detail::debug_enabled())
        return;
    QStringList parts;
    (parts.append(misc_detail::to_text(messages)), ...);
    misc_detail::write_line(parts.join(QLatin1Char(' ')));
}

// Writes one line on standard output in every mode.
void print_line(const QString &line);

// The stored value of a preference, else its built-in default; an unknown name with nothing
// stored gives an invalid QVariant.
QVariant get_preference(const QString &preference_name);
