/*
 * Pins down the program's constants and lookup tables: the choices for language, sample,
 * footswitch, count and division, the note names, the links and the click sounds. Each test
 * compares a whole table or its telling entries with literal values written here, so a changed
 * order, spelling or number fails a test. The tests share no state and can run in any order.
 */
#include "appcode/const.h"

#include <QtTest>

using namespace Const;

class TestConst : public QObject
{
    Q_OBJECT
private slots:
    void choices_put_the_value_first();
    void language_membership_is_by_exact_name_data();
    void language_membership_is_by_exact_name();
    void count_and_division_choices_keep_their_order();
    void operations_return_fresh_containers();
    void midi_note_names_data();
    void midi_note_names();
    void links_keep_their_keys_and_pages();
    void sound_table_has_no_silent_strength();
};

void TestConst::choices_put_the_value_first()
{
    using Choices = QList<QPair<QString, QString>>;
    // In each pair the first text is the value and the second is the name, so has_value("cowbell")
    // holds while has_value("COWBELL") does not.
    QCOMPARE(ChoicesLanguageEnum::choices(), (Choices{{"English", "EN"}, {"Polski", "PL"}, {"Deutsch", "DE"}}));
    QCOMPARE(ChoicesSampleNameEnum::choices(), (Choices{{"default", "DEFAULT"}, {"cowbell", "COWBELL"}, {"wood", "WOOD"}}));
    QCOMPARE(ChoicesFootswitchConnectionEnum::choices(), (Choices{{"None", "NONE"}, {"BT", "BLUETOOTH"}, {"USB", "USB"}}));
    QVERIFY(ChoicesSampleNameEnum::has_value("cowbell"));
    QVERIFY(!ChoicesSampleNameEnum::has_value("COWBELL"));
}

void TestConst::language_membership_is_by_exact_name_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("member");
    QTest::newRow("EN") << "EN" << true;
    QTest::newRow("PL") << "PL" << true;
    QTest::newRow("DE") << "DE" << true;
    QTest::newRow("value is no name") << "English" << false;
    QTest::newRow("lower case") << "pl" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("unsupported") << "FR" << false;
}

void TestConst::language_membership_is_by_exact_name()
{
    QFETCH(QString, code);
    QFETCH(bool, member);
    // Both lookups must agree: a code that has_name turns down must also give an empty optional
    // from value_of.
    QCOMPARE(ChoicesLanguageEnum::has_name(code), member);
    QCOMPARE(ChoicesLanguageEnum::value_of(code).has_value(), member);
}

void TestConst::count_and_division_choices_keep_their_order()
{
    const auto counts = MetronomeConst::get_choices_count_to();
    QCOMPARE(counts.size(), 12);
    QCOMPARE(counts.first(), (QPair<QString, int>{"1", 1}));
    QCOMPARE(counts.last(), (QPair<QString, int>{"12", 12}));
    QCOMPARE(MetronomeConst::get_choices_initial_count_to(), (QPair<QString, int>{"4", 4}));

    QStringList labels;
    QList<int> divisions;
    for (const auto &[label, division] : MetronomeConst::get_choices_division()) {
        labels << label;
        divisions << division;
    }
    // A label ending in t carries 3/2 of its number: 2t gives 3, 4t gives 6 and 8t gives 12. That
    // is why the labels, in this order, give rising divisions.
    QCOMPARE(labels, (QStringList{"2t", "4", "4t", "8", "8t", "16"}));
    QCOMPARE(divisions, (QList<int>{3, 4, 6, 8, 12, 16}));
    QCOMPARE(MetronomeConst::get_supported_divisions(), divisions);
    QCOMPARE(MetronomeConst::get_choices_initial_division(), (QPair<QString, int>{"4", 4}));
}

void TestConst::operations_return_fresh_containers()
{
    QList<int> first = MetronomeConst::get_initial_click_order();
    // Changes the returned list and then asks again; if callers shared one list, the second answer
    // would end in 3.
    first.append(3);
    QCOMPARE(MetronomeConst::get_initial_click_order(), (QList<int>{2, 1, 1, 1}));
    QVERIFY(MetronomeConst::get_initial_song_order().isEmpty());
}

void TestConst::midi_note_names_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<QString>("name");
    QTest::newRow("lowest") << 0 << "C-1";
    // The name comes from the remainder by 12 and the octave from the quotient less one: 60 is 5 *
    // 12 + 0, which gives C4, and 127 is 10 * 12 + 7, which gives G9.
    QTest::newRow("sharp") << 1 << "C#-1";
    QTest::newRow("end of octave -1") << 11 << "B-1";
    QTest::newRow("octave 0") << 12 << "C0";
    QTest::newRow("middle C") << 60 << "C4";
    QTest::newRow("concert A") << 69 << "A4";
    QTest::newRow("highest") << 127 << "G9";
}

void TestConst::midi_note_names()
{
    QFETCH(int, note);
    QFETCH(QString, name);
    QCOMPARE(MIDI_NOTES().size(), 128);
    QCOMPARE(MIDI_NOTES().at(note), name);
}

void TestConst::links_keep_their_keys_and_pages()
{
    QStringList keys;
    for (const auto &entry : URLS()) {
        keys << entry.first;
        QVERIFY2(QUrl(entry.second).isValid() && !QUrl(entry.second).isRelative(), qPrintable(entry.second));
    }
    QCOMPARE(keys,
             (QStringList{"ZELTAMAR_WEBSITE", "REPORT_BUG_OR_SUGGESTION", "DRAVNO1", "BECOME_PARTNER", "BUYMEACOFFE"}));
    const QString site = url("ZELTAMAR_WEBSITE");
    // A path that starts with a slash replaces the whole path of the site, so only the scheme and
    // host have to match and the site link may have a path of its own.
    QCOMPARE(url("REPORT_BUG_OR_SUGGESTION"), QUrl(site).resolved(QUrl("/contact/")).toString());
    QCOMPARE(url("BECOME_PARTNER"), QUrl(site).resolved(QUrl("/partners/")).toString());
    // An unknown key gives an empty text and no exception.
    QVERIFY(url("NO_SUCH_LINK").isEmpty());
}

void TestConst::sound_table_has_no_silent_strength()
{
    QList<int> strengths;
    for (const auto &[strength, pattern] : SOUND_TABLE()) {
        strengths << strength;
        // The braces mark the place of the sample's folder, as in ./res/snd/wood/click_accent.wav.
        QVERIFY(pattern.startsWith("./res/snd/{}/click_") && pattern.endsWith(".wav"));
    }
    QCOMPARE(strengths, (QList<int>{1, 2, 3}));
    QCOMPARE(DEFAULT_PREFERENCES_VALUE().size(), size_t(11));
}

// Needs no display, as it creates only a QCoreApplication. The include after it brings in the moc
// output, needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestConst)
#include "tst_const.moc"
