#pragma once
// Loads the program's main window into a fresh engine, sized as on a desktop, and shows it.

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

inline QQuickWindow *load_main_window(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));  // the module's qmldir lies in the resources
    engine.load(QUrl(QStringLiteral("qrc:/Zeltamar/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return nullptr;
    window->resize(800, 360);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}
