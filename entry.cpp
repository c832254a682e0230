#include "entry.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSysInfo>

namespace entry {

bool debug_flag(const std::optional<QString> &zeltodebug)
{
    return zeltodebug.has_value() && *zeltodebug == QLatin1String("1");
}

QString decide_device(const PlatformInputs &in)
{
    QString device;
    if (in.kivy_build && *in.kivy_build == QLatin1String("ios"))
        device = QStringLiteral("ios");
    if (in.android_entrypoint)
        device = QStringLiteral("android");  // wins over "ios"
    if (!device.isEmpty())
        return device;

    const bool raspberry = in.host_name.startsWith(QLatin1String("zeltamar"));  // case-sensitive
    const bool macos = in.system_name.toLower() == QLatin1String("darwin");
    const bool windows = in.system_name.toLower().startsWith(QLatin1String("win"));
    if (raspberry)
        return QStringLiteral("raspberry");
    if (macos)
        return QStringLiteral("macos");
    if (windows)
        return QStringLiteral("windows");
    return QStringLiteral("linux");
}

PlatformInputs current_platform_inputs()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    PlatformInputs in;
    if (env.contains(QStringLiteral("KIVY_BUILD")))
        in.kivy_build = env.value(QStringLiteral("KIVY_BUILD"));
    in.android_entrypoint = env.contains(QStringLiteral("ANDROID_ENTRYPOINT"));
    in.host_name = QSysInfo::machineHostName();
    // The kernel type reads "linux", "darwin" or "winnt", which the tests above take as they stand.
    in.system_name = QSysInfo::kernelType();
    return in;
}

bool is_desktop_branch(const QString &device)
{
    return device != QLatin1String("android") && device != QLatin1String("ios");
}

WindowSetup window_setup_for(const QString &device)
{
    WindowSetup w;
    if (!is_desktop_branch(device))
        return w;
    w.change_working_dir = true;
    w.size_set = true;
    if (device == QLatin1String("raspberry")) {
        w.width = 480;
        w.height = 320;
        w.full_screen = true;
        w.hide_cursor = true;
        w.virtual_keyboard = true;
        return w;
    }
    w.width = 800;
    w.height = 360;
    w.minimum_width = 800;
    w.minimum_height = 360;
    w.mouse_multitouch_off = true;
    return w;
}

QString icon_path()
{
    return QDir::current().absoluteFilePath(QStringLiteral("res/img/icon.png"));
}

QString debug_banner()
{
    const QString bangs(31, QLatin1Char('!'));
    return bangs + '\n' + bangs + '\n' + QStringLiteral("DEBUG MODE ON ") + '\n' + bangs + '\n' + bangs + '\n';
}

}  // namespace entry

Q_LOGGING_CATEGORY(lc_peewee, "peewee")
Q_LOGGING_CATEGORY(lc_kivy, "kivy")

namespace entry {
void apply_log_levels(bool debug)
{
    const QString level = debug ? QStringLiteral("true") : QStringLiteral("false");
    QLoggingCategory::setFilterRules(
        QStringLiteral("peewee.debug=%1\npeewee.info=%1\nkivy.debug=%1\nkivy.info=%1\n").arg(level));
}
}  // namespace entry
