#pragma once
// The login guard: an action that needs the online account runs only while the user is logged
// in; otherwise the not-logged-in box invites the user to log in.

#include <QVariantMap>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Logged in exactly when the account row's token and username are both set and not empty.
bool is_logged_user(const QVariantMap &user_data);
bool app_user_logged_in();
// How app_user_logged_in learns the answer; the application installs it at start-up.
void set_logged_in_check(std::function<bool()> check);
// Shows the not-logged-in box; the application installs the opener, which has the window make one.
void open_not_logged_in_box();
void set_not_logged_in_box_opener(std::function<void()> opener);

// Wraps `func`; the test is made at every call, so a login or logout counts at once. An error
// of `func` reaches the caller unchanged. The wrapped action returns func's result, or nothing
// (an empty optional) when the user is not logged in.
template <typename Func>
auto require_logged_user(Func func)
{
    return [func = std::move(func)](auto &&...args) {
        using Result = std::invoke_result_t<Func, decltype(args)...>;
        if constexpr (std::is_void_v<Result>) {
            if (app_user_logged_in())
                std::invoke(func, std::forward<decltype(args)>(args)...);
            else
                open_not_logged_in_box();
        } else {
            if (app_user_logged_in())
                return std::optional<Result>(std::invoke(func, std::forward<decltype(args)>(args)...));
            open_not_logged_in_box();
            return std::optional<Result>();
        }
    };
}
