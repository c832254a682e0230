/*
 * Turns facts about the host into start-up choices: a device name, the window setup that follows
 * from it, log filters and the way Qt Quick draws. The device and window decisions work only on
 * their arguments, with current_platform_inputs gathering the real environment for them. The
 * renderer choice instead asks the running Qt application and changes process-wide state, so it
 * has to come after the application object exists and before the first Qt Quick window.
 */
#include "entry.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QSysInfo>

#if QT_CONFIG(opengl)
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

namespace entry {

// Only the exact text "1" counts; unset, empty and "true" all leave debugging off.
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
    // Tests the start of the name, because "darwin" contains "win" too; "winnt" and "windows" both
    // pass.
    const bool windows = in.system_name.toLower().startsWith(QLatin1String("win"));
    // The host name outranks the system, so a Linux machine called "zeltamar-2" is a raspberry.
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
    // Copied only when present, so an unset variable stays distinct from an empty one.
    if (env.contains(QStringLiteral("KIVY_BUILD")))
        in.kivy_build = env.value(QStringLiteral("KIVY_BUILD"));
    // Presence alone decides; even an empty value selects android.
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
    // Returns before the desktop values below, so the minimum size and the multitouch switch keep
    // their defaults.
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
    // Resolved against the working directory at the moment of the call, so any change of directory
    // must come first.
    return QDir::current().absoluteFilePath(QStringLiteral("res/img/icon.png"));
}

QString debug_banner()
{
    const QString bangs(31, QLatin1Char('!'));
    return bangs + '\n' + bangs + '\n' + QStringLiteral("DEBUG MODE ON ") + '\n' + bangs + '\n' + bangs + '\n';
}

bool is_software_opengl(const QString &gl_renderer)
{
    // Mesa's CPU drivers (the old xlib one names itself "Mesa X11"), Google's, and the fallbacks of
    // Windows and macOS when no GPU driver is installed.
    static const char *const software[] = {
        "llvmpipe",
        "softpipe",
        "swrast",
        "software rasterizer",
        "swiftshader",
        "gdi generic",
        "microsoft basic render driver",
        "apple software renderer",
    };
    // Matches anywhere in the name, since drivers add details after it. An empty name matches
    // nothing and counts as not software.
    for (const char *name : software)
        if (gl_renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return gl_renderer.compare(QLatin1String("Mesa X11"), Qt::CaseInsensitive) == 0;
}

}  // namespace entry

Q_LOGGING_CATEGORY(lc_peewee, "peewee")
Q_LOGGING_CATEGORY(lc_kivy, "kivy")

namespace entry {
void apply_log_levels(bool debug)
{
    const QString level = debug ? QStringLiteral("true") : QStringLiteral("false");
    // The single arg call fills all four %1 places. Warnings and errors have no rule here, so they
    // stay as they were.
    QLoggingCategory::setFilterRules(
        QStringLiteral("peewee.debug=%1\npeewee.info=%1\nkivy.debug=%1\nkivy.info=%1\n").arg(level));
}

namespace {
// The renderer of the OpenGL the platform gives by default; empty when there is none. A context
// made for the question alone and released at once.
QString default_opengl_renderer()
{
#if QT_CONFIG(opengl)
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    // glGetString may return null, and its text belongs to the driver, so it is copied while the
    // context is still current.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return renderer;
#else
    return {};
#endif
}
}  // namespace

void choose_scene_graph_renderer()
{
    // A non-empty value in any of these means the user has chosen already; a variable set to
    // nothing does not count.
    for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        if (!qEnvironmentVariableIsEmpty(name))
            return;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;  // Direct3D, Metal, Vulkan: Qt's choice stands
    const QString renderer = default_opengl_renderer();
    if (!is_software_opengl(renderer))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCDebug(lc_kivy, "Qt Quick draws in software, OpenGL being %s", qUtf8Printable(renderer));
}

// Needs to run before the first window requests an update, as Qt reads the variable once. A value
// already set, even an empty one, is kept.
void draw_requested_frames_at_once()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}
}  // namespace entry
