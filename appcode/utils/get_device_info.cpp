#include "appcode/utils/get_device_info.h"

#include "appcode/const.h"
#include "appcode/utils/android_bridge.h"
#include "appcode/utils/misc.h"

#include <QSysInfo>

#include <stdexcept>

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

QString language_part(QString locale)
{
    locale = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);  // drop codeset, modifier
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        throw std::runtime_error("locale " + locale.toStdString() + " has no language part");
    return locale.section(QLatin1Char('_'), 0, 0);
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
    QString code;
    try {
        code = language_part(process_locale_name());
    } catch (const std::exception &e) {
        debug_print(e.what());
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
