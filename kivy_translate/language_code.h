#pragma once
// What counts as a language code: letters, an optional region, character set and modifier
// ("pl", "de_DE", "en_US.ISO8859-1", "sr@latin"). Codes become folder names under "locale",
// so nothing else (no separators, no "..") may pass.
// Read by hand rather than by a regular expression: it is checked at every start, and the
// expression engine would be loaded for it alone.

#include "appcode/ascii.h"

#include <QString>

inline bool is_plain_language_code(const QString &code)
{
    const auto charset = [](QChar c) { return ascii::is_letter_or_digit(c) || c == u'-'; };
    qsizetype at = 0;
    // At most `most` characters of a kind from `at`; false when fewer than `least`.
    const auto run = [&](auto of_kind, qsizetype least, qsizetype most) {
        const qsizetype from = at;
        while (at < code.size() && at - from < most && of_kind(code[at]))
            ++at;
        return at - from >= least;
    };
    // An optional part: its mark, then its run.
    const auto part = [&](char16_t mark, auto of_kind, qsizetype least, qsizetype most) {
        if (at == code.size() || code[at] != mark)
            return true;
        ++at;
        return run(of_kind, least, most);
    };
    return run(ascii::is_letter, 2, 8) && part(u'_', ascii::is_letter_or_digit, 2, 3) && part(u'.', charset, 1, 20)
           && part(u'@', ascii::is_letter_or_digit, 1, 20) && at == code.size();
}
