#pragma once
// Loads the program's main window into a fresh engine, sized as on a desktop, and shows it.

#include <QQmlApplicationEngine>
#include <QQuickItem>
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

// Searches the scene, overlays included: rows made by a Repeater are not QObject children of the
// screen or popup that shows them.
template <typename T>
inline T *scene_item(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        if (auto *hit = qobject_cast<T *>(root))
            return hit;
    for (QQuickItem *child : root->childItems())
        if (T *hit = scene_item<T>(child, name))
            return hit;
    return nullptr;
}
