// Runs the real program, offscreen, the way a user starts it from the build tree.

#include <QtTest>

#include <csignal>

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void starts_prints_its_folders_and_ends_on_sigterm_data();
    void starts_prints_its_folders_and_ends_on_sigterm();
};

namespace {
const QString banner_line(31, '!');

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
    QTest::newRow("true") << QVariant("true") << false;
    QTest::newRow("01") << QVariant("01") << false;
    QTest::newRow("empty") << QVariant("") << false;
}

void TestProgram::starts_prints_its_folders_and_ends_on_sigterm()
{
    QFETCH(QVariant, zeltodebug);
    QFETCH(bool, debug);
    QTemporaryDir config;
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("TMPDIR", temp.path());
    env.remove("ZELTODEBUG");
    if (zeltodebug.isValid())
        env.insert("ZELTODEBUG", zeltodebug.toString());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(ZELTAMAR_BINARY_DIR);
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted());

    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains("app_dir "), 20000);
    const QStringList running = zeltamar_entries(temp.path());
    QCOMPARE(running.size(), 1);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    out += program.readAllStandardOutput();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(zeltamar_entries(temp.path()).isEmpty(), "the temporary directory outlived the program");

    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    const QString user_line = "user_dir " + config.filePath("main");
    const QString app_line = "app_dir " + QFileInfo(ZELTAMAR_BINARY_DIR).canonicalFilePath();
    QCOMPARE(lines.count(user_line), debug ? 2 : 1);
    QCOMPARE(lines.count(app_line), debug ? 2 : 1);
    QVERIFY(QFileInfo(config.filePath("main")).isDir());
    if (debug) {
        QCOMPARE(lines.mid(0, 5), (QStringList{banner_line, banner_line, "DEBUG MODE ON ", banner_line, banner_line}));
    } else {
        QVERIFY(!lines.contains(banner_line));
        // The exit clean-up disconnects the footswitch, which says so in every mode.
        QCOMPARE(lines, (QStringList{user_line, app_line, "no footswitch connected"}));
    }
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
