// A process that owns its standard output and error: each case runs in a child process (this
// test's own executable, told which case by its environment), whose real outputs are pipes the
// test reads, holds or closes.

#include "appcode/log/log.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int stuck_ms = 30000;  // only a stuck child comes near it
constexpr int flood_lines = 200000;  // over two megabytes, far more than a pipe or the log holds

void raw(int fd, const char *text)
{
    [[maybe_unused]] const auto written = ::write(fd, text, std::strlen(text));
}

// What the child does, by case; its status is what the test sees.
int run_child(const QByteArray &which)
{
    if (!app_log::own_standard_output())
        return 2;
    if (which == "order") {
        // One thread's lines, through the log and straight to the descriptors, mixed.
        app_log::write_line(QStringLiteral("log 1"));
        raw(STDOUT_FILENO, "raw 1\n");
        std::printf("stdio 1\n");
        app_log::write_line(QStringLiteral("log 2"));
        raw(STDERR_FILENO, "error 1\n");
        std::fprintf(stderr, "error 2\n");
        raw(STDOUT_FILENO, "raw 2 ");  // a line in two writes
        raw(STDOUT_FILENO, "ends\n");
        app_log::write_line(QStringLiteral("log 3"));
        std::fflush(stdout);
        // A program started from here writes into the same pipes.
        if (std::system("echo child out; echo child error >&2") != 0)
            return 3;
        app_log::write_line(QStringLiteral("log 4"));
        return 0;
    }
    if (which == "closed") {
        // Standard output's reader has gone: the lines are lost, the process runs on.
        for (int i = 0; i < 1000; ++i) {
            app_log::write_line(QStringLiteral("line %1").arg(i));
            raw(STDOUT_FILENO, "raw line\n");
        }
        app_log::flush();
        raw(STDERR_FILENO, "still running\n");
        app_log::flush();
        return 0;
    }
    if (which == "held") {
        // Nobody reads standard output: no writer waits, and what could not be kept is counted.
        for (int i = 0; i < flood_lines; ++i)
            raw(STDOUT_FILENO, qPrintable(QStringLiteral("line %1\n").arg(i)));
        raw(STDERR_FILENO, "flood written\n");
        char go;
        while (::read(STDIN_FILENO, &go, 1) > 0) {
        }
        app_log::flush();  // read again: what was kept goes out
        app_log::write_line(QStringLiteral("after"));
        app_log::flush();
        return 0;
    }
    return 4;
}

}  // namespace

class TestOwnedOutput : public QObject
{
    Q_OBJECT
private slots:
    void lines_keep_their_stream_and_order();
    void a_closed_output_ends_nothing();
    void a_held_output_holds_no_writer();

private:
    // Starts the child case `which` with standard output and error on pipes of the test.
    bool start(QProcess &child, const char *which);
};

bool TestOwnedOutput::start(QProcess &child, const char *which)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELTAMAR_OWNED_OUTPUT_CASE"), QString::fromLatin1(which));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForStarted(5000);
}

void TestOwnedOutput::lines_keep_their_stream_and_order()
{
    QProcess child;
    QVERIFY(start(child, "order"));
    QVERIFY(child.waitForFinished(stuck_ms));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(),
             QByteArray("log 1\nraw 1\nstdio 1\nlog 2\nraw 2 ends\nlog 3\nchild out\nlog 4\n"));
    QCOMPARE(child.readAllStandardError(), QByteArray("error 1\nerror 2\nchild error\n"));
}

void TestOwnedOutput::a_closed_output_ends_nothing()
{
    int ends[2];
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    ::close(ends[0]);  // the reader has gone before the first line
    QProcess child;
    const int write_end = ends[1];
    child.setChildProcessModifier([write_end] { ::dup2(write_end, STDOUT_FILENO); });
    child.setStandardOutputFile(QProcess::nullDevice());
    const bool started = start(child, "closed");
    ::close(ends[1]);
    QVERIFY(started);
    QVERIFY(child.waitForFinished(stuck_ms));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);  // no SIGPIPE
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardError(), QByteArray("still running\n"));
}

void TestOwnedOutput::a_held_output_holds_no_writer()
{
    // Standard output is a pipe of the test's own, not read until the child has written it all.
    int ends[2];
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    const auto close_ends = qScopeGuard([&] {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
    });
    QProcess child;
    const int write_end = ends[1];
    child.setChildProcessModifier([write_end] { ::dup2(write_end, STDOUT_FILENO); });
    child.setStandardOutputFile(QProcess::nullDevice());
    QVERIFY(start(child, "held"));
    ::close(ends[1]);
    ends[1] = -1;
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardError()).contains("flood written\n") || child.state() != QProcess::Running,
                             stuck_ms);
    QCOMPARE(child.state(), QProcess::Running);

    // Read from now on: the lines kept come out in order, then a note of how many were not, then
    // the later line.
    child.closeWriteChannel();
    QByteArray written;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            written.append(buffer, got);
    QVERIFY(child.waitForFinished(stuck_ms));
    QCOMPARE(child.exitCode(), 0);

    QList<QByteArray> lines = written.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeLast(), QByteArray("after"));
    int kept = 0;
    int dropped = 0;
    int last = -1;
    const QRegularExpression note(QStringLiteral("^\\((\\d+) lines not written: standard output was too slow\\)$"));
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = note.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            dropped += match.captured(1).toInt();
            continue;
        }
        QVERIFY2(line.startsWith("line "), line.constData());
        const int number = line.mid(5).toInt();
        QVERIFY2(number > last, line.constData());  // in order, nothing twice
        last = number;
        ++kept;
    }
    QVERIFY(dropped > 0);
    QCOMPARE(kept + dropped, flood_lines);
}

int main(int argc, char *argv[])
{
    const QByteArray which = qgetenv("ZELTAMAR_OWNED_OUTPUT_CASE");
    if (!which.isEmpty())
        return run_child(which);
    QCoreApplication app(argc, argv);
    TestOwnedOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_owned_output.moc"
