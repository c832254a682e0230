/*
 * Wraps a piece of QML in a full-window Item, shows it in a window of its own and waits until that
 * window is exposed. If the QML fails to build, the window stays hidden, ready() is false and
 * error() holds the reason, so callers check ready() before they use items. Lookups and clicks
 * then work on the live scene.
 */
#pragma once
// A window holding one screen or popup of the online account, for the view tests and the
// screenshot program.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

class OnlineScene
{
public:
    // `body` is QML placed inside a full-window Item.
    OnlineScene(const QByteArray &body, QSize size = {800, 360})
    {
        engine_.addImportPath(QStringLiteral("qrc:/"));
        window_.resize(size);
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Zeltamar\nItem {\n anchors.fill: parent\n" + body
                              + "\n}\n",
                          QUrl());
        root_ = qobject_cast<QQuickItem *>(component.create());
        error_ = component.errorString();
        if (!root_)
            return;
        root_->setParentItem(window_.contentItem());
        window_.setColor(QColor("#111214"));
        window_.show();
        exposed_ = QTest::qWaitForWindowExposed(&window_);
    }
    // setParentItem sets only the visual parent, so the root is deleted here, before the window
    // and the engine go as members.
    ~OnlineScene() { delete root_; }

    bool ready() const { return root_ && exposed_; }
    QString error() const { return error_; }
    QQuickWindow *window() { return &window_; }
    template <typename T = QQuickItem>
    T *item(const char *name) const
    {
        if (auto *found = root_ ? root_->findChild<T *>(QString::fromLatin1(name)) : nullptr)
            return found;
        // Second try over the whole window; null if the name or type matches nowhere.
        return window_.contentItem()->findChild<T *>(QString::fromLatin1(name));
    }
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(&window_, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }

private:
    QQmlEngine engine_;
    QQuickWindow window_;
    QQuickItem *root_ = nullptr;
    QString error_;
    bool exposed_ = false;
};
