/*
 * Reads the account row and rewrites its name and token. Each call fetches the row anew, so
 * nothing is kept between calls. A read turns an exception into an empty result, while the two
 * writing calls let it through to their caller. The last method turns a row, or none, into a plain
 * map with the ids as text.
 */
#include "appcode/queries/user.h"

#include "appcode/models/token_vault.h"

#include <QUuid>

#include <cstdio>

namespace {

// An empty table throws here, so logout() and update_token() change an existing row and never
// create one.
Record first_row()
{
    std::vector<Record> rows = models::User().select(QStringLiteral("LIMIT 1"));
    if (rows.empty())
        throw DoesNotExist(QStringLiteral("User instance matching query does not exist"));
    return std::move(rows.front());
}

QVariant uuid_text(const QVariant &value)
{
    if (value.typeId() == QMetaType::QUuid)
        return value.toUuid().toString(QUuid::WithoutBraces);
    if (value.isNull() || !value.isValid())
        return {};
    return value.toString();
}

// A token an earlier version stored in plain is sealed as soon as it has been read.
void seal_plain_token(Record &row)
{
    if (row.value(QStringLiteral("token")).isNull())
        return;
    // Asks the table itself: the check needs the text as stored, not the value the record hands
    // out.
    QSqlQuery query = store_exec(QStringLiteral("SELECT \"token\" FROM \"user\" WHERE \"id\" = ?"), {row.id()});
    if (!query.next() || token_vault::is_sealed(query.value(0).toString()))
        return;
    // Ends the SELECT before the same table is written.
    query.finish();
    row.save();
}

}  // namespace

std::optional<Record> UserQueries::get_data() const
{
    try {
        std::vector<Record> rows = model().select(QStringLiteral("LIMIT 1"));
        if (rows.empty())
            return std::nullopt;
        // An exception thrown while sealing also ends in the catch below, so the caller then gets
        // none.
        seal_plain_token(rows.front());
        return std::move(rows.front());
    } catch (const std::exception &) {
        return std::nullopt;  // no table, no database: logged out
    }
}

Record UserQueries::logout() const
{
    Record row = first_row();
    // Only the name and token are cleared; device_uuid belongs to the installation and outlasts
    // the login.
    row.set(QStringLiteral("username"), QVariant());
    row.set(QStringLiteral("token"), QVariant());
    row.save();
    return row;
}

Record UserQueries::update_token(const QString &username, const QUuid &token) const
{
    Record row = first_row();
    row.set(QStringLiteral("username"), username);
    row.set(QStringLiteral("token"), token);
    row.save();
    return row;
}

QVariantMap UserQueries::as_user_data(const std::optional<Record> &row)
{
    if (!row)
        return {};
    return {
        {QStringLiteral("id"), row->id()},
        {QStringLiteral("username"), row->value(QStringLiteral("username"))},
        {QStringLiteral("device_uuid"), uuid_text(row->value(QStringLiteral("device_uuid")))},
        {QStringLiteral("token"), uuid_text(row->value(QStringLiteral("token")))},
    };
}
