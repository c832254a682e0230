/*
 * Measures, filters and cuts the text of input fields in code points, not UTF-16 units. The
 * counting, cutting and digit loops step by code_point_width, so a surrogate pair is one step.
 * admit_number first checks for digits and then goes through admit_text, which filters before it
 * cuts. No state is kept here between calls.
 */
#include "appcode/forms/form_text.h"

#include "appcode/outside_text.h"

#include <QChar>

#include <limits>

namespace form_text {

namespace {

// Length in UTF-16 units of the code point that starts at `at`.
qsizetype code_point_width(QStringView text, qsizetype at)
{
    // A surrogate without its partner, such as a high one at the end of the text, counts as one
    // unit, so the loops still advance.
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return 2;
    return 1;
}

char32_t code_point_at(QStringView text, qsizetype at)
{
    if (code_point_width(text, at) == 2)
        return QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return text.at(at).unicode();
}

}  // namespace

qsizetype code_point_count(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at += code_point_width(text, at))
        ++count;
    return count;
}

QString first_code_points(QStringView text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken)
        end += code_point_width(text, end);
    return text.left(end).toString();
}

bool all_decimal_digits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype at = 0; at < text.size(); at += code_point_width(text, at))
        if (QChar::category(code_point_at(text, at)) != QChar::Number_DecimalDigit)
            return false;
    return true;
}

std::optional<qint64> decimal_value(QStringView text)
{
    if (!all_decimal_digits(text))
        return std::nullopt;
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (qsizetype at = 0; at < text.size(); at += code_point_width(text, at)) {
        const int digit = QChar::digitValue(code_point_at(text, at));
        // Tested before the multiplication, since signed overflow is undefined. With value
        // 922337203685477580 a digit 7 passes and gives exactly the maximum, while 8 lowers the
        // limit to 922337203685477579 and the text has no value.
        if (value > (top - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QString admit_text(QStringView insertion, qsizetype held, qsizetype max_chars)
{
    // The store keeps no name that breaks the rule for outside names (a restore could not bring
    // it back), so such characters never go in.
    QString kept;
    kept.reserve(insertion.size());
    for (const QChar ch : insertion)
        if (outside_text::allowed(ch.unicode()))
            kept += ch;
    // Counted after the filter, so dropped characters use no room. With 8 held and a maximum of
    // 10, five kept characters are cut to two; a full field takes nothing.
    const qsizetype length = code_point_count(kept);
    if (held + length <= max_chars)
        return kept;
    const qsizetype room = max_chars - held;
    return room > 0 ? first_code_points(kept, room) : QString();
}

QString admit_number(QStringView insertion, qsizetype held, qsizetype max_chars)
{
    if (!all_decimal_digits(insertion))
        return {};  // a mixed text loses its digits too
    return admit_text(insertion, held, max_chars);
}

QString single_line(QString text)
{
    // The pair goes first; otherwise one CR LF line break would become two spaces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace form_text
