// The program's modules missing from its folder: where their part is used, the window says in one
// line that it is not installed, naming the file, at both screen sizes and in every language.

#include "appcode/modules/module_loader.h"
#include "appcode/views/helpers.h"
#include "appcode/widgets/buttons.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "support/layout_check.h"
#include "support/main_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Runs one case for each pairing of language and window size while the modules folder is empty. A
// case builds its own app and window over a fresh config folder, taps its way from the settings
// tab to the footswitch screen and back, then opens the click-sound popup. In both places it
// compares the notice with the translated words plus the file's name, then has the layout checked.
// The modules folder is set once, before the first case, and cleanup takes down screen, engine and
// app in that order.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestMissingModules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void each_part_names_its_missing_module_data();
    void each_part_names_its_missing_module();

private:
    QQuickItem *item(const QString &name) const { return scene_item<QQuickItem>(window->contentItem(), name); }
    void click(QQuickItem *target);

    // Parent of the cases' config folders; each row of the table makes its own subfolder here, so
    // no row sees another's settings.
    QTemporaryDir config;
    QTemporaryDir empty_folder;  // the program's folder without its modules
    std::unique_ptr<MainApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not owned here. It is set to null as soon as the engine is reset, and cleanup relies on that
    // null when a case fails before its window is loaded.
    QQuickWindow *window = nullptr;
};

void TestMissingModules::initTestCase()
{
    // The cases share one application object, so closing one case's window must not make it quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(config.isValid() && empty_folder.isValid());
    program_modules::set_folder(empty_folder.path());
}

void TestMissingModules::cleanup()
{
    // The navigator is shared by all cases, so a screen left open by a failed case is closed while
    // its window still exists.
    if (window && ScreenHelper::instance()->opened_screen())
        ScreenHelper::instance()->close();
    PlaySoundButton::set_preview_player(nullptr);
    // The QML objects go first, while the app they work with is still alive.
    engine.reset();
    window = nullptr;
    if (app)
        app->run_exit_cleanup();
    app.reset();
}

void TestMissingModules::click(QQuickItem *target)
{
    finger_click(target);
}

void TestMissingModules::each_part_names_its_missing_module_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("expected");  // the line's first words in that language
    // Three languages by two sizes give six rows; "PL 480x320", for example, expects the line to
    // begin with "Nie zainstalowano: ".
    for (const auto &[language, words] :
         {std::pair{"EN", "Not installed: "}, {"PL", "Nie zainstalowano: "}, {"DE", "Nicht installiert: "}})
        for (const QSize size : {QSize(480, 320), QSize(800, 360)})
            QTest::addRow("%s %dx%d", language, size.width(), size.height())
                << QString::fromLatin1(language) << size << QString::fromUtf8(words);
}

void TestMissingModules::each_part_names_its_missing_module()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, expected);
    const QString folder = config.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QVERIFY(QDir().mkpath(folder));
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    app = std::make_unique<MainApp>(false, QStringLiteral("linux"));
    app->build();
    app->_init_translations(language);
    ScreenHelper::instance()->reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    const QString shots = QStringLiteral("/work/shots/b");
    QDir().mkpath(shots);
    const QString tag = QStringLiteral("%1_%2x%3").arg(language).arg(size.width()).arg(size.height());

    // The footswitch screen, from the settings tab's tile.
    click(window->findChild<QQuickItem *>("header_tab_settings"));
    QTRY_VERIFY(window->findChild<QQuickItem *>("tile_footswitch"));
    click(window->findChild<QQuickItem *>("tile_footswitch"));
    QTRY_VERIFY(item("label_not_installed") && item("label_not_installed")->isVisible());
    QQuickItem *line = item("label_not_installed");
    // In the German rows the whole line must read "Nicht installiert: zeltamar_midi.so".
    QCOMPARE(line->property("text").toString(), expected + "zeltamar_midi.so");
    QTRY_COMPARE(layout_check::shown_opacity(line), 1.0);  // the opening fade has ended
    // The empty rules excuse no label, so the notice has to fit even the 480 pixel window uncut.
    QStringList faults = layout_check::find_faults(window, {});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    window->grabWindow().save(shots + "/footswitch_" + tag + ".png");
    click(item("button_back"));
    // The next tap is meant for a tile of the hub, so the footswitch screen has to be gone first.
    QTRY_VERIFY(!ScreenHelper::instance()->opened_screen());

    // The sound previews, in the click-sound popup.
    QTRY_VERIFY(window->findChild<QQuickItem *>("tile_sounds"));
    click(window->findChild<QQuickItem *>("tile_sounds"));
    QTRY_VERIFY(window->findChild<QQuickItem *>("popup_select_click_sound"));
    QTRY_VERIFY(item("label_previews_not_installed"));
    line = item("label_previews_not_installed");
    QVERIFY(line->isVisible());
    QCOMPARE(line->property("text").toString(), expected + "zeltamar_sound.so");
    QTRY_COMPARE(layout_check::shown_opacity(line), 1.0);
    faults = layout_check::find_faults(window, {});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    window->grabWindow().save(shots + "/sounds_" + tag + ".png");
}

QTEST_MAIN(TestMissingModules)
#include "tst_missing_modules.moc"
