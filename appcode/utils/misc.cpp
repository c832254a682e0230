#include "appcode/utils/misc.h"

#include "appcode/const.h"
#include "main_app.h"

#include <cstdio>

namespace misc_detail {

bool debug_enabled()
{
    const MainApp *app = MainApp::instance();
    return app && app->debug();
}

void write_line(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace misc_detail

void print_line(const QString &line)
{
    misc_detail::write_line(line);
}

QVariant get_preference(const QString &preference_name)
{
    const MainApp *app = MainApp::instance();
    if (app) {
        const QVariantMap &stored = app->preferences();
        if (stored.contains(preference_name))
            return stored.value(preference_name);
    }
    for (const auto &[name, value] : Const::DEFAULT_PREFERENCES_VALUE())
        if (name == preference_name)
            return value;
    return {};
}
