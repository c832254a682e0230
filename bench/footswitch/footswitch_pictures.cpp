// By hand: pictures of the footswitch device screen and the mapping popup at the two window sizes
// and in each language, with a few listed devices and a stored mapping.
//   xvfb-run -a -s '-screen 0 1024x768x24' build/footswitch_pictures <folder>

#include "appcode/forms/popups/footswitch.h"
#include "appcode/utils/footswitch/init_footswitch.h"
#include "appcode/views/helpers.h"
#include "appcode/views/screens/footswitch_configuration.h"
#include "main_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>

// Needed for a QML plugin that is linked in statically: without it the Zeltamar module would not
// be registered with the engine. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Stands in for a real backend, so the pictures need no pedal: starting and disconnecting do
// nothing, and the device list is fixed.
class ListedFootswitch : public FootswitchBackend
{
public:
    void start() override {}
    void disconnect() override {}
    // The third name has markup in it, so the picture shows whether the list draws the tags as
    // text or turns them into bold.
    QList<FootswitchDevice> discover_devices() override
    {
        return {{"FS-1 USB Pedal", "FS-1 USB Pedal:FS-1 USB Pedal MIDI 1 20:0", "MIDI"},
                {"Midi Through", "Midi Through:Midi Through Port-0 14:0", "MIDI"},
                {"<b>Loud</b> pedal", "<b>Loud</b> pedal:in", "MIDI"}};
    }
};

// Only the colours are set up here; main calls _init_translations and _init_footswitch itself,
// with the language and settings of each round.
class PictureApp : public MainApp
{
public:
    PictureApp() : MainApp(false) { _init_colors(); }
};

// Keeps the event loop running for the whole time, since a plain sleep would also stop the
// loading, drawing and animations it waits for.
void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication gui(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    set_footswitch_factory([] { return std::make_unique<ListedFootswitch>(); });
    // Three languages by two sizes make six rounds of two pictures. In each round the engine is
    // declared after the app, so its QML objects are destroyed while the app still exists.
    for (const char *lang : {"EN", "PL", "DE"}) {
        for (const QSize size : {QSize(800, 360), QSize(480, 320)}) {
            PictureApp app;
            app._init_translations(QString::fromLatin1(lang));
            app.footswitch_settings = {
                {"label", "FS-1 USB Pedal"},
                {"connection", "MIDI"},
                {"address", "FS-1 USB Pedal:FS-1 USB Pedal MIDI 1 20:0"},
                {"midi_mapping", {{"f_play", 60}, {"f_minus", 62}, {"f_plus", 60}, {"f_tap_tempo", 191}}}};
            app._init_footswitch();
            app.footswitch_settings = {
                {"label", "FS-1 USB Pedal"},
                {"connection", "MIDI"},
                {"address", "FS-1 USB Pedal:FS-1 USB Pedal MIDI 1 20:0"},
                {"midi_mapping", {{"f_play", 60}, {"f_minus", 62}, {"f_plus", 60}, {"f_tap_tempo", 191}}}};
            // German is drawn with the false state and the other two languages with the true one,
            // so the set covers both.
            app.footswitch_host().set_indicator(QString::fromLatin1(lang) == "DE" ? QVariant(false) : QVariant(true));
            ScreenHelper::instance()->reset();
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            engine.load(QUrl(QStringLiteral("qrc:/Zeltamar/Main.qml")));
            // value(0) gives null for an empty list, so a Main.qml that failed to load ends in
            // exit status 1 below.
            auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
            if (!window)
                return 1;
            window->resize(size);
            window->show();
            wait(300);
            ScreenHelper::instance()->open(QStringLiteral("screen_footswitch_configuration"));
            wait(400);
            const QString stem = folder
                                 + QStringLiteral("/%1_%2x%3").arg(QLatin1String(lang)).arg(size.width()).arg(size.height());
            window->grabWindow().save(stem + QStringLiteral("_device_screen.png"));
            auto *screen = qobject_cast<ScreenFootswitchConfiguration *>(ScreenHelper::instance()->opened_screen());
            if (!screen)
                return 2;
            screen->open_mapping();
            wait(400);
            window->grabWindow().save(stem + QStringLiteral("_mapping_popup.png"));
            // The helper is shared by all rounds, so it is reset while this round's window and
            // engine still exist.
            ScreenHelper::instance()->reset();
        }
    }
    return 0;
}
