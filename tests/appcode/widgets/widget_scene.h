#pragma once
// A few widgets in a window of their own, built from a QML snippet, with presses placed on them.

#include "main_app.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Items below `root` by their visual parents, which also reaches a list's row views (they have no
// object parent for findChild to follow); in tree order.
inline QList<QQuickItem *> items_named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << items_named(child, name);
    }
    return found;
}

// The application as the widgets see it after start-up: palette, English, and what a test sets.
class WidgetsApp : public MainApp
{
public:
    explicit WidgetsApp(const QString &device = QStringLiteral("linux")) : MainApp(false, device)
    {
        _init_colors();
        _init_translations(QStringLiteral("EN"));
    }
    using MainApp::_init_disabled_features;
    void store_footswitch(const QVariantMap &footswitch)
    {
        QVariantMap s = settings();
        s[QStringLiteral("footswitch_settings")] = footswitch;
        set_settings(s);
    }
};

class WidgetScene
{
public:
    // `items` is the body of the window: widget declarations and any properties of the window.
    explicit WidgetScene(const QByteArray &items, QSize size = {800, 360})
    {
        engine_.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Zeltamar\n"
                          "Window { id: scene_root; color: \"#111214\"; visible: true; width: "
                              + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height()) + "\n"
                              + items + "\n}",
                          QUrl(QStringLiteral("qrc:/widget_scene.qml")));
        root_.reset(component.create());
        window_ = qobject_cast<QQuickWindow *>(root_.get());
        errors_ = component.errorString();
        if (window_ && !QTest::qWaitForWindowExposed(window_))
            window_ = nullptr;
    }

    QQuickWindow *window() const { return window_; }
    QString errors() const { return errors_; }

    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return window_ ? window_->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // A point of `item` in window coordinates; `at` is relative to the item's size.
    QPoint point(QQuickItem *item, QPointF at = {0.5, 0.5}) const
    {
        return item->mapToScene({item->width() * at.x(), item->height() * at.y()}).toPoint();
    }
    void click(QQuickItem *item, QPointF at = {0.5, 0.5}) const
    {
        QTest::mouseClick(window_, Qt::LeftButton, {}, point(item, at));
    }

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
    QQuickWindow *window_ = nullptr;
    QString errors_;
};
