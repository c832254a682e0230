/*
 * The login check and the box opener sit in two process-wide slots. Until they are filled, the
 * user counts as logged out and opening the box does nothing.
 */
#include "appcode/utils/decorators.h"

namespace {
std::function<void()> &opener_slot()
{
    static std::function<void()> opener;
    return opener;
}

std::function<bool()> &check_slot()
{
    static std::function<bool()> check;
    return check;
}

bool is_set(const QVariant &value)
{
    // A number 0 counts as set, since its text is "0"; a null or empty text does not.
    return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}
}  // namespace

bool is_logged_user(const QVariantMap &user_data)
{
    return is_set(user_data.value(QStringLiteral("token"))) && is_set(user_data.value(QStringLiteral("username")));
}

bool app_user_logged_in()
{
    return check_slot() && check_slot()();
}

void set_logged_in_check(std::function<bool()> check)
{
    check_slot() = std::move(check);
}

void open_not_logged_in_box()
{
    if (opener_slot())
        opener_slot()();
}

void set_not_logged_in_box_opener(std::function<void()> opener)
{
    opener_slot() = std::move(opener);
}
