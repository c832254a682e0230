#pragma once
// The question over an edit popup before an action that cannot be undone ("Delete?",
// "Overwrite?"): Cancel or OK. It acts once: the first press of either button runs its action
// and starts the fade, later presses of either do nothing, so a double tap cannot delete twice.

#include <QJSValue>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ConfirmBox : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ConfirmBoxBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString ok_text READ ok_text WRITE set_ok_text NOTIFY ok_text_changed)
    Q_PROPERTY(QString cancel_text READ cancel_text WRITE set_cancel_text NOTIFY cancel_text_changed)
    // From the layouts: a function given the confirm_args map (no argument when there is none),
    // and one given nothing.
    Q_PROPERTY(QJSValue confirm_action READ confirm_action WRITE set_confirm_action NOTIFY confirm_action_changed)
    Q_PROPERTY(QJSValue cancel_action READ cancel_action WRITE set_cancel_action NOTIFY cancel_action_changed)
    Q_PROPERTY(QVariant confirm_args READ confirm_args WRITE set_confirm_args NOTIFY confirm_args_changed)
    // True from the first press on: the layout fades the box out, then calls after_close.
    Q_PROPERTY(bool closing READ closing NOTIFY closing_changed)

public:
    explicit ConfirmBox(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString ok_text() const { return ok_text_; }
    void set_ok_text(const QString &value);
    QString cancel_text() const { return cancel_text_; }
    void set_cancel_text(const QString &value);
    QJSValue confirm_action() const { return confirm_action_; }
    void set_confirm_action(const QJSValue &value);
    QJSValue cancel_action() const { return cancel_action_; }
    void set_cancel_action(const QJSValue &value);
    QVariant confirm_args() const { return confirm_args_; }
    void set_confirm_args(const QVariant &value);
    bool closing() const { return closing_; }

    // The same actions for a C++ caller; they take the place of the layout's functions.
    void set_confirm_action(std::function<void(const QVariantMap &)> action) { cpp_confirm_ = std::move(action); }
    void set_cancel_action(std::function<void()> action) { cpp_cancel_ = std::move(action); }

    // The actions run at once, before the fade starts.
    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void close();
    Q_INVOKABLE void after_close();

signals:
    void text_changed();
    void ok_text_changed();
    void cancel_text_changed();
    void confirm_action_changed();
    void cancel_action_changed();
    void confirm_args_changed();
    void closing_changed();

private:
    // False once either button has acted.
    bool disarm();
    void call(QJSValue function, const QJSValueList &arguments);

    QString text_;
    QString ok_text_;
    QString cancel_text_;
    QJSValue confirm_action_;
    QJSValue cancel_action_;
    QVariant confirm_args_;
    std::function<void(const QVariantMap &)> cpp_confirm_;
    std::function<void()> cpp_cancel_;
    bool armed_ = true;
    bool closing_ = false;
    bool closed_ = false;
};
