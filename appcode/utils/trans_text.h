#pragma once
// The translation of a message key, for texts built in C++.

#include <QString>

QString trans_text(const QString &key);
