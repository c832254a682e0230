/*
 * Connects two account popups to the server client: one sends the typed login and closes when the
 * client calls back, the other shows the user name and logs out locally. The client is held
 * through a QPointer set from outside, so it may be null at any time and each use checks it first.
 */
#include "appcode/forms/popups/account.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/queries/user.h"

QString PopupLoginForm::register_url()
{
    return Const::url(QStringLiteral("DRAVNO1"));
}

void PopupLoginForm::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

void PopupLoginForm::set_server_api(ServerApi *value)
{
    if (value == server_api_)
        return;
    server_api_ = value;
    emit server_api_changed();
}

void PopupLoginForm::save_values(const FormValues &values)
{
    if (!server_api_)
        return;
    QString username, password;
    for (const auto &[field, value] : values) {
        if (field == QLatin1String("username"))
            username = value.toString();
        else if (field == QLatin1String("password"))
            password = value.toString();
    }
    // The callback may run after the popup is gone; the guard is then null and nothing is
    // dismissed.
    const QPointer<PopupLoginForm> self(this);
    server_api_->send_onboard_device(username, password, this, [self] {
        if (self)
            self->dismiss();
    });
}

void PopupOnlineAccount::set_title(const QString &value)
{
    if (value == title_)
        return;
    title_ = value;
    emit title_changed();
}

void PopupOnlineAccount::set_server_api(ServerApi *value)
{
    if (value == server_api_)
        return;
    server_api_ = value;
    emit server_api_changed();
    // A null client clears the name.
    const QString name = server_api_ ? server_api_->user_data().value(QStringLiteral("username")).toString() : QString();
    if (name != username_) {
        username_ = name;
        emit username_changed();
    }
}

void PopupOnlineAccount::_logout()
{
    // A std::exception from the logout is only logged; the account is still reloaded and the popup
    // still closes.
    try {
        UserQueries().logout();
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("logout failed:"), QString::fromUtf8(error.what()));
    }
    if (server_api_)
        server_api_->reload_account();
    dismiss();
}
