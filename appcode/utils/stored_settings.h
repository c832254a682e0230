#pragma once
// Reading stored settings the way the re-initialisers need them.

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The stored setting as a dictionary, read from the settings row; an empty one when it is empty or missing.
QVariantMap stored_map_setting(const QString &name);
// Truth of a stored value as the settings use it: a text counts when it is not empty.
bool is_truthy(const QVariant &value);
