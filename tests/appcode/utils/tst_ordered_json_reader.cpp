// The ordered JSON reader gives what ordered_json's own parser gives, member order and repeated
// names included, and refuses what it refuses.

#include "appcode/json/ordered_json_reader.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {

// An object of `count` members named in a scrambled order, each name given twice when `repeat`.
std::string many_members(int count, bool repeat)
{
    std::string text = "{";
    for (int round = 0; round < (repeat ? 2 : 1); ++round)
        for (int i = 0; i < count; ++i) {
            // A length above 1 means a member already follows the brace, so the comma goes before
            // every member but the first, across both rounds.
            if (text.size() > 1)
                text += ", ";
            // 7919 shares no factor with 200 or 300, the counts used below, so no name repeats
            // within a round: with 300 the names run k0, k119, k238, k57. The value carries the
            // round, so for a repeated name it tells whether the later value, the one starting
            // with 1, replaced the earlier.
            text += "\"k" + std::to_string(i * 7919 % count) + "\": [" + std::to_string(round)
                    + ", {\"x\": " + std::to_string(i) + "}]";
        }
    return text + "}";
}

}  // namespace

class TestOrderedJsonReader : public QObject
{
    Q_OBJECT
private slots:
    void reads_as_the_plain_parser_does_data();
    void reads_as_the_plain_parser_does();
};

void TestOrderedJsonReader::reads_as_the_plain_parser_does_data()
{
    QTest::addColumn<QByteArray>("text");
    // 18446744073709551615 is the largest unsigned 64-bit number, and the last two escapes are a
    // surrogate pair for one character, U+1F3B5.
    QTest::newRow("scalars") << QByteArray(
        "[null, true, false, -5, 18446744073709551615, 1.5e3, \"\\u00e9\\ud83c\\udfb5\"]");
    QTest::newRow("order kept, not sorted") << QByteArray(R"({"zeta": 1, "alpha": {"b": 2, "a": [3, {}]}, "mid": []})");
    QTest::newRow("a name given twice: first place, last value") << QByteArray(R"({"b": 1, "a": 2, "b": {"c": 3}, "a": 4})");
    // Sixteen names are in when "a" comes again; "q" is then the seventeenth, and "p" repeats
    // after it, so both sides of that step are tried.
    QTest::newRow("a name given again just as the object grows large")
        << QByteArray(R"({"a": 0, "b": 1, "c": 2, "d": 3, "e": 4, "f": 5, "g": 6, "h": 7, "i": 8, "j": 9,)"
                      R"( "k": 10, "l": 11, "m": 12, "n": 13, "o": 14, "p": 15, "a": 16, "q": 17, "p": 18})");
    QTest::newRow("a name given twice in a large object") << QByteArray::fromStdString(many_members(300, true));
    QTest::newRow("200 members in order") << QByteArray::fromStdString(many_members(200, false));
    QTest::newRow("empty name") << QByteArray(R"({"": 1, "x": {"": 2}})");
    QTest::newRow("a bare scalar") << QByteArray("42");
    QTest::newRow("text after the value") << QByteArray("{} {}");
    QTest::newRow("unclosed") << QByteArray(R"({"a": [1, 2)");
    QTest::newRow("closes before it opens") << QByteArray("][");
    QTest::newRow("trailing comma") << QByteArray("[1, 2,]");
    QTest::newRow("number too large for a double") << QByteArray("[1e999]");
    QTest::newRow("invalid UTF-8 in a text") << QByteArray("[\"\xff\"]");
    QTest::newRow("empty text") << QByteArray();
}

void TestOrderedJsonReader::reads_as_the_plain_parser_does()
{
    QFETCH(QByteArray, text);
    const std::string bytes = text.toStdString();
    // With exceptions off, a text the parser refuses comes back as a discarded value instead of a
    // throw.
    const ordered_json expected = ordered_json::parse(bytes, nullptr, false);
    const std::optional<ordered_json> read = ordered_json_reader::read(bytes);
    QCOMPARE(read.has_value(), !expected.is_discarded());
    if (read) {
        QCOMPARE(read->dump(), expected.dump());  // the text shows the members' order
        QCOMPARE(*read, expected);
    }
}

QTEST_GUILESS_MAIN(TestOrderedJsonReader)
#include "tst_ordered_json_reader.moc"
