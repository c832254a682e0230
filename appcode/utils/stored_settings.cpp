/*
 * Judges a stored value by its type, with invalid and null values false.
 */
#include "appcode/utils/stored_settings.h"

bool is_truthy(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
        // Even "0" and "false" count as true here, unlike with toBool().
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
