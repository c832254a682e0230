#pragma once
// Stands in for an online-account feature while nobody is logged in: "You have to be logged in",
// with "Log in" (the login form) and "Close". The login guard has it made and opened.

#include "appcode/widgets/popup_box.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class NotLoggedInBox : public PopupBox
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NotLoggedInBoxBase)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
    Q_PROPERTY(QString action_text READ action_text WRITE set_action_text NOTIFY action_text_changed)
    Q_PROPERTY(QString ok_text READ ok_text WRITE set_ok_text NOTIFY ok_text_changed)

public:
    explicit NotLoggedInBox(QQuickItem *parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString &value);
    QString action_text() const { return action_text_; }
    void set_action_text(const QString &value);
    QString ok_text() const { return ok_text_; }
    void set_ok_text(const QString &value);

    // Asks for the login form, titled "Online account", then goes without the fade, so no box
    // is left behind the form.
    Q_INVOKABLE void open_login_popup();

signals:
    void text_changed();
    void action_text_changed();
    void ok_text_changed();
    // Whoever made the box opens the login form with this title.
    void login_popup_requested(const QString &title);

private:
    QString text_;
    QString action_text_;
    QString ok_text_;
};
