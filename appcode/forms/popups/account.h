#pragma once
// The popups of the online account: the login form, and the account popup that shows who is
// logged in and logs out. Both reach the service and the account row through the client.

#include "appcode/forms/form_mixins.h"
#include "appcode/utils/network/server_api.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PopupLoginForm : public PopupFormMixin
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupLoginFormBase)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    Q_PROPERTY(ServerApi *server_api READ server_api WRITE set_server_api NOTIFY server_api_changed)
    Q_PROPERTY(QString name READ name CONSTANT)
    // The page where an account is made.
    Q_PROPERTY(QString register_url READ register_url CONSTANT)

public:
    explicit PopupLoginForm(QQuickItem *parent = nullptr) : PopupFormMixin(parent) {}

    QString title() const { return title_; }
    void set_title(const QString &value);
    ServerApi *server_api() const { return server_api_; }
    void set_server_api(ServerApi *value);
    static QString name() { return QStringLiteral("Log in to online account"); }
    static QString register_url();

signals:
    void title_changed();
    void server_api_changed();

protected:
    // The typed values go to the service as they are: no trimming, no change of case.
    void save_values(const FormValues &values) override;

private:
    QString title_;
    QPointer<ServerApi> server_api_;
};

class PopupOnlineAccount : public PopupFormMixin
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupOnlineAccountBase)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    Q_PROPERTY(ServerApi *server_api READ server_api WRITE set_server_api NOTIFY server_api_changed)
    // The account's name, read when the client is given; the popup does not follow later changes.
    Q_PROPERTY(QString username READ username NOTIFY username_changed)

public:
    explicit PopupOnlineAccount(QQuickItem *parent = nullptr) : PopupFormMixin(parent) {}

    QString title() const { return title_; }
    void set_title(const QString &value);
    ServerApi *server_api() const { return server_api_; }
    void set_server_api(ServerApi *value);
    QString username() const { return username_; }

    // A local change only: the service is not told. The device id stays for the next login.
    Q_INVOKABLE void _logout();

signals:
    void title_changed();
    void server_api_changed();
    void username_changed();

private:
    QString title_;
    QString username_;
    QPointer<ServerApi> server_api_;
};
