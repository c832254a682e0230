#pragma once
// What counts as a language code: letters, an optional region, character set and modifier
// ("pl", "de_DE", "en_US.ISO8859-1", "sr@latin"). Codes become folder names under "locale",
// so nothing else (no separators, no "..") may pass.

#include <QRegularExpression>
#include <QString>

inline bool is_plain_language_code(const QString &code)
{
    static const QRegularExpression shape(
        QStringLiteral("\\A[A-Za-z]{2,8}(_[A-Za-z0-9]{2,3})?(\\.[A-Za-z0-9-]{1,20})?(@[A-Za-z0-9]{1,20})?\\z"));
    return shape.match(code).hasMatch();
}
