#include "appcode/utils/get_device_info.h"

#include "appcode/const.h"
#include "appcode/utils/android_bridge.h"
#include "appcode/utils/misc.h"

#include <QSysInfo>

#include <optional>

namespace {

bool on_android()
{
    return android_bridge() != nullptr;
}

// The name of the locale that decides the messages' language, as the C library resolves it:
// LC_ALL, then LC_MESSAGES, then LANG; unset means the "C" locale.
QString process_locale_name()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

// The locale's name without its character set and modifier ("de_DE.UTF-8@euro" -> "de_DE").
QString without_codeset(const QString &locale)
{
    return locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
}

// None when the locale names no language ("C", "POSIX", unset).
std::optional<QString> language_part(const QString &locale)
{
    const QString name = without_codeset(locale);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return std::nullopt;
    return name.section(QLatin1Char('_'), 0, 0);
}

}  // namespace

QString get_device_language()
{
    const QString code = (on_android() ? get_device_language_android() : get_device_language_pc()).toUpper();
    debug_print(code);
    if (Const::ChoicesLanguageEnum::has_name(code))
        return code;
    print_line(QStringLiteral("not supported language, fallback to default"));
    return QString::fromLatin1(Const::ChoicesLanguageEnum::EN.name);
}

QString get_device_language_android()
{
    const QString code = android_bridge()->default_locale_language();
    debug_print("android lang:", code);
    return code;
}

QString get_device_language_pc()
{
    const QString locale = process_locale_name();
    QString code;
    if (const auto language = language_part(locale)) {
        code = *language;
    } else {
        // Every start under the "C" locale comes here, so it is not an exception.
        debug_print("locale " + without_codeset(locale).toStdString() + " has no language part");
        code = QStringLiteral("en");
    }
    debug_print("pc lang:", code);
    return code;
}

double get_screen_density()
{
    return on_android() ? get_screen_density_android() : 1.0;
}

double get_screen_density_android()
{
    return android_bridge()->display_density();
}

QString platform_name()
{
    if (on_android())
        return QStringLiteral("android");
#if defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

QString get_device_name()
{
    const QString platform = platform_name();
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return platform;
    return platform + QLatin1Char(' ') + QSysInfo::machineHostName();
}
