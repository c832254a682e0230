// The rules under the fields' text: digits of any script and the markup the labels show.

#include "tests/appcode/forms/tst_forms.h"

#include "appcode/forms/form_text.h"
#include "appcode/forms/markup.h"

#include <QtTest>

#include <optional>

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
    QTest::newRow("superscript is no decimal digit") << QString::fromUtf8("²") << std::optional<qint64>();
    QTest::newRow("roman numeral is no decimal digit") << QString::fromUtf8("Ⅻ") << std::optional<qint64>();
    QTest::newRow("sign") << "-5" << std::optional<qint64>();
    QTest::newRow("space") << " 5" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    QTest::newRow("too large") << "9223372036854775808" << std::optional<qint64>();
}

void TestFormText::decimal_value()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(form_text::decimal_value(text), expected);
}

void TestFormText::markup_to_rich_text_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text is escaped") << "a < b & c" << "a &lt; b &amp; c";
    QTest::newRow("required caption")
        << "[color=#FF6666]Name[/color]" << "<span style=\"color:#FF6666\">Name</span>";
    QTest::newRow("icon before a label")
        << "[size=20][font=res/vevadod.otf]X[/font][/size]   Wood"
        << "<span style=\"font-family:'vevadod';font-size:20px\">X</span>&nbsp;&nbsp;&nbsp;Wood";
    QTest::newRow("second line in grey")
        << "Pedal\n[color=#666666]00:11[/color]" << "Pedal<br><span style=\"color:#666666\">00:11</span>";
    QTest::newRow("overlapping tags close each its own")
        << "[b]a[i]b[/b]c[/i]"
        << "<span style=\"font-weight:bold\">a</span><span style=\"font-weight:bold;font-style:italic\">b</span>"
           "<span style=\"font-style:italic\">c</span>";
    QTest::newRow("unknown tag shows literally") << "[blink]x" << "[blink]x";
    QTest::newRow("escapes") << "&bl;b&br; &amp;" << "[b] &amp;";
    QTest::newRow("markup inside outside text stays text")
        << "[color=#FF6666]<b>[/color]" << "<span style=\"color:#FF6666\">&lt;b&gt;</span>";
    QTest::newRow("alpha moves to the front") << "[color=#11223344]x[/color]" << "<span style=\"color:#44112233\">x</span>";
}

void TestFormText::markup_to_rich_text()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);
    QCOMPARE(::markup_to_rich_text(markup), expected);
}
