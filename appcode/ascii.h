#pragma once
// Character classes of the plain ASCII range, for texts read by hand: stored ids, language codes,
// markup values, escapes. QChar's own classes (isDigit, isLetter) take in every script.

#include <QChar>
#include <QStringView>

#include <algorithm>

namespace ascii {

inline bool is_digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline bool is_letter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

inline bool is_letter_or_digit(QChar c)
{
    return is_letter(c) || is_digit(c);
}

// The value of a hexadecimal digit, or -1.
inline int hex_value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

inline bool is_hex_digit(QChar c)
{
    return hex_value(c) >= 0;
}

// A text of one or more characters, all of the class.
template <typename Class>
bool all_of(QStringView text, Class of_class)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), of_class);
}

}  // namespace ascii
