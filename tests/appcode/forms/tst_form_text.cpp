// The rules under the fields' text: digits of any script spell numbers.

#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_text.h"

#include <QtTest>

#include <optional>

// The table stores each expected value by its Qt meta type, so the optional is declared as one
// here. An empty optional in a row means the text is refused.
Q_DECLARE_METATYPE(std::optional<qint64>)

void TestFormText::decimal_value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("ascii with a leading zero") << "030" << std::optional<qint64>(30);
    QTest::newRow("arabic-indic") << QString::fromUtf8("١٢") << std::optional<qint64>(12);
    QTest::newRow("devanagari") << QString::fromUtf8("१२३") << std::optional<qint64>(123);
    // Mathematical bold digits lie outside the basic plane: two UTF-16 units each.
    QTest::newRow("digits beyond the basic plane") << QString::fromUtf8("𝟏𝟐") << std::optional<qint64>(12);
    QTest::newRow("mixed scripts still spell a number") << QString::fromUtf8("1٢") << std::optional<qint64>(12);
    // Superscripts and roman numerals carry a numeric value in Unicode but are not decimal digits,
    // so they must give nothing, not 2 or 12.
    QTest::newRow("superscript is no decimal digit") << QString::fromUtf8("²") << std::optional<qint64>();
    QTest::newRow("roman numeral is no decimal digit") << QString::fromUtf8("Ⅻ") << std::optional<qint64>();
    QTest::newRow("sign") << "-5" << std::optional<qint64>();
    QTest::newRow("space") << " 5" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
    // This row and the next stand on either side of the qint64 limit: the largest value is still
    // read, and one more must give nothing, not a wrapped or clamped number.
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    QTest::newRow("too large") << "9223372036854775808" << std::optional<qint64>();
}

// Comparing optionals keeps a refusal apart from a zero.
void TestFormText::decimal_value()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(form_text::decimal_value(text), expected);
}
