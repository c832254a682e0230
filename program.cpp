#include "program.h"

#include "appcode/log/log.h"
#include "entry.h"
#include "main_app.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

int run_program(int &argc, char **argv)
{
    // First of all, before Qt, D-Bus, ALSA or anything else can write a line.
    app_log::own_standard_output();

    const bool debug = entry::debug_flag(
        qEnvironmentVariableIsSet("ZELTODEBUG") ? std::optional<QString>(qEnvironmentVariable("ZELTODEBUG")) : std::nullopt);
    const QString device = entry::decide_device(entry::current_platform_inputs());
    const entry::WindowSetup setup = entry::window_setup_for(device);

    if (device == QLatin1String("android"))
        qputenv("AAUDIO_LOG_LEVEL", "0");
    if (setup.virtual_keyboard)
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    if (setup.mouse_multitouch_off)
        QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);

    entry::draw_requested_frames_at_once();
    QGuiApplication qt_app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Zeltamar"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(entry::VERSION));
    // Through the environment, as QQuickStyle would need Quick Controls' library at launch; the
    // style is read when a screen that uses Controls is first opened.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");

    if (setup.change_working_dir)
        QDir::setCurrent(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());

    if (debug) {
        // Queued as every line is: a standard output nobody reads must not hold the start.
        QString banner = entry::debug_banner();
        if (banner.endsWith(QLatin1Char('\n')))
            banner.chop(1);
        app_log::write_line(banner);
    } else {
        qputenv("PYGAME_HIDE_SUPPORT_PROMPT", "hide");
    }
    entry::apply_log_levels(debug);
    entry::choose_scene_graph_renderer();  // before the window exists

    MainApp app(debug, device);
    const int rc = app.run();
    app.run_exit_cleanup();
    return rc;
}
