#pragma once
// A small window built from QML that uses the form kit, for the tests that type, paste and tap.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Any warning fails the test (a QML error among them), except the font engine's note that it
// shapes a script without OpenType tables, which depends on the machine's fonts.
inline QRegularExpression any_warning()
{
    return QRegularExpression(QStringLiteral("(?s)\\A(?!.*OpenType support missing for).+"));
}

// Types `text` key by key, as keyClicks does for widgets (Qt 6.4 has no window overload).
inline void type_keys(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(window, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class FormScene
{
public:
    // `body` goes inside a Window of the given size, with QtQuick, Controls and the kit imported.
    explicit FormScene(const QByteArray &body, QSize size = {480, 320})
    {
        engine_.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Zeltamar\n"
                          "ApplicationWindow { width: "
                              + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
                              + "; visible: true\n" + body + "\n}",
                          QUrl(QStringLiteral("qrc:/form_scene.qml")));
        root_.reset(component.create());
        error_ = component.errorString();
        window_ = qobject_cast<QQuickWindow *>(root_.get());
    }

    // Shown, active and laid out; false (with the QML error in `error()`) when it is not.
    bool ready()
    {
        if (!window_)
            return false;
        window_->requestActivate();
        return QTest::qWaitForWindowActive(window_);
    }
    QString error() const { return error_; }
    QQuickWindow *window() const { return window_; }

    // By objectName, among the window's objects and the items it shows (a list's delegates
    // and a popup's items have no object parent to be found by).
    template <typename T = QQuickItem>
    T *item(const QString &name) const
    {
        if (!window_)
            return nullptr;
        if (T *found = window_->findChild<T *>(name))
            return found;
        return qobject_cast<T *>(shown_item(window_->contentItem(), name));
    }

    void click(QQuickItem *target) const
    {
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre.toPoint());
    }

private:
    static QQuickItem *shown_item(QQuickItem *from, const QString &name)
    {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = shown_item(child, name))
                return found;
        }
        return nullptr;
    }

    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
    QQuickWindow *window_ = nullptr;
    QString error_;
};
