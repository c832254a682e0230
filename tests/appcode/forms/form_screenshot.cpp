// Draws a small edit form from the kit and saves the window as a PNG, for looking at the form
// on the small unit with its on-screen keyboard. Run by hand from the build folder, under a
// display (xvfb-run); not part of the test suite.
//
//   form_kit_screenshot OUT.png [--lang EN|PL|DE] [--size 480x320] [--keyboard] [--dropdown] [--rows]

#include "kivy_translate/kvtranslate.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

// Loads one of two built-in QML documents into a window, lets it settle and writes what it shows
// to an image. main() reads the options, puts the translated captions where the QML can see them
// and loads the document. A chain of nested one-shot timers then opens the form, applies the
// keyboard or drop-down option, and finally grabs the window and quits. The exit code is 1 without
// an output path and 2 when the QML yields no window. Importing the plugin links the kit
// statically, so that the documents' import of Zeltamar resolves.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// main() finds objects here by objectName: "form", "tempo" and "count" must keep their names. The
// captions come from the context property `texts`. The keyboard panel is parented to the overlay,
// where popups are shown, with a high z so that it lies above the open form. While inactive it
// sits at y = window.height, 320 in a window of that height, just past the bottom edge.
const char *const form_qml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.VirtualKeyboard
import Zeltamar

ApplicationWindow {
    id: window
    visible: true
    color: "#111214"
    palette {
        window: "#111214"; windowText: "#e0e0e0"; base: "#1c1f24"; text: "#e0e0e0"
        button: "#3a3f47"; buttonText: "#f0f0f0"; highlight: "#5a7fb0"; highlightedText: "#ffffff"
        mid: "#2b2f36"; midlight: "#4a4f57"; dark: "#0b0c0e"; light: "#5a5f68"
    }

    PopupFormMixinBase {
        id: form
        objectName: "form"
        form_data: ({id: 4, name: "Wind of Change", tempo: 76, is_cover: 1})
        FormModalView {
            form: form
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 2
                LabelFormHeader { Layout.fillWidth: true; text: texts.title }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 2
                    FormLabel { Layout.fillWidth: true; text: texts.name; required: true }
                    FormTextInput { id: name_input; Layout.fillWidth: true; name: "song_name" }
                    FormLabel { Layout.fillWidth: true; text: texts.tempo; required: true }
                    FormNumberInput { id: tempo_input; objectName: "tempo"; Layout.fillWidth: true; name: "tempo_normal" }
                    FormLabel { Layout.fillWidth: true; text: texts.count }
                    FormDropDownTrigger {
                        id: count_trigger; objectName: "count"; Layout.fillWidth: true
                        choices: [["2", 2], ["3", 3], ["4", 4], ["5", 5], ["6", 6], ["7", 7]]
                        initial: ["4", 4]
                    }
                    FormLabel { Layout.fillWidth: true; text: texts.cover }
                    FormCheckboxInput { id: cover_box }
                }
                Item { Layout.fillHeight: true }
                ActionWithDeleteRow { Layout.fillWidth: true; w_root: form }
            }
        }
        onDraw_form_requested: inputs = [
            {name: "name", type: "str", input: name_input, required: true},
            {name: "tempo", type: "int", input: tempo_input, required: true, limits: {min: 30, max: 300}},
            {name: "count_to", type: "select", input: count_trigger, required: true, subtype: "int"},
            {name: "is_cover", type: "bool", input: cover_box}
        ]
    }

    InputPanel {
        id: keyboard
        parent: Overlay.overlay
        z: 1000
        width: window.width
        y: active ? window.height - height : window.height
    }
}
)";

// Rows of a single-choice list: plain, with an icon, and with a second line in grey.
const char *const rows_qml = R"(
import QtQuick
import QtQuick.Controls
import Zeltamar

ApplicationWindow {
    visible: true
    color: "#111214"
    palette { window: "#111214"; windowText: "#e0e0e0" }
    Column {
        anchors.fill: parent
        anchors.margins: 6
        LabelFormHeader { width: parent.width; text: texts.title }
        Rectangle {
            width: parent.width
            height: rows.height
            color: Qt.rgba(0.15, 0.15, 0.15, 1)
            Column {
                id: rows
                width: parent.width
                SelectRow { width: parent.width; label: "default"; value: "default"; selected: true }
                SelectRow { width: parent.width; label: "cowbell"; value: "cowbell"; icon: "\uf0a1" }
                SelectRow {
                    width: parent.width; value: "usb"; icon: "\uf287"
                    label: "Pedal <2>\n[color=#666666]usb:hw:1,0[/color]"
                }
            }
        }
        FormLabel { width: parent.width; text: texts.name; required: true }
        FormLabel { width: parent.width; text: texts.tempo }
    }
}
)";

}  // namespace

int main(int argc, char **argv)
{
    // The platform's input method is chosen while the application object is constructed, so this
    // has to come before it.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    QGuiApplication app(argc, argv);
    // The style has to be set before any QML that imports Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG file to write"));
    parser.addOption({QStringLiteral("lang"), QStringLiteral("EN, PL or DE"), QStringLiteral("code"), QStringLiteral("EN")});
    parser.addOption(
        {QStringLiteral("size"), QStringLiteral("window size"), QStringLiteral("WxH"), QStringLiteral("480x320")});
    parser.addOption({QStringLiteral("keyboard"), QStringLiteral("focus the number field")});
    parser.addOption({QStringLiteral("dropdown"), QStringLiteral("open the drop-down")});
    parser.addOption({QStringLiteral("rows"), QStringLiteral("draw select rows and captions instead")});
    // Leaves the program by itself on an unknown option or a missing value.
    parser.process(app);
    // showHelp() ends the process with code 1, so the constFirst() in the last timer has a path to
    // return.
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(1);

    // The path is taken from the current directory, so the folder the tool is started in must hold
    // res/.
    QFontDatabase::addApplicationFont(QDir::current().absoluteFilePath(QStringLiteral("res/vevadod.otf")));
    // The language comes first, as the captions below are translated once, while the map is built.
    Trans::switch_language(parser.value(QStringLiteral("lang")));
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));

    QQmlApplicationEngine engine;
    // Lets the engine find the kit's module in the program's resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Set before loadData(), because the documents' bindings read `texts` as soon as they are
    // created.
    engine.rootContext()->setContextProperty(QStringLiteral("texts"),
                                             QVariantMap{{QStringLiteral("title"), Trans::_("Songs")},
                                                         {QStringLiteral("name"), Trans::_("name")},
                                                         {QStringLiteral("tempo"), Trans::_("normal")},
                                                         {QStringLiteral("count"), Trans::_("count to")},
                                                         {QStringLiteral("cover"), Trans::_("cover")}});
    const bool rows = parser.isSet(QStringLiteral("rows"));
    engine.loadData(rows ? rows_qml : form_qml);
    // A document that fails to load leaves no root object; value(0) then gives null and the tool
    // ends with 2.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    // Neither document sets a window size, so it comes from here: "480x320" was split at the x
    // into 480 and 320.
    window->resize(size.value(0).toInt(), size.value(1).toInt());

    // Null with --rows, whose document has no object of this name; the first timer checks for that
    // before opening.
    auto *form = window->findChild<QObject *>(QStringLiteral("form"));
    // The timers run inside exec() below, so main()'s locals, captured by reference, are still
    // alive. The delays add up: open at about 300 ms, options at 600 ms, picture at 1800 ms.
    QTimer::singleShot(300, [&] {
        if (form)
            QMetaObject::invokeMethod(form, "open");
        QTimer::singleShot(300, [&] {
            if (parser.isSet(QStringLiteral("keyboard"))) {
                // Key focus, and the input method with it, works only in an active window, so
                // activation is asked for before the field takes the focus.
                window->requestActivate();
                window->findChild<QQuickItem *>(QStringLiteral("tempo"))->forceActiveFocus();
                QGuiApplication::inputMethod()->show();
            }
            if (parser.isSet(QStringLiteral("dropdown"))) {
                auto *trigger = window->findChild<QQuickItem *>(QStringLiteral("count"));
                // The drop-down is searched for inside the trigger, so another object of the same
                // name elsewhere cannot be taken for it.
                QMetaObject::invokeMethod(trigger->findChild<QObject *>(QStringLiteral("dropdown")), "open");
            }
            // The longest wait, so that opening transitions and the sliding keyboard have time to
            // end before the picture.
            QTimer::singleShot(1200, [&] {
                // save() picks the image format from the file name's ending.
                window->grabWindow().save(parser.positionalArguments().constFirst());
                app.quit();
            });
        });
    });
    return app.exec();
}
