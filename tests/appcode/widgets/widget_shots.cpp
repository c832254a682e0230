// Pictures of the widget kit for a look by eye: lists of rows and the buttons, at the desktop's and
// the small unit's window sizes, in English and German. Run by hand from the top of the build tree
// (res/ and locale/ lie there), under a display: widget_shots <folder>.

#include "main_app.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <memory>

// A static QML plugin is linked in only when something refers to it. This macro does so, and
// without it the scenes' "import Zeltamar" would find no types.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// The settings are stored before the footswitch step, so that step finds a device in place. No
// language is loaded here: main does that at the start of each language's round, before the first
// window of the round is built.
class ShotsApp : public MainApp
{
public:
    ShotsApp() : MainApp(false)
    {
        _init_colors();
        // A stored device: the hub's footswitch indicator shows "not connected".
        QVariantMap s = settings();
        // Only this entry is replaced, and as a whole; the other settings in the copied map go
        // back unchanged.
        s[QStringLiteral("footswitch_settings")] = QVariantMap{{QStringLiteral("label"), QStringLiteral("FS-1")},
                                                               {QStringLiteral("connection"), QStringLiteral("midi")}};
        set_settings(s);
        _init_footswitch();
    }
};

// A JavaScript array literal, pasted into the QML of both list scenes: once as the argument of
// populate_table, once as the value of rows. The raw strings need the qml delimiter, since the
// third name ends in a bracket followed by a quote, which would close a plain raw string there.
const char *const song_rows = R"qml(
    [{ id: 1, name: "Seven Nation Army", details: "124 BPM · 4/4" },
     { id: 2, name: "Smells Like Teen Spirit", details: "117 BPM · 4/4 · cover" },
     { id: 3, name: "Bohemian Rhapsody (live at the Rainbow, full version with the opera part)", details: "72 BPM · 4/4" },
     { id: 4, name: "Zombie", details: "84 BPM · 4/4" },
     { id: 5, name: "Take Five", details: "174 BPM · 5/4" },
     { id: 6, name: "Hey Jude", details: "74 BPM · 4/4" },
     { id: 7, name: "Paranoid", details: "163 BPM · 4/4" }]
)qml";

// One picture's subject. The body holds only what goes inside the window; main wraps it in the
// imports and a Window of the wanted size, so the same body serves both sizes.
struct Scene
{
    // Goes into the file name and the error line, so it must be unique among the scenes, or one
    // picture would overwrite another.
    const char *name;
    QByteArray body;
};

QList<Scene> scenes()
{
    return {
        {"song_list", QByteArray(R"qml(
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.preferredHeight: 56
                    spacing: 0
                    SymbolButton { text: "\uf053"; Layout.preferredWidth: 56; Layout.fillHeight: true; font.pixelSize: 28 }
                    ScreenTitle { text: MainApp.trans.get("Songs"); Layout.fillHeight: true }
                }
                RVDetailedList {
                    id: list
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Component.onCompleted: populate_table()qml"
                                 + QByteArray(song_rows) + R"qml()
                }
            })qml")},
        {"song_selector", QByteArray(R"qml(
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                ScreenTitle { text: MainApp.trans.get("Songs"); Layout.preferredHeight: 48 }
                RVSelectableList {
                    id: list
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Component.onCompleted: { rows = )qml"
                                     + QByteArray(song_rows) + R"qml(; touch_row(1); touch_row(3) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    spacing: 16
                    ButtonRed { text: MainApp.trans.get("Cancel"); Layout.fillWidth: true }
                    ButtonGreen { text: MainApp.trans.get("Pick"); Layout.fillWidth: true }
                }
            })qml")},
        {"buttons", QByteArray(R"qml(
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                RowLayout {
                    spacing: 8
                    SymbolLabelToggleButton { label: MainApp.trans.get("play"); enabled: true
                        values: [["\uf04b", [1, 1, 1, 1]], ["\uf04c", [1, 0, 0, 1]]] }
                    SymbolLabelToggleButton { label: MainApp.trans.get("lock")
                        values: [["\uf023", [1, 1, 1, 1]], ["\uf023", [1, 0, 0, 1]]] }
                    SymbolLabelButton { icon: "\uf0a6"; label: MainApp.trans.get("tap tempo") }
                    SymbolLabelButton { icon: "\uf001"; label: MainApp.trans.get("randomize") }
                    SymbolLabelButton { icon: "\uf005"; label: MainApp.trans.get("favorites") }
                    Spacer { Layout.preferredHeight: 10 }
                    HubMenuFootswitchButton { connected: true; x: 0; y: 0 }
                }
                RowLayout {
                    spacing: 8
                    PlaySoundButton { strength: 3; sound: "wood" }
                    PlaySoundButton { strength: 2; sound: "wood" }
                    PlaySoundButton { strength: 1; sound: "wood" }
                    ViewButton {}
                    HyperlinkLabel { text: "[ref=url][u]" + MainApp.trans.get("Become partner") + "[/u][/ref]"
                        Layout.fillWidth: true; Layout.preferredHeight: 40 }
                }
                GridLayout {
                    columns: 4
                    Layout.fillWidth: true
                    SettingsButton { icon: "\uf007"; label: MainApp.trans.get("account") }
                    SettingsButton { icon: "\uf1de"; label: MainApp.trans.get("preferences") }
                    SettingsButton { icon: "\u0100"; label: MainApp.trans.get("footswitch") }
                    SettingsButton { icon: "\uf04b"; label: MainApp.trans.get("sounds") }
                }
            })qml")},
    };
}

// Lets the event loop turn for the given time. A plain sleep would block this thread, and the
// window would get no expose, layout or paint events before it is grabbed.
void wait(int ms)
{
    QEventLoop loop;
    // The timer can fire only once the loop below runs, so quit cannot come too early and be lost.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// Takes 16 pictures when all goes well: for each of two languages, the hub at two sizes and three
// scenes at two sizes, so 2 × (2 + 3 × 2). A failure is counted and the run goes on, so one broken
// scene does not cost the other pictures.
int main(int argc, char *argv[])
{
    QGuiApplication gui(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; a later
    // call has no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));  // as the program
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    // An existing folder is fine, and pictures of the same name in it are overwritten.
    QDir().mkpath(folder);
    // Declared outside the loops, so it outlives every engine and window built below.
    ShotsApp app;
    int failures = 0;
    for (const char *lang : {"EN", "DE"}) {
        app._init_translations(QString::fromLatin1(lang));
        // The hub, with its tab headers and footswitch indicator.
        for (QSize size : {QSize(800, 360), QSize(480, 320)}) {
            // A new engine for each picture: the QML is built afresh in the current language, and
            // the window goes with the engine at the end of the round.
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            engine.load(QUrl(QStringLiteral("qrc:/Zeltamar/Main.qml")));
            // When loading failed the list of roots is empty; value(0) then gives null instead of
            // reading past the end, and the cast passes the null on to the check below.
            auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
            if (!window) {
                ++failures;
                continue;
            }
            // The hub gets its size from here, while the scenes below have theirs written into
            // their QML.
            window->resize(size);
            window->show();
            // Time for the window to be shown, laid out at the new size and drawn; grabbing at
            // once could catch it half built.
            wait(300);
            // For English at the desktop size this gives hub_en_800x360.png in the folder.
            const QString file = QStringLiteral("%1/hub_%2_%3x%4.png")
                                     .arg(folder, QString::fromLatin1(lang).toLower())
                                     .arg(size.width())
                                     .arg(size.height());
            // save also returns false for an empty image, so a failed grab counts just as an
            // unwritable file does.
            if (!window->grabWindow().save(file))
                ++failures;
            std::printf("%s\n", qPrintable(file));
        }
        for (const Scene &scene : scenes()) {
            for (QSize size : {QSize(800, 360), QSize(480, 320)}) {
                QQmlEngine engine;
                engine.addImportPath(QStringLiteral("qrc:/"));
                QQmlComponent component(&engine);
                // The text is compiled from memory; the address given with it serves as the base
                // for relative references and as the place named in error messages.
                component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Zeltamar\n"
                                  "Window { color: \"#111214\"; visible: true; width: "
                                      + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
                                      + "\n" + scene.body + "\n}",
                                  QUrl(QStringLiteral("qrc:/widget_shots.qml")));
                // The caller owns what create returns. Being declared after the engine and the
                // component, the root is destroyed before both, as its bindings need the engine
                // alive.
                std::unique_ptr<QObject> root(component.create());
                auto *window = qobject_cast<QQuickWindow *>(root.get());
                // Null when the QML did not compile or its root is no window; the component's
                // error text then says where the fault lies.
                if (!window) {
                    std::fprintf(stderr, "%s: %s\n", scene.name, qPrintable(component.errorString()));
                    ++failures;
                    continue;
                }
                // No show is needed here, as the wrapper sets visible to true.
                wait(300);
                // The second scene in German at the small size becomes
                // song_selector_de_480x320.png.
                const QString file = QStringLiteral("%1/%2_%3_%4x%5.png")
                                         .arg(folder, QString::fromLatin1(scene.name), QString::fromLatin1(lang).toLower())
                                         .arg(size.width())
                                         .arg(size.height());
                if (!window->grabWindow().save(file))
                    ++failures;
                std::printf("%s\n", qPrintable(file));
            }
        }
    }
    // A count could wrap round to 0 as an exit status, so it is reduced to 0 or 1.
    return failures == 0 ? 0 : 1;
}
