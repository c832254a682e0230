#include "kivy_translate/mo_catalogue.h"
#include "translations/translations.h"

#include <QtTest>

namespace {

// The status stays -1 when the tool crashed or did not finish, which sets such a run apart from an
// exit code the tool chose itself.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Creates missing parent folders and replaces a file that is already there. A failed open marks
// the test as failed but returns only from this helper; the caller goes on.
void write_file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file reads as empty, so a check that some text is absent would pass on it; pair such
// checks with one for a text that must be present.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The catalogue tool run as developers run it, on a scratch project tree, with the real gettext
// programs (or stand-ins that fail) found on the search path.
class TestCatalogueTool : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void get_then_make_builds_catalogues();
    void get_reads_layouts_and_the_key_table();
    void real_tree_keeps_every_key_translation();
    void second_get_keeps_translations();
    void failing_msgfmt_fails_the_run();
    void programs_that_cannot_start_fail_the_run();
    void refuses_language_codes_that_leave_locale();
    void usage_errors_touch_nothing_data();
    void usage_errors_touch_nothing();
    void unreadable_configuration_fails_the_run();

private:
    Run run(const QStringList &arguments, const QString &path_prefix = QString(), bool replace_path = false);
    QString at(const QString &relative) const { return tree->filePath(relative); }
    void write_config(const QByteArray &languages, const QByteArray &files_section = "excluded_folders = []\n");

    // Held by pointer so that a test can swap in a new folder; replacing or dropping a
    // QTemporaryDir removes the old one from disk.
    std::unique_ptr<QTemporaryDir> tree;
    std::unique_ptr<QTemporaryDir> fake_bin;
};

// Qt Test calls this before every test function and every data row. Each source holds texts of its
// own, so a text found or missing in a catalogue tells which file was read.
void TestCatalogueTool::init()
{
    tree = std::make_unique<QTemporaryDir>();
    fake_bin = std::make_unique<QTemporaryDir>();
    write_file(at("src/widgets.cpp"), "void f() { Trans::_(\"Close\"); Trans::_(\"Set language\"); }\n");
    // A "bin" folder below the top level, the counterpart of bin/top.cpp: this one has to be
    // scanned, that one not.
    write_file(at("src/bin/inner.cpp"), "void g() { Trans::_(\"From a nested bin\"); }\n");
    write_file(at("src/two.dots.cpp"), "void h() { Trans::_(\"Two dots\"); }\n");
    write_file(at("src/header.h"), "inline void i() { Trans::_(\"From a header\"); }\n");
    write_file(at("src/notes.txt"), "Trans::_(\"From notes\")\n");
    write_file(at("bin/top.cpp"), "void j() { Trans::_(\"From the top bin\"); }\n");
    write_file(at("main_app.cpp"), "void k() { Trans::_(\"Errors\"); }\n");
    // A file name with a leading dash, which a program given the bare name would take for an
    // option.
    write_file(at("src/-rf.cpp"), "void l() { Trans::_(\"Dash\"); }\n");
}

Run TestCatalogueTool::run(const QStringList &arguments, const QString &path_prefix, bool replace_path)
{
    QProcess tool;
    tool.setWorkingDirectory(tree->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (replace_path)
        env.insert("PATH", path_prefix);
    else if (!path_prefix.isEmpty())
        env.insert("PATH", path_prefix + ":" + env.value("PATH"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(KIVY_TRANSLATE_TOOL), arguments);
    Run result;
    // Over the real tree the tool reads every source: minutes on a busy machine. A hang guard only.
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = tool.exitCode();
    result.out = QString::fromUtf8(tool.readAllStandardOutput());
    result.err = QString::fromUtf8(tool.readAllStandardError());
    return result;
}

// The languages are pasted in as written, so callers pass the brackets and quotes too.
// files_section lands inside [files], after the extension filter, and can add further keys there.
void TestCatalogueTool::write_config(const QByteArray &languages, const QByteArray &files_section)
{
    write_file(at(".kivy_translate.cfg"),
               "# catalogue tool settings\n[settings]\nTranslator_Name = Tester\nsupported_languages = " + languages
                   + "\n\n[files]\nfilter_extensions = [\".cpp\", \".h\"]\n" + files_section);
}

void TestCatalogueTool::get_then_make_builds_catalogues()
{
    write_config(R"(["pl", "de", "pl"])");
    const Run get = run({"--mode", "get", "--verbose"});
    QCOMPARE(get.status, 0);
    // The configuration lists ".h", yet the tool skips such files and says so in verbose mode.
    QVERIFY2(get.out.contains("extension h not supported, skipping"), qPrintable(get.out));
    QVERIFY(get.out.contains("src/two.dots.cpp"));
    QCOMPARE(get.out.count("creating file "), 2);  // "pl" listed twice is processed once
    // The template is a working file of the run and must be gone once the catalogues are written.
    QVERIFY(!QFileInfo::exists(at("locale/kivyapp.pot")));

    const QByteArray po = read_file(at("locale/pl/LC_MESSAGES/kivyapp.po"));
    for (const char *text : {"Close", "Set language", "From a nested bin", "Two dots", "Errors", "Dash"})
        QVERIFY2(po.contains(QByteArray("msgid \"") + text + '"'), text);
    QVERIFY(!po.contains("From the top bin"));  // a top-level "bin" is never scanned
    QVERIFY(!po.contains("From a header"));
    QVERIFY(!po.contains("From notes"));
    QVERIFY(po.contains("charset=UTF-8"));

    QByteArray translated = po;
    // Plays the translator. If the entry did not have exactly this form, nothing would be replaced
    // and the lookup of "Zamknij" below would fail.
    translated.replace("msgid \"Close\"\nmsgstr \"\"", "msgid \"Close\"\nmsgstr \"Zamknij\"");
    write_file(at("locale/pl/LC_MESSAGES/kivyapp.po"), translated);
    const Run make = run({"--mode", "make"});
    QCOMPARE(make.status, 0);
    QCOMPARE(make.out.count("processed"), 2);
    QCOMPARE(MoCatalogue::load(at("locale/pl/LC_MESSAGES/kivyapp.mo")).value("Close"), QStringLiteral("Zamknij"));
    // The German catalogue has no translations yet, but "make" still has to build it.
    QVERIFY(QFileInfo::exists(at("locale/de/LC_MESSAGES/kivyapp.mo")));
}

void TestCatalogueTool::get_reads_layouts_and_the_key_table()
{
    // No filter_extensions: the default endings take C++ and QML.
    write_file(at(".kivy_translate.cfg"), "[settings]\nsupported_languages = [\"pl\"]\n\n[files]\nexcluded_folders = []\n");
    // "Key without a call" stands in no Trans::_() call, so it can reach the catalogue only if the
    // tool reads the table's keys themselves.
    write_file(at("translations/translations.cpp"), "const KvTable table{\n"
                                                    "    {QStringLiteral(\"Table key\"), Trans::_(\"Table key\")},\n"
                                                    "    {QStringLiteral(\"Key without a call\"), QString()},\n"
                                                    "};\n");
    write_file(at("views/Screen.qml"),
               "import QtQuick\n"
               "// MainApp.trans.get(\"In a line comment\")\n"
               "Item {\n"
               "    property string a: MainApp.trans.get(\"Layout key\")\n"
               "    property string b: root.trans.get('Single quoted') + \"trans.get(\\\"In a string\\\")\"\n"
               "    property string c: MainApp.trans\n"
               "        .get(\"Split \\\"over\\\" lines\")\n"
               "    property string d: _(\"Translate \" + \"call\")\n"
               "    property string e: model.get(\"Not a translation\")\n"
               "    property var pattern: /[\"/]x\"/g\n"
               "    property string f: MainApp.trans.get(\"After a regex\")\n"
               "    property string g: `${MainApp.trans.get(\"In a template\")} trans.get(\"Template text\")`\n"
               "    property string h: MainApp.trans.get(name) + MainApp.trans.get(\"Name\" + name)\n"
               "    /* MainApp.trans.get(\"In a block comment\") */\n"
               "    property string i: MainApp.trans.get(\"Za\\u017c\\u00f3\\u0142\\u0107\")\n"
               "    property string j: MainApp.trans.get(\"Layout key\")\n"
               "}\n");
    // Translations written before the screens: kept while a source uses them, obsolete after.
    write_file(at("locale/pl/LC_MESSAGES/kivyapp.po"),
               "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
               "msgid \"Layout key\"\nmsgstr \"Klucz układu\"\n\n"
               "msgid \"Key without a call\"\nmsgstr \"Klucz bez wywołania\"\n\n"
               "msgid \"Close\"\nmsgstr \"Zamknij\"\n\n"
               "msgid \"Gone\"\nmsgstr \"Nie ma\"\n\n");

    QCOMPARE(run({"--mode", "get", "--verbose"}).status, 0);
    const QByteArray po = read_file(at("locale/pl/LC_MESSAGES/kivyapp.po"));
    // The line break before msgid matters: an obsolete entry begins with "#~ msgid" and must not
    // count as a live one.
    for (const char *text : {"Close", "Set language", "Table key", "Key without a call", "Layout key", "Single quoted",
                             "Split \\\"over\\\" lines", "Translate call", "After a regex", "In a template", "Zażółć"})
        QVERIFY2(po.contains(QByteArray("\nmsgid \"") + text + '"'), text);
    // Here neither the line break nor the closing quote is asked for, so an obsolete entry or a
    // longer text beginning with "Name" is caught as well.
    for (const char *text :
         {"In a line comment", "In a string", "Not a translation", "Template text", "Name", "In a block comment"})
        QVERIFY2(!po.contains(QByteArray("msgid \"") + text), text);
    QVERIFY2(po.contains("#: views/Screen.qml:4 views/Screen.qml:16\n"), po.constData());
    QVERIFY(po.contains("#: views/Screen.qml:7\n"));  // a literal's own line
    // A text that no source uses any more is kept as an obsolete entry, so its translation is not
    // lost, but it stays out of the compiled catalogue, as checked at the end.
    QVERIFY(po.contains("#~ msgid \"Gone\""));
    QVERIFY(!QFileInfo::exists(at("locale/kivyapp.pot")));

    QCOMPARE(run({"--mode", "make"}).status, 0);
    const MoCatalogue polish = MoCatalogue::load(at("locale/pl/LC_MESSAGES/kivyapp.mo"));
    QCOMPARE(polish.value("Layout key"), QStringLiteral("Klucz układu"));
    QCOMPARE(polish.value("Key without a call"), QStringLiteral("Klucz bez wywołania"));
    QCOMPARE(polish.value("Close"), QStringLiteral("Zamknij"));
    QVERIFY(!polish.contains("Gone"));
}

void TestCatalogueTool::real_tree_keeps_every_key_translation()
{
    // A copy of the project's sources and catalogues, without build trees or the repository,
    // in a tree of its own (not the fixture's).
    tree = std::make_unique<QTemporaryDir>();
    const QDir source(QStringLiteral(ZELTAMAR_SOURCE_DIR));
    // The build folder may lie inside the source tree under any name or behind a link, so it is
    // compared by its canonical path.
    const QString binary = QFileInfo(QStringLiteral(ZELTAMAR_BINARY_DIR)).canonicalFilePath();
    QDirIterator walk(source.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList skipped{source.filePath(".git")};
    // The walk gives a folder before its contents. The copy depends on that: the folder exists
    // before files go into it, and a skipped folder is noted before its contents turn up.
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        const QString path = entry.filePath();
        // The slash keeps the match to whole names: ".git" and ".git/config" are skipped,
        // ".gitignore" is copied.
        const bool inside_skipped = std::any_of(skipped.cbegin(), skipped.cend(), [&](const QString &folder) {
            return path == folder || path.startsWith(folder + '/');
        });
        if (inside_skipped || entry.isSymLink())
            continue;
        // A CMakeCache.txt marks a build tree other than the one this test was built in.
        if (entry.isDir() && (entry.canonicalFilePath() == binary || QFileInfo::exists(path + "/CMakeCache.txt"))) {
            skipped << path;
            continue;
        }
        const QString copy = at(source.relativeFilePath(path));
        if (entry.isDir())
            QVERIFY(QDir().mkpath(copy));
        else
            QVERIFY2(QFile::copy(path, copy), qPrintable(path));
    }

    const Run get = run({"--mode", "get"});
    QVERIFY2(get.status == 0, qPrintable(get.out + get.err));
    QCOMPARE(run({"--mode", "make"}).status, 0);
    const QStringList languages = QDir(at("locale")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // entryList sorts by name, so the order is fixed. A language added to the project has to be
    // added here too.
    QCOMPARE(languages, (QStringList{"de", "en", "pl"}));
    for (const QString &language : languages) {
        const QString catalogue = "/locale/" + language + "/LC_MESSAGES/kivyapp.mo";
        // The reference is the catalogue in the build folder; the other is the one the two runs
        // have just made in the copy.
        const MoCatalogue committed = MoCatalogue::load(QStringLiteral(ZELTAMAR_BINARY_DIR) + catalogue);
        const MoCatalogue after_run = MoCatalogue::load(tree->path() + catalogue);
        for (const auto &[key, text] : translations::kv_translations()) {
            // The key must be in the reference first, or two catalogues that both lack it could
            // pass as equal.
            QVERIFY2(committed.contains(key), qPrintable(language + ": " + key));
            QVERIFY2(after_run.value(key) == committed.value(key), qPrintable(language + ": " + key));
        }
    }
}

// Between the two runs a translation, a source file and a language are added; the second run has
// to bring in the new ones without losing the translation.
void TestCatalogueTool::second_get_keeps_translations()
{
    write_config(R"(["pl"])");
    QCOMPARE(run({"--mode", "get"}).status, 0);
    QByteArray po = read_file(at("locale/pl/LC_MESSAGES/kivyapp.po"));
    po.replace("msgid \"Close\"\nmsgstr \"\"", "msgid \"Close\"\nmsgstr \"Zamknij\"");
    write_file(at("locale/pl/LC_MESSAGES/kivyapp.po"), po);
    write_file(at("src/later.cpp"), "void m() { Trans::_(\"Added later\"); }\n");
    write_config(R"(["pl", "de"])");

    const Run again = run({"--mode", "get"});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out.count("creating file "), 1);  // only the new language
    const QByteArray polish = read_file(at("locale/pl/LC_MESSAGES/kivyapp.po"));
    QVERIFY(polish.contains("msgstr \"Zamknij\""));
    QVERIFY(polish.contains("msgid \"Added later\""));
    // The new language starts with the sources as they are now, including the text added after the
    // first run.
    QVERIFY(read_file(at("locale/de/LC_MESSAGES/kivyapp.po")).contains("msgid \"Added later\""));
}

void TestCatalogueTool::failing_msgfmt_fails_the_run()
{
    write_config(R"(["pl", "de"])");
    QCOMPARE(run({"--mode", "get"}).status, 0);
    write_file(fake_bin->filePath("msgfmt"), "#!/bin/sh\necho 'msgfmt stand-in refuses' >&2\nexit 3\n");
    // The owner needs the right to read as well as to execute, because the shell opens the script
    // to run it.
    QFile::setPermissions(fake_bin->filePath("msgfmt"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const Run make = run({"--mode", "make", "--verbose"}, fake_bin->path());
    QVERIFY(make.status != 0);
    QCOMPARE(make.out.count("msgfmt failed with exit code 3"), 2);  // every language is still tried
    QCOMPARE(make.out.count("processing language: "), 2);
    // "processed" is the word a successful "make" prints once per language, so it must not appear
    // for a failed one.
    QVERIFY(!make.out.contains("processed"));
    QVERIFY(make.err.contains("msgfmt stand-in refuses"));  // the program's own message reaches the user
}

void TestCatalogueTool::programs_that_cannot_start_fail_the_run()
{
    write_config(R"(["pl"])");
    const Run get = run({"--mode", "get"}, fake_bin->path(), /*replace_path*/ true);
    QVERIFY(get.status != 0);
    QVERIFY2(get.out.contains("cannot start xgettext"), qPrintable(get.out));
    // The missing xgettext does not end the run early: msgmerge is still tried, and reported too.
    QVERIFY(get.out.contains("cannot start msgmerge"));
    QVERIFY(!QFileInfo::exists(at("locale/kivyapp.pot")));  // the template never outlives a run
}

void TestCatalogueTool::refuses_language_codes_that_leave_locale()
{
    // Three of the four are refused: one climbs out of locale/, one holds a space and one is an
    // absolute path. "pl" is still processed, though the run as a whole fails.
    write_config(R"(["../escaped", "pl", "x y", "/abs"])");
    const Run get = run({"--mode", "get"});
    QVERIFY(get.status != 0);
    QCOMPARE(get.out.count("not a plain language code"), 3);
    // The place where locale/../escaped would have ended up.
    QVERIFY(!QFileInfo::exists(at("escaped")));
    QVERIFY(QFileInfo::exists(at("locale/pl/LC_MESSAGES/kivyapp.po")));
    QCOMPARE(QDir(at("locale")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"pl"});
}

// Command lines the tool has to turn down. Each row gets a fresh tree, since init() runs before
// it.
void TestCatalogueTool::usage_errors_touch_nothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no mode") << QStringList{};
    QTest::newRow("mode in capitals") << QStringList{"--mode", "GET"};
    QTest::newRow("mode without value") << QStringList{"--mode"};
    QTest::newRow("unknown option") << QStringList{"--mode", "get", "--dry-run"};
    // Both modes are valid alone; giving the option twice is the error.
    QTest::newRow("two modes") << QStringList{"--mode", "get", "--mode", "make"};
}

void TestCatalogueTool::usage_errors_touch_nothing()
{
    QFETCH(QStringList, arguments);
    // A valid configuration with a language, so a run that went ahead in spite of its arguments
    // would create locale/ and be noticed.
    write_config(R"(["pl"])");
    const Run result = run(arguments);
    // Greater than 0 rather than just not 0: run() gives -1 for a crash or a hang, which must not
    // pass as a proper refusal.
    QVERIFY(result.status > 0);
    QVERIFY(result.err.contains("Usage:"));
    QVERIFY(!QFileInfo::exists(at("locale")));
}

void TestCatalogueTool::unreadable_configuration_fails_the_run()
{
    // The key stands before any section heading, which makes the file unreadable as a whole,
    // although the line itself looks right.
    write_file(at(".kivy_translate.cfg"), "supported_languages = [\"pl\"]\n");  // no section
    const Run get = run({"--mode", "get"});
    QVERIFY(get.status != 0);
    // The terminal code for red text, by which the error is recognised without fixing its wording.
    QVERIFY(get.out.contains("\x1b[31m"));
    QVERIFY(!QFileInfo::exists(at("locale/pl")));  // defaults: no language configured
    QVERIFY(!QFileInfo::exists(at("locale/kivyapp.pot")));
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestCatalogueTool)
#include "tst_catalogue_tool.moc"
