// Pictures of the settings tab, the preferences screen and the two choice popups at the desktop
// and small-unit sizes in each language; built and run by hand:
//   settings_screenshot OUTPUT_FOLDER

#include "appcode/forms/form_mixins.h"
#include "appcode/views/helpers.h"
#include "appcode/views/settings.h"
#include "main_app.h"
#include "support/main_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// Loads the program's main window once, then leads it through the settings tab, the preferences
// screen, the click-sound and language popups and the about screen, saving a PNG of each. The
// round is repeated for three languages and two window sizes, so a full run writes 3 x 2 x 5 = 30
// pictures. The views share one window, so each is closed before the next opens; one left open
// would appear in the following picture.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

int main(int argc, char **argv)
{
    QGuiApplication gui(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir config;
    // Set before MainApp is made, so that whatever is looked up under the XDG configuration folder
    // uses this temporary one, which is deleted on exit.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    MainApp app(false);
    app.build();
    QQmlApplicationEngine engine;
    QQuickWindow *window = load_main_window(engine);
    if (!window)
        return 1;
    auto *tabs = window->findChild<QQuickItem *>("tabs_bar");
    tabs->setProperty("currentIndex", 2);
    auto *tab = window->findChild<SettingsTabbedPanelItem *>();  // made when first shown
    if (!tab)
        return 1;
    auto shot = [&](const QString &name) {
        // The wait keeps the event loop running, so that bindings, layout and animations started
        // by the previous call can settle before the window is grabbed.
        QTest::qWait(400);
        window->grabWindow().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    };
    for (const QString &lang : {QStringLiteral("EN"), QStringLiteral("PL"), QStringLiteral("DE")}) {
        app._init_translations(lang);
        for (const QSize &size : {QSize(800, 360), QSize(480, 320)}) {
            window->resize(size);
            // For PL at 480 x 320 the suffix is "_PL_480x320", so the first picture becomes
            // settings_tab_PL_480x320.png.
            const QString suffix = QStringLiteral("_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
            shot(QStringLiteral("settings_tab") + suffix);
            tab->show_preferences();
            shot(QStringLiteral("preferences") + suffix);
            ScreenHelper::instance()->close();
            QTest::qWait(300);
            tab->show_click_sounds_popup();
            shot(QStringLiteral("click_sound") + suffix);
            if (auto *popup = window->findChild<PopupFormMixin *>(QStringLiteral("popup_select_click_sound")))
                popup->dismiss();
            QTest::qWait(300);
            tab->show_switch_language_popup();
            shot(QStringLiteral("language") + suffix);
            if (auto *popup = window->findChild<PopupFormMixin *>(QStringLiteral("popup_select_language")))
                popup->dismiss();
            QTest::qWait(300);
            tab->show_about();
            shot(QStringLiteral("about") + suffix);
            ScreenHelper::instance()->close();
            QTest::qWait(300);
        }
    }
    app.run_exit_cleanup();
    return 0;
}
