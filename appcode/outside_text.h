#pragma once
// The one rule for names that come from outside (the web service's values, a restored library's
// song and playlist names): a name is shown on one line and written to one log or header line,
// so it holds no control character (C0, DEL, C1), no line or paragraph separator, and no
// direction override or isolate, which would reorder the text around it. Other invisible
// characters (zero-width space and joiners, direction marks) stay: scripts and emoji need them,
// and none of them breaks a line or reorders what follows.

#include <QStringView>

#include <string_view>

namespace outside_text {

constexpr bool allowed(char32_t code_point)
{
    return !(code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f) || code_point == 0x2028 || code_point == 0x2029
             || (code_point >= 0x202a && code_point <= 0x202e) || (code_point >= 0x2066 && code_point <= 0x2069));
}

// Every character refused lies in the basic plane, so the UTF-16 units can be judged one by one.
inline bool fits(QStringView text)
{
    for (const QChar ch : text)
        if (!allowed(ch.unicode()))
            return false;
    return true;
}

// The same rule on well-formed UTF-8 (as a JSON reader hands it over), read byte by byte: the
// refused characters are one byte below 0x80, C2 80 to C2 9F, E2 80 A8 to E2 80 AE and
// E2 81 A6 to E2 81 A9.
inline bool fits_utf8(std::string_view text)
{
    const auto byte = [&](std::size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned lead = byte(i);
        if (lead < 0x20 || lead == 0x7f)
            return false;
        if (lead == 0xc2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f)
            return false;
        if (lead == 0xe2 && byte(i + 1) == 0x80 && byte(i + 2) >= 0xa8 && byte(i + 2) <= 0xae)
            return false;
        if (lead == 0xe2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xa6 && byte(i + 2) <= 0xa9)
            return false;
    }
    return true;
}

}  // namespace outside_text
