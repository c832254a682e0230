#include "appcode/utils/stored_settings.h"

#include "appcode/queries/setting.h"
#include "main_app.h"

QVariantMap stored_map_setting(const QString &name)
{
    const MainApp *app = MainApp::instance();
    if (!app)
        return {};
    // The settings row is read afresh: callers store a new value first, then rebuild from it.
    if (app->queries_settings)
        return store_values::to_variant_map(app->queries_settings->get_setting(name));
    return app->settings().value(name).toMap();
}

bool is_truthy(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !value.toList().isEmpty();
    default:
        return value.toBool();
    }
}
