/*
 * Tests the translation layer from the bottom up: reading binary message catalogues, finding and
 * switching them by language code, then the application's own switch with its table, stored
 * setting and QML labels. Fixtures are PO texts compiled by the external msgfmt tool, or byte
 * arrays patched or laid out by hand where a damaged file is wanted. Lookup tests put catalogues
 * under a temporary "locale" folder and make its parent the working directory, because catalogues
 * are found by relative path. The current language outlives a single test, so the lookup and
 * switch classes reset it with Trans::use_keys(). The main function runs the three test classes in
 * turn and combines their results.
 */
#include "appcode/services/shell_state.h"
#include "kivy_translate/kvtranslate.h"
#include "kivy_translate/language_code.h"
#include "kivy_translate/mo_catalogue.h"
#include "main_app.h"
#include "translations/translations.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <random>

// Registers a statically linked QML module, which the "import Zeltamar" in the label test relies
// on.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Compiles PO text with msgfmt into `mo_path`, in the given byte order.
bool compile_po(const QByteArray &po, const QString &mo_path, const QString &endianness = QStringLiteral("little"))
{
    // The PO source lives only as long as this call; the compiled file goes to the caller's path
    // and stays.
    QTemporaryDir scratch;
    const QString po_path = scratch.filePath(QStringLiteral("fixture.po"));
    QFile file(po_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(po);
    // Closing flushes the buffered text to disk, so msgfmt reads the whole of it.
    file.close();
    // The catalogue folders do not exist yet in a fresh temporary directory, and msgfmt is not
    // left to create them.
    QDir().mkpath(QFileInfo(mo_path).absolutePath());
    QProcess msgfmt;
    msgfmt.start(QStringLiteral("msgfmt"), {QStringLiteral("--endianness=") + endianness, QStringLiteral("-o"), mo_path,
                                            QStringLiteral("--"), po_path});
    // A msgfmt that is not installed, crashes, times out or reports an error gives false, which
    // callers check before trusting the output.
    return msgfmt.waitForFinished() && msgfmt.exitStatus() == QProcess::NormalExit && msgfmt.exitCode() == 0;
}

// Builds a minimal PO text. Ids and texts are pasted between quotes unescaped, so a caller must
// pass them already in PO syntax: a C++ "\\351" arrives as the PO escape \351, which stands for
// the single byte 0xE9.
QByteArray po_with(const QList<std::pair<QByteArray, QByteArray>> &entries, const QByteArray &charset = "UTF-8")
{
    // The entry with the empty id is the catalogue header, and its charset tells the reader how to
    // decode the other strings.
    QByteArray po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset + "\\n\"\n\n";
    for (const auto &[id, text] : entries)
        po += "msgid \"" + id + "\"\nmsgstr \"" + text + "\"\n\n";
    return po;
}

// Holds one of each kind of entry: header, plain ASCII, non-ASCII, plural and context. Its plural
// rule has three forms: 1 picks form 0, 22 picks form 1, and 12 picks form 2 because 12 % 100 lies
// between 10 and 19.
const QByteArray RICH_PO =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n"
    "msgid \"Close\"\nmsgstr \"Zamknij\"\n\n"
    "msgid \"Settings\"\nmsgstr \"Ustawienia – żółć\"\n\n"
    "msgid \"song\"\nmsgid_plural \"songs\"\nmsgstr[0] \"utwór\"\nmsgstr[1] \"utwory\"\nmsgstr[2] \"utworów\"\n\n"
    "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Otwórz z menu\"\n\n";

// Returns the compiled bytes, or an empty array when msgfmt fails. The bytes are read into memory
// before the temporary directory goes away with the function.
QByteArray compiled(const QByteArray &po, const QString &endianness = QStringLiteral("little"))
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.mo"));
    if (!compile_po(po, path, endianness))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Overwrites four bytes in place, so offset + 4 must lie within the array. It writes little-endian
// only, which is why the patched fixtures start from little-endian catalogues.
void put_word(QByteArray &data, int offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
}

// A little-endian catalogue laid out by hand, for entries msgfmt refuses to write.
QByteArray hand_made(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    const int count = int(entries.size());
    // The header takes seven 32-bit words, 28 bytes, and each table needs 8 bytes per entry. With
    // three entries the originals start at 28, the translations at 52 and the strings at 76.
    const int originals = 28, translations = originals + count * 8;
    // Zero filling also sets the words not written below: the revision and the size and offset of
    // the hash table, so the catalogue declares no hash table.
    QByteArray data(translations + count * 8, '\0');
    put_word(data, 0, 0x950412deU);
    put_word(data, 8, quint32(count));
    put_word(data, 12, quint32(originals));
    put_word(data, 16, quint32(translations));
    for (int i = 0; i < count; ++i) {
        for (const auto &[table, text] :
             {std::pair{originals, entries[i].first}, std::pair{translations, entries[i].second}}) {
            // A descriptor is a length followed by an offset. The length leaves out the
            // terminating zero, and the offset is the array's size before the string is appended,
            // so these writes must come before the append.
            put_word(data, table + i * 8, quint32(text.size()));
            put_word(data, table + i * 8 + 4, quint32(data.size()));
            data += text + '\0';
        }
    }
    return data;
}

// Changes the working directory for one test and back again.
class WorkingDirectory
{
public:
    // The old directory is saved before the change, and the destructor restores it even when a
    // failed check returns early. Declare the guard after the QTemporaryDir, as the tests do: it
    // is then undone first, and the directory is no longer the current one when it is removed.
    explicit WorkingDirectory(const QString &path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingDirectory() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

}  // namespace

// ---- the .mo reader ----------------------------------------------------------------------------

class TestMoCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once per row, where QFETCH picks up the columns by name.
    void reads_catalogues_compiled_by_msgfmt_data();
    void reads_catalogues_compiled_by_msgfmt();
    void refuses_corrupt_files_data();
    void refuses_corrupt_files();
    void refuses_every_truncation();
    void survives_fuzzed_input();
    void plural_without_singular_translates_nothing();
    void missing_file_is_a_clear_error();
};

void TestMoCatalogue::reads_catalogues_compiled_by_msgfmt_data()
{
    QTest::addColumn<QString>("endianness");
    QTest::newRow("little endian") << "little";
    QTest::newRow("big endian") << "big";
}

void TestMoCatalogue::reads_catalogues_compiled_by_msgfmt()
{
    QFETCH(QString, endianness);
    const QByteArray data = compiled(RICH_PO, endianness);
    QVERIFY(!data.isEmpty());
    // Both rows must give the same answers, so the reader has to work out the byte order from the
    // file itself.
    const MoCatalogue catalogue = MoCatalogue::parse(data);
    // The header says "UTF-8"; the reader reports the name in lower case.
    QCOMPARE(catalogue.charset(), QStringLiteral("utf-8"));
    QCOMPARE(catalogue.value("Close"), QStringLiteral("Zamknij"));
    QCOMPARE(catalogue.value("Settings"), QStringLiteral("Ustawienia – żółć"));
    QCOMPARE(catalogue.value("song"), QStringLiteral("utwór"));  // a plural answers with its first form
    QVERIFY(!catalogue.contains(""));                            // the header is no message
    QVERIFY(!catalogue.contains("Open"));                        // context entries are never plain lookups
    // RICH_PO has five entries, but the header and the context entry are left out, which leaves
    // Close, Settings and song.
    QCOMPARE(catalogue.messages().size(), 3);
}

void TestMoCatalogue::refuses_corrupt_files_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    const QByteArray good = compiled(po_with({{"Close", "Zamknij"}}));
    // The words at offsets 8 and 12 are read next, so a failed compilation has to stop here.
    QVERIFY(good.size() > 28);
    const quint32 count = qFromLittleEndian<quint32>(good.constData() + 8);
    const quint32 originals = qFromLittleEndian<quint32>(good.constData() + 12);

    QTest::newRow("empty") << QByteArray() << "too short";
    QTest::newRow("half a header") << good.left(20) << "too short";
    QByteArray magic = good;
    // The first byte of a little-endian catalogue is 0xde; with it cleared, the magic number
    // matches neither byte order.
    magic[0] = 0;
    QTest::newRow("wrong magic") << magic << "magic";
    QByteArray revision = good;
    // The major revision is the upper half of this word, so the value means major 2, minor 0.
    put_word(revision, 4, 0x00020000);
    QTest::newRow("unknown major revision") << revision << "revision";
    QByteArray many = good;
    // Also probes for overflow: in 32 bits, 28 + 0xffffffff * 8 wraps round to 20, which would
    // seem to fit in the file.
    put_word(many, 8, 0xffffffffU);
    QTest::newRow("count beyond the file") << many << "tables";
    QByteArray table = good;
    // With the two entries here, header and Close, the table is 16 bytes long, and 0xfffffff0 + 16
    // wraps to 0 in 32 bits. The bounds check must not be fooled by that.
    put_word(table, 12, 0xfffffff0U);
    QTest::newRow("table offset beyond the file") << table << "tables";
    QByteArray offset = good;
    // Aims at the offset word of the last original. With two entries and a table at 28 that is 28
    // + 8 + 4 = 40; the length patched in the next case sits just before it, at 36.
    put_word(offset, int(originals + (count - 1) * 8 + 4), 0xffffff00U);
    QTest::newRow("string offset beyond the file") << offset << "beyond the end";
    QByteArray length = good;
    put_word(length, int(originals + (count - 1) * 8), 0x7fffffffU);
    QTest::newRow("string length beyond the file") << length << "beyond the end";
    // Every entry naming the same bytes: each string fits, but together they would be read many times.
    QByteArray shared = compiled(po_with({{"Close", "Zamknij"}, {"Save", "Zapisz"}, {"Open", "Otwórz"}}));
    const quint32 shared_count = qFromLittleEndian<quint32>(shared.constData() + 8);
    const quint32 shared_translations = qFromLittleEndian<quint32>(shared.constData() + 16);
    for (quint32 i = 0; i < shared_count; ++i) {
        // Each translation now claims the file from byte 0 up to its last byte, which is left over
        // as the terminating zero. Taken alone each one is in bounds, so only a check across
        // strings can refuse them.
        put_word(shared, int(shared_translations + i * 8), quint32(shared.size() - 1));
        put_word(shared, int(shared_translations + i * 8 + 4), 0);
    }
    QTest::newRow("strings overlapping each other") << shared << "overlap";
    // \351 becomes byte 0xE9, which in UTF-8 opens a three-byte sequence, but a plain "j" follows.
    QTest::newRow("text not in its charset") << compiled(po_with({{"Close", "Zamkn\\351j"}}, "UTF-8")) << "UTF-8";
    // The message itself is plain ASCII, so the refusal must come from the charset's name and not
    // from the bytes.
    QTest::newRow("charset we cannot decode") << compiled(po_with({{"Close", "Zamknij"}}, "KOI8-R")) << "character set";
}

void TestMoCatalogue::refuses_corrupt_files()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    try {
        MoCatalogue::parse(data);
        QFAIL("a corrupt catalogue was accepted");
    } catch (const MoError &e) {
        // Checking the wording proves that the intended check fired and not an earlier one.
        // Rewording a MoError message can therefore break these rows.
        QVERIFY2(QString::fromUtf8(e.what()).contains(reason), e.what());
    }
}

// Cuts the catalogue at each length from 0 to size - 2 and expects MoError each time, so no
// partial file may pass as a smaller valid one.
void TestMoCatalogue::refuses_every_truncation()
{
    const QByteArray good = compiled(RICH_PO);
    QVERIFY(!good.isEmpty());
    // Only the final string's terminating zero may go unnoticed: it is not part of any string.
    for (qsizetype n = 0; n < good.size() - 1; ++n)
        QVERIFY_THROWS_EXCEPTION(MoError, MoCatalogue::parse(good.left(n)));
}

void TestMoCatalogue::survives_fuzzed_input()
{
    const QByteArray seeds[] = {compiled(RICH_PO, QStringLiteral("little")), compiled(RICH_PO, QStringLiteral("big"))};
    // The fixed seed gives the same sequence on each run, so a failing input can be reproduced.
    std::mt19937 random(20240501);
    qint64 accepted = 0, refused = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        // Alternates between the little-endian and big-endian seed, so both decoding paths get
        // damaged input.
        QByteArray data = seeds[i & 1];
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f) {
            const auto at = qsizetype(random() % data.size());
            // Words near the header matter most; hit them with whole-byte and single-bit changes.
            data[at] = (random() & 1) ? char(random()) : char(data[at] ^ char(1 << (random() % 8)));
        }
        // About one input in eight is also cut short, to a length between 0 and size - 1.
        if (random() % 8 == 0)
            data.truncate(qsizetype(random() % data.size()));
        try {
            // Either outcome is fine for a damaged file. What must not happen is a crash, a hang
            // or another exception type, since only MoError is caught.
            MoCatalogue::parse(data);
            ++accepted;
        } catch (const MoError &) {
            ++refused;
        }
    }
    QVERIFY(accepted > 0 && refused > 0);  // the mutations reach both outcomes
}

// The explicit lengths 6 and 8 keep the zero bytes inside the strings, where a plain literal would
// stop at the first one.
void TestMoCatalogue::plural_without_singular_translates_nothing()
{
    // A damaged catalogue: a plural entry whose singular is empty, so its original starts with the NUL
    // that separates the two forms.
    const MoCatalogue catalogue = MoCatalogue::parse(hand_made({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                                {QByteArray("\0songs", 6), QByteArray("utw\xc3\xb3r\0x", 8)},
                                                                {"Close", "Zamknij"}}));
    // Stored under its empty singular, the damaged plural would become a translation of the empty
    // string. It has to be dropped without costing the valid entry after it.
    QVERIFY(!catalogue.contains(""));
    QCOMPARE(catalogue.value("Close"), QStringLiteral("Zamknij"));
    QCOMPARE(catalogue.messages().size(), 1);
}

void TestMoCatalogue::missing_file_is_a_clear_error()
{
    try {
        MoCatalogue::load(QStringLiteral("/nonexistent/kivyapp.mo"));
        QFAIL("a missing file was accepted");
    } catch (const MoError &e) {
        // The path has to be in the message, so that whoever reads it knows which file was looked
        // for.
        QVERIFY(QString::fromUtf8(e.what()).contains("/nonexistent/kivyapp.mo"));
    }
}

// ---- finding and switching catalogues -------------------------------------------------------------

class TestLanguageLookup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test row, so a language loaded from a temporary folder does not carry over
    // into the next one.
    void cleanup() { Trans::use_keys(); }
    void language_directories_data();
    void language_directories();
    void specific_folder_answers_first_and_general_fills_in();
    void failed_switch_keeps_the_previous_language_data();
    void failed_switch_keeps_the_previous_language();
    void plain_language_codes_data();
    void plain_language_codes();
};

// Expected folders run from most to least specific: region with charset, region, language with
// charset, language. Case is normalised, so "pt_br" gives "pt_BR", while a modifier as in
// "sr@latin" is kept first and then dropped.
void TestLanguageLookup::language_directories_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("EN") << "EN" << QStringList{"en_US.ISO8859-1", "en_US", "en.ISO8859-1", "en"};
    QTest::newRow("PL") << "PL" << QStringList{"pl_PL.ISO8859-2", "pl_PL", "pl.ISO8859-2", "pl"};
    QTest::newRow("DE") << "DE" << QStringList{"de_DE.ISO8859-1", "de_DE", "de.ISO8859-1", "de"};
    QTest::newRow("lower-case de") << "de" << QStringList{"de_DE.ISO8859-1", "de_DE", "de.ISO8859-1", "de"};
    QTest::newRow("region") << "pt_br" << QStringList{"pt_BR", "pt"};
    QTest::newRow("modifier") << "sr@latin" << QStringList{"sr@latin", "sr"};
}

void TestLanguageLookup::language_directories()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    QCOMPARE(Trans::language_directories(code), expected);
}

void TestLanguageLookup::specific_folder_answers_first_and_general_fills_in()
{
    QTemporaryDir root;
    QVERIFY(compile_po(po_with({{"Close", "Close (US)"}}), root.filePath("locale/en_US/LC_MESSAGES/kivyapp.mo")));
    QVERIFY(compile_po(po_with({{"Close", "Close (plain)"}, {"Save", "Save (plain)"}}),
                       root.filePath("locale/en/LC_MESSAGES/kivyapp.mo")));
    WorkingDirectory in(root.path());
    Trans::switch_language("EN");
    // "Close" is in both catalogues and the en_US one wins; "Save" is only in the plain one; a
    // text found in neither comes back unchanged.
    QCOMPARE(Trans::_("Close"), QStringLiteral("Close (US)"));
    QCOMPARE(Trans::_("Save"), QStringLiteral("Save (plain)"));
    QCOMPARE(Trans::_("Not in any catalogue"), QStringLiteral("Not in any catalogue"));
}

void TestLanguageLookup::plain_language_codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("plain");
    // Accepted codes have a language of 2 to 8 letters, then optionally a region of two letters or
    // three digits, a charset and a modifier, in that order. The refused rows sit just past those
    // limits, such as nine letters or a 21-character charset. "de\n" catches a pattern whose end
    // anchor tolerates a final newline.
    const QList<std::pair<const char *, bool>> rows{
        {"pl", true},
        {"de_DE", true},
        {"en_US.ISO8859-1", true},
        {"sr@latin", true},
        {"de_DE.UTF-8@euro", true},
        {"es_419", true},
        {"abcdefgh", true},
        {"", false},
        {"p", false},
        {"abcdefghi", false},
        {"de_", false},
        {"de_D", false},
        {"de_DEUT", false},
        {"de.", false},
        {"de@", false},
        {"de.UTF_8", false},
        {"de@euro.UTF-8", false},
        {"de-DE", false},
        {"de DE", false},
        {"../locale/de", false},
        {"de/DE", false},
        {"de\n", false},
        {"de.123456789012345678901", false},
        {"\u0105\u0119", false},
    };
    // The empty code cannot serve as a readable row name, so that row is called "empty".
    for (const auto &[code, plain] : rows)
        QTest::newRow(code[0] ? code : "empty") << QString::fromUtf8(code) << plain;
}

void TestLanguageLookup::plain_language_codes()
{
    QFETCH(QString, code);
    QFETCH(bool, plain);
    QCOMPARE(is_plain_language_code(code), plain);
}

void TestLanguageLookup::failed_switch_keeps_the_previous_language_data()
{
    QTest::addColumn<QString>("folder");  // where the German catalogue lies, if anywhere
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    QTest::newRow("no catalogue") << QString() << QByteArray() << "DE";
    // Only a file system that ignores case finds an upper-case folder.
    QTest::newRow("upper-case folder") << "DE" << QByteArray("ok") << "DE";
    // The first four bytes are a valid little-endian magic number, but 16 bytes are too few for
    // the 28-byte header. The count of 16 includes the literal's own terminating zero.
    QTest::newRow("damaged catalogue") << "de" << QByteArray("\xde\x12\x04\x95 not really", 16) << "DE";
    // Used as a folder name under "locale", this code would lead back to the German catalogue that
    // the row creates. The switch must refuse the code itself, not merely fail to find a file.
    QTest::newRow("not a language code") << "de" << QByteArray("ok") << "../locale/de";
}

void TestLanguageLookup::failed_switch_keeps_the_previous_language()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QTemporaryDir root;
    QVERIFY(compile_po(po_with({{"Close", "Zamknij"}}), root.filePath("locale/pl/LC_MESSAGES/kivyapp.mo")));
    if (!folder.isEmpty()) {
        const QString path = root.filePath("locale/" + folder + "/LC_MESSAGES/kivyapp.mo");
        // "ok" is a marker asking for a properly compiled catalogue; other content is written to
        // the file as it stands.
        if (content == "ok") {
            QVERIFY(compile_po(po_with({{"Close", "Schließen"}}), path));
        } else {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // The file object ends with this block, which closes it and puts the bytes on disk
            // before the switch reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
    WorkingDirectory in(root.path());
    Trans::switch_language("PL");
    QVERIFY_THROWS_EXCEPTION(MoError, Trans::switch_language(code));
    // The exception alone is not enough: Polish must still answer, so a switch may replace the old
    // catalogues only once the new ones have loaded.
    QCOMPARE(Trans::_("Close"), QStringLiteral("Zamknij"));
}

// ---- the application's switch, the table and the catalogues ----------------------------------

class ResetCounter : public QObject, public Relabelling
{
    Q_OBJECT
    Q_INTERFACES(Relabelling)
public:
    // Counts calls, so a test can tell one relabelling per switch from none or several.
    // Q_INTERFACES above lets qobject_cast find the Relabelling side of a plain QObject pointer.
    void reset_label() override { ++resets; }
    int resets = 0;
};

class TestSwitchAndRelabel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void switch_replaces_the_table_and_relabels();
    void unsupported_codes_start_in_english_data();
    void unsupported_codes_start_in_english();
    void missing_key_reads_the_marker();
    void startup_falls_back_when_a_catalogue_is_missing_data();
    void startup_falls_back_when_a_catalogue_is_missing();
    void failed_switch_while_running_changes_nothing();
    void every_key_is_translated_in_every_catalogue_data();
    void every_key_is_translated_in_every_catalogue();
    void qml_labels_follow_the_language();

private:
    std::unique_ptr<MainApp> app;
};

// Runs before each test row, so each one starts with a new MainApp and no language selected.
void TestSwitchAndRelabel::init()
{
    Trans::use_keys();
    app = std::make_unique<MainApp>(false);
}

void TestSwitchAndRelabel::cleanup()
{
    app.reset();
    Trans::use_keys();
}

void TestSwitchAndRelabel::switch_replaces_the_table_and_relabels()
{
    ResetCounter label;
    app->labels.append(&label);
    QSignalSpy changed(app.get(), &MainApp::trans_changed);

    app->_init_translations("PL");
    // A QPointer turns null when its object is destroyed, which is how the end of this test sees
    // that the table is gone.
    QPointer<QObject> polish = app->trans();
    QVERIFY(polish);
    QCOMPARE(app->settings().value("lang").toString(), QStringLiteral("PL"));
    QCOMPARE(qobject_cast<TransDict *>(polish)->get("Close"), QStringLiteral("Zamknij"));
    QCOMPARE(Trans::_("Errors"), QStringLiteral("Błędy"));
    QCOMPARE(label.resets, 1);

    app->_init_translations("DE");
    auto *german = qobject_cast<TransDict *>(app->trans());
    // The Polish table is still awaiting deletion here, so its address cannot have been reused and
    // differing pointers do mean a new table.
    QVERIFY(german && german != polish);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(label.resets, 2);
    QCOMPARE(app->settings().value("lang").toString(), QStringLiteral("DE"));
    QCOMPARE(german->get("Close"), QStringLiteral("Schließen"));
    QCOMPARE(german->get("close"), QStringLiteral("schließen"));  // keys differing in case stay apart
    QCOMPARE(german->get("Configure training"), QStringLiteral("Training einrichten"));
    // No event loop runs in this test, so deletions queued with deleteLater() have to be delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!polish);  // the old table is released, not kept alongside
    // The app lives until cleanup(), longer than the label on this stack, so its pointer has to
    // leave the list first.
    app->labels.clear();
}

// The application matches codes exactly, unlike Trans::language_directories(), which accepts "de"
// as well as "DE". Here even "pl" ends up as English, and "EN" is what gets stored.
void TestSwitchAndRelabel::unsupported_codes_start_in_english_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("lower-case pl") << "pl";
    QTest::newRow("lower-case en") << "en";
    QTest::newRow("unknown") << "FR";
    QTest::newRow("empty") << "";
}

void TestSwitchAndRelabel::unsupported_codes_start_in_english()
{
    QFETCH(QString, code);
    app->_init_translations(code);
    QCOMPARE(app->settings().value("lang").toString(), QStringLiteral("EN"));
    auto *table = qobject_cast<TransDict *>(app->trans());
    QVERIFY(table);
    // Keys are identifiers and must be spelled as the table has them; the English text may differ,
    // as it does here and for "all_2".
    QCOMPARE(table->get("Plase wait"), QStringLiteral("Please wait"));
    QCOMPARE(table->get("all_2"), QStringLiteral("all"));
}

void TestSwitchAndRelabel::missing_key_reads_the_marker()
{
    app->_init_translations("EN");
    auto *table = qobject_cast<TransDict *>(app->trans());
    QVERIFY(table);
    const qsizetype size = table->size();
    QCOMPARE(table->get("Close "), QStringLiteral("???????"));
    // Asked twice on purpose: the first miss must not add the key, which the unchanged size
    // confirms as well.
    QCOMPARE(table->get("Close "), QStringLiteral("???????"));
    QVERIFY(!table->contains("Close "));
    QCOMPARE(table->size(), size);
}

void TestSwitchAndRelabel::startup_falls_back_when_a_catalogue_is_missing_data()
{
    QTest::addColumn<bool>("english_present");
    QTest::addColumn<QString>("close_text");
    QTest::newRow("to English") << true << "Close (en)";
    QTest::newRow("to the keys") << false << "Close";
}

void TestSwitchAndRelabel::startup_falls_back_when_a_catalogue_is_missing()
{
    QFETCH(bool, english_present);
    QFETCH(QString, close_text);
    QTemporaryDir root;
    if (english_present)
        QVERIFY(compile_po(po_with({{"Close", "Close (en)"}}), root.filePath("locale/en/LC_MESSAGES/kivyapp.mo")));
    WorkingDirectory in(root.path());
    // Polish is absent in both rows. The first switch then tries English, and with no English
    // catalogue the keys themselves become the texts; the setting reads "EN" either way.
    app->_init_translations("PL");  // must not throw: the program has to start
    QCOMPARE(app->settings().value("lang").toString(), QStringLiteral("EN"));
    auto *table = qobject_cast<TransDict *>(app->trans());
    QVERIFY(table);
    QCOMPARE(table->get("Close"), close_text);
    // The fixture holds only "Close", so this text comes back as its own key.
    QCOMPARE(Trans::_("Errors"), QStringLiteral("Errors"));
}

// Contrast with start-up: once a language is active, a failed switch throws and does not fall back
// to English. Table, signal, setting and Trans must all stay as they were.
void TestSwitchAndRelabel::failed_switch_while_running_changes_nothing()
{
    QTemporaryDir root;
    QVERIFY(compile_po(po_with({{"Close", "Zamknij"}}), root.filePath("locale/pl/LC_MESSAGES/kivyapp.mo")));
    WorkingDirectory in(root.path());
    app->_init_translations("PL");
    QObject *before = app->trans();
    // Attached after the Polish switch, so only a signal from the failed one would be counted.
    QSignalSpy changed(app.get(), &MainApp::trans_changed);
    QVERIFY_THROWS_EXCEPTION(MoError, app->_init_translations("DE"));
    QCOMPARE(app->trans(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(app->settings().value("lang").toString(), QStringLiteral("PL"));
    QCOMPARE(Trans::_("Close"), QStringLiteral("Zamknij"));
}

void TestSwitchAndRelabel::every_key_is_translated_in_every_catalogue_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("en") << "en";
    QTest::newRow("pl") << "pl";
    QTest::newRow("de") << "de";
}

void TestSwitchAndRelabel::every_key_is_translated_in_every_catalogue()
{
    QFETCH(QString, folder);
    // The catalogues compiled into the build tree, where the program finds them.
    const MoCatalogue catalogue = MoCatalogue::load("locale/" + folder + "/LC_MESSAGES/kivyapp.mo");
    const MoCatalogue english = MoCatalogue::load("locale/en/LC_MESSAGES/kivyapp.mo");
    app->_init_translations("EN");  // the table can only be built after a switch
    for (const auto &[key, text] : translations::kv_translations())
        QVERIFY2(!catalogue.value(key).isEmpty(), qPrintable(folder + ": " + key));
    // Texts that code translates are in the catalogues too: each holds the same messages.
    for (auto it = english.messages().cbegin(); it != english.messages().cend(); ++it)
        QVERIFY2(!catalogue.value(it.key()).isEmpty(), qPrintable(folder + ": " + it.key()));
    // The loop has found each English message here, so equal sizes leave no room for extra ones:
    // both catalogues hold the same ids.
    QCOMPARE(catalogue.messages().size(), english.messages().size());
}

void TestSwitchAndRelabel::qml_labels_follow_the_language()
{
    app->_init_translations("EN");  // start-up switches before any layout is built
    // Being local, the engine and its labels are destroyed before cleanup() deletes the app they
    // read from.
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Zeltamar
        ApplicationWindow {
            width: 480; height: 320; visible: true
            Column {
                Label { objectName: "label_close"; text: MainApp.trans.get("Close") }
                Label { objectName: "label_training"; text: MainApp.trans.get("Silence every X clicks") }
                Label { objectName: "label_missing"; text: MainApp.trans.get("not a key") }
            }
        })");
    // If the QML fails to load there is no root object; value(0) then gives null and the next
    // check fails cleanly.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    // A mistyped object name shows up as "<no item>" in the comparison instead of dereferencing
    // null.
    auto text_of = [&](const char *name) {
        auto *item = window->findChild<QQuickItem *>(name);
        return item ? item->property("text").toString() : QStringLiteral("<no item>");
    };
    QCOMPARE(text_of("label_close"), QStringLiteral("Close"));
    QCOMPARE(text_of("label_missing"), QStringLiteral("???????"));
    app->_init_translations("PL");
    // A binding runs again when a property it read signals a change, and get() is only a method
    // call. The labels therefore follow because MainApp.trans is replaced and announced, and they
    // do so at once, without waiting for events.
    QCOMPARE(text_of("label_close"), QStringLiteral("Zamknij"));
    QCOMPARE(text_of("label_training"), QStringLiteral("Cisza co X kliknięć"));
    app->_init_translations("DE");
    QCOMPARE(text_of("label_close"), QStringLiteral("Schließen"));
    QCOMPARE(text_of("label_training"), QStringLiteral("Stille alle X Klicks"));
    QCOMPARE(text_of("label_missing"), QStringLiteral("???????"));
}

int main(int argc, char *argv[])
{
    // Must exist before the test that opens a window, and it outlives the three test objects.
    QGuiApplication qt_app(argc, argv);
    int status = 0;
    {
        TestMoCatalogue reader;
        // qExec returns the number of failed tests. Combining with |= keeps any failure non-zero,
        // though the result is no total: 1 and 2 give 3, but 2 and 2 give 2.
        status |= QTest::qExec(&reader, argc, argv);
    }
    {
        TestLanguageLookup lookup;
        status |= QTest::qExec(&lookup, argc, argv);
    }
    {
        TestSwitchAndRelabel relabel;
        status |= QTest::qExec(&relabel, argc, argv);
    }
    return status;
}

#include "tst_translations.moc"
