#pragma once
// The account row: the installation's device id and, while logged in, the account name and token.

#include "appcode/models/models.h"

#include <QUuid>
#include <QVariantMap>

#include <optional>

class UserQueries
{
public:
    static const Model &model() { return models::User(); }

    // The first account row; none when there is none or it cannot be read. A token that an earlier
    // version stored in plain is sealed here.
    std::optional<Record> get_data() const;
    // Both throw when the table has no row.
    Record logout() const;
    Record update_token(const QString &username, const QUuid &token) const;

    // MainApp.user_data: "id", "username" (text or none), "device_uuid" and "token" (36-character
    // texts, the token none while logged out); an empty map without a row, which reads as logged out.
    static QVariantMap as_user_data(const std::optional<Record> &row);
};
