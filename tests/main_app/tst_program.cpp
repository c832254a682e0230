// Runs the real program, offscreen, the way a user starts it from the build tree.

#include "appcode/queries/queries.h"
#include "evening/x_display.h"

#include <QtTest>

#include <csignal>

// Each test starts the built program as a child process with its own configuration folder, then
// judges it from outside by output, exit code and files left behind. The inherited environment is
// kept apart from the variables changed, so the child still finds its libraries.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void starts_prints_its_folders_and_ends_on_sigterm_data();
    void starts_prints_its_folders_and_ends_on_sigterm();
    void library_that_cannot_open_ends_with_its_reason_data();
    void library_that_cannot_open_ends_with_its_reason();
    void library_failure_window_ends_on_a_signal_data();
    void library_failure_window_ends_on_a_signal();
};

namespace {
// Used both to expect the debug banner and to rule it out, always as a whole line.
const QString banner_line(31, '!');

// Hidden entries count too, so a leftover cannot escape the check after the program has ended.
QStringList zeltamar_entries(const QString &folder)
{
    return QDir(folder).entryList({"zeltamar_*"}, QDir::AllEntries | QDir::Hidden);
}
}  // namespace

void TestProgram::starts_prints_its_folders_and_ends_on_sigterm_data()
{
    QTest::addColumn<QVariant>("zeltodebug");  // invalid: unset
    QTest::addColumn<bool>("debug");
    QTest::newRow("unset") << QVariant() << false;
    QTest::newRow("1") << QVariant("1") << true;
    // Only the exact text "1" switches debug mode on. "true" and "01" look similar but must behave
    // like unset.
    QTest::newRow("true") << QVariant("true") << false;
    QTest::newRow("01") << QVariant("01") << false;
    QTest::newRow("empty") << QVariant("") << false;
}

void TestProgram::starts_prints_its_folders_and_ends_on_sigterm()
{
    QFETCH(QVariant, zeltodebug);
    QFETCH(bool, debug);
    QTemporaryDir config;
    // A private TMPDIR means that any zeltamar_ entry found in it belongs to this child, even if
    // other copies are running.
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("TMPDIR", temp.path());
    // Removed first, as the tester's own environment may hold it. An empty string is a valid
    // QVariant, so the "empty" row sets the variable to nothing, which is a different case from
    // leaving it unset.
    env.remove("ZELTODEBUG");
    if (zeltodebug.isValid())
        env.insert("ZELTODEBUG", zeltodebug.toString());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(ZELTAMAR_BINARY_DIR);
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted());

    QByteArray out;
    // The condition is evaluated again at each poll, so it also gathers the output as it arrives.
    // The rest of the app_dir line may come later and is picked up after the program has ended.
    QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains("app_dir "), 20000);
    const QStringList running = zeltamar_entries(temp.path());
    QCOMPARE(running.size(), 1);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    out += program.readAllStandardOutput();
    // An unhandled SIGTERM would be reported as a crash exit. A normal exit with code 0 shows that
    // the program caught the signal and left by its usual way, which also removes the temporary
    // folder.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(zeltamar_entries(temp.path()).isEmpty(), "the temporary directory outlived the program");

    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    const QString user_line = "user_dir " + config.filePath("main");
    // Symbolic links are resolved, as the program prints the real location of its binary.
    const QString app_line = "app_dir " + QFileInfo(ZELTAMAR_BINARY_DIR).canonicalFilePath();
    QCOMPARE(lines.count(user_line), debug ? 2 : 1);
    QCOMPARE(lines.count(app_line), debug ? 2 : 1);
    QVERIFY(QFileInfo(config.filePath("main")).isDir());
    if (debug) {
        // Only the beginning is fixed in debug mode, since more output follows. Without debug mode
        // the complete list is compared.
        QCOMPARE(lines.mid(0, 5), (QStringList{banner_line, banner_line, "DEBUG MODE ON ", banner_line, banner_line}));
    } else {
        QVERIFY(!lines.contains(banner_line));
        // The exit clean-up disconnects the footswitch, which says so in every mode.
        QCOMPARE(lines, (QStringList{user_line, app_line, "no footswitch connected"}));
    }
}

void TestProgram::library_that_cannot_open_ends_with_its_reason_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage") << "garbage"
                             << "file is not a database";
    // The reason is used as a regular expression, so this row accepts either of two SQLite
    // messages.
    QTest::newRow("truncated") << "truncated"
                               << "malformed|not a database";
    QTest::newRow("a folder in its place") << "folder"
                                           << "unable to open database file";
    QTest::newRow("no folder can be made") << "no home"
                                           << "Not a directory";
}

void TestProgram::library_that_cannot_open_ends_with_its_reason()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QTemporaryDir config;
    QString home = config.path();
    const QString library = config.filePath("main/zeltamar.db");
    QVERIFY(QDir().mkpath(config.filePath("main")));
    QByteArray bytes;
    if (damage == "garbage") {
        // An SQLite file begins with a fixed header text, which 5000 times the letter g does not
        // contain.
        bytes = QByteArray(5000, 'g');
    } else if (damage == "truncated") {
        // A whole library cut short, as a copy that stopped half-way leaves it.
        const QString whole = config.filePath("whole");
        QVERIFY(QDir().mkpath(whole));
        initialize_connection_to_db(whole);
        SettingQueries().init_if_empty();
        // The songs make the library large enough for the cut below to lose data.
        for (int i = 0; i < 100; ++i)
            SongQueries().create_song({{"name", QString("Song %1").arg(i)}, {"tempo_normal", 120}, {"tempo_concert", 120}});
        QVERIFY(QDir().mkpath(config.filePath("other")));
        initialize_connection_to_db(config.filePath("other"));  // lets go of it
        store_discard_new_library();
        QFile file(whole + "/zeltamar.db");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first 6000 bytes keep the SQLite header, so the file looks real at first. SQLite
        // page sizes are powers of two from 512 up, and 6000 is a multiple of none of them, so the
        // cut falls inside a page.
        bytes = file.read(6000);
    } else if (damage == "folder") {
        QVERIFY(QDir().mkpath(library));
    } else {
        // A plain file stands where a folder is needed, so nothing can be created below it.
        QFile file(config.filePath("not a folder"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        home = config.filePath("not a folder/below");
    }
    // The "folder" and "no home" rows leave bytes empty and have already set up their damage.
    if (!bytes.isEmpty()) {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString path = damage == "no home" ? home + "/main/zeltamar.db" : library;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");  // no screen: nobody could close a window
    env.insert("XDG_CONFIG_HOME", home);
    env.remove("ZELTODEBUG");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(program.waitForFinished(20000), "the program must end by itself");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // The message must name the exact path tried, which in the "no home" row lies below a plain
    // file.
    const QString line = "Zeltamar could not start: " + path + ": ";
    QVERIFY2(errors.contains(line) && errors.contains(QRegularExpression(reason)), qPrintable(errors));
    // The library is never touched.
    if (!bytes.isEmpty()) {
        QFile file(library);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
    // No half-made replacement may be left beside the library.
    QVERIFY(!QFileInfo::exists(library + ".new"));
}

void TestProgram::library_failure_window_ends_on_a_signal_data()
{
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("Ctrl-C") << int(SIGINT);
}

void TestProgram::library_failure_window_ends_on_a_signal()
{
    QFETCH(int, signal_number);
    XDisplay display;  // a screen, so the failure's window is shown and waited for
    if (!display.start(QSize(800, 600)))
        QSKIP("Xvfb could not be started here");
    QTemporaryDir config;
    QVERIFY(QDir().mkpath(config.filePath("main")));
    QFile garbage(config.filePath("main/zeltamar.db"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(5000, 'g'));
    // Closing writes out the buffered bytes, so the child finds the whole damaged file.
    garbage.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The xcb platform together with DISPLAY sends the window to the test's own X server.
    // WAYLAND_DISPLAY is removed so that the tester's session plays no part.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.remove("WAYLAND_DISPLAY");
    env.remove("ZELTODEBUG");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted());
    // An early exit ends the wait as well, so the check below reports it at once and not after 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!display.window_of(program.processId()).isEmpty() || program.state() == QProcess::NotRunning,
                             30000);
    QCOMPARE(program.state(), QProcess::Running);  // the window waits for a hand

    ::kill(pid_t(program.processId()), signal_number);
    const bool ended = program.waitForFinished(20000);  // a hang guard: it ends at once
    // The child is ended before the result is checked, because a failing check leaves the function
    // straight away.
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    QVERIFY2(ended, "the failure's window outlived the signal");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The signal only closes the window. The exit code still tells of the failed start, where a
    // signal during normal running gives 0.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAllStandardError().contains("Zeltamar could not start: "));
}

// The test process itself needs no GUI; the windows belong to the child.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
