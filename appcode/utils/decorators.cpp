#include "appcode/utils/decorators.h"

#include "main_app.h"

namespace {
std::function<void()> &opener_slot()
{
    static std::function<void()> opener;
    return opener;
}

bool is_set(const QVariant &value)
{
    return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}
}  // namespace

bool is_logged_user(const QVariantMap &user_data)
{
    return is_set(user_data.value(QStringLiteral("token"))) && is_set(user_data.value(QStringLiteral("username")));
}

bool app_user_logged_in()
{
    const MainApp *app = MainApp::instance();
    return app && is_logged_user(app->user_data);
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
