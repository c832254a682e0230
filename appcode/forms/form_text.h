#pragma once
// The rules behind the form fields' text, free of any widget: how long a text is, what a number
// field admits, what a typed insertion may add, and the value a number text spells.

#include <QString>
#include <QStringView>

#include <optional>

namespace form_text {

// Characters as the form counts them: code points, so a surrogate pair counts once.
qsizetype code_point_count(QStringView text);
// The first `count` code points of `text`; a pair is never split.
QString first_code_points(QStringView text, qsizetype count);

// Non-empty, and every code point a decimal digit of any script (Unicode category Nd).
bool all_decimal_digits(QStringView text);
// The whole number the digits spell, each counting its digit value ("١٢" is 12); none when the
// text is not all_decimal_digits or the number does not fit in 64 bits.
std::optional<qint64> decimal_value(QStringView text);

// What of an insertion goes in when the field holds `held` code points (a selection the
// insertion replaces already left out): the first code points that still fit in `max_chars`, less
// the characters a name from outside may not hold (controls, separators, direction overrides).
QString admit_text(QStringView insertion, qsizetype held, qsizetype max_chars);
// As admit_text, for a number field: an insertion that is not wholly digits is dropped whole.
QString admit_number(QStringView insertion, qsizetype held, qsizetype max_chars);

// Pasted text as a single-line field takes it: each line break becomes one space.
QString single_line(QString text);

}  // namespace form_text
