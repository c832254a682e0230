#pragma once
// Reading stored settings the way the re-initialisers need them.

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Truth of a stored value as the settings use it: a text counts when it is not empty.
bool is_truthy(const QVariant &value);
