#include "appcode/utils/stored_settings.h"

#include "main_app.h"

QVariantMap stored_map_setting(const QString &name)
{
    const MainApp *app = MainApp::instance();
    return app ? app->settings().value(name).toMap() : QVariantMap{};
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
