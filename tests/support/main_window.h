#pragma once
// Loads the program's main window into a fresh engine, sized as on a desktop, and shows it.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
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

// A click where a finger finds the item: two frames first, so layouts and wrapped text settled by
// the last change are in place (a link's words are hit-tested against the text's last layout).
// Event times step past the double-click interval: a second press in one place is a new click.
inline void finger_click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QQuickWindow *window = item->window();
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    for (int frame = 1; frame <= 2; ++frame) {
        window->update();
        QTRY_VERIFY(frames.count() >= frame);
    }
    const QPoint centre = item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    const int later = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
    QTest::mouseMove(window, centre, later);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre, later);
}
