// The real program with outputs nobody takes, and with its GUI thread held: a terminal paused by
// Ctrl-S (XOFF), a pipe whose reader has gone, the library locked by another process. The window
// comes up and answers a tap (the click is heard on a JACK server of the test's own), and SIGTERM
// still ends the program: by its orderly close where it can, else by its own watchdog.

#include "x_display.h"

#include "appcode/models/connection.h"
#include "appcode/queries/setting.h"
#include "main_app.h"
#include "support/jack_pedal.h"
#include "support/jack_server.h"
#include "support/main_window.h"
#include "tests/appcode/utils/clickers/clicker_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Only a stuck program comes near these: they are hang guards, not timings.
constexpr int stuck_ms = 30000;
constexpr unsigned char play_note = 60;
const QString pedal_port = QStringLiteral("Pedal:Pedal MIDI 1");
// How the program's own watchdog ends it on SIGTERM when its orderly close cannot finish.
constexpr int watchdog_status = 128 + SIGTERM;

enum class Output { paused_terminal, closed_pipe, read };

void seed_library(const QString &config_home, bool pedal)
{
    const QString folder = config_home + QStringLiteral("/main");
    QVERIFY(QDir().mkpath(folder));
    initialize_connection_to_db(folder);
    SettingQueries settings([] { return QStringLiteral("EN"); });
    settings.init_if_empty();
    settings.fix_if_needed();
    nlohmann::ordered_json fields = {
        {"preferences", {{"connect_footswitch_on_start", pedal}, {"legacy_clicker_engine", false}}}};
    if (pedal)
        fields["footswitch_settings"] = {{"label", "Pedal"},
                                         {"connection", "MIDI"},
                                         {"address", pedal_port.toStdString()},
                                         {"midi_mapping", {{"f_play", int(play_note)}}}};
    QVERIFY(settings.update_settings(fields));
}

int table_count(QSqlDatabase db)
{
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")) || !count.next())
        return -1;
    return count.value(0).toInt();
}

}  // namespace

Q_DECLARE_METATYPE(Output)

class TestProgramOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void runs_and_ends_whatever_its_output_data();
    void runs_and_ends_whatever_its_output();
    void ends_on_sigterm_with_its_gui_thread_held();

private:
    // Starts the program over the library in `home`, its standard output and error going to
    // `output`; `read_end` is where the test can read them (Output::read), else -1.
    void start(const QString &home, Output output, bool debug);
    // Sends SIGTERM and waits for the end: the time it took, or -1 when it did not end.
    qint64 terminate();
    void tap(const QString &name);
    // Nothing heard for a second and a half of the server's frames, longer than a beat at 120.
    bool quiet();

    QTemporaryDir dir;
    TestServer session_bus;
    QString bus_address;
    JackServer jack;
    QByteArray server;
    XDisplay display;
    JackProbe probe;
    QProcess program;
    int terminal = -1;  // the pseudo-terminal's master end, never read
    int read_end = -1;
    // Where the window has its controls: the same window, laid out in this process at the
    // program's size.
    std::unique_ptr<TestApp> twin;
    std::unique_ptr<QQmlApplicationEngine> twin_engine;
    QQuickWindow *twin_window = nullptr;
    QRect window;
    int row = 0;
};

void TestProgramOutput::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(JackServer::hide_alsa(dir.path()));
    server = JackServer::name_for("tst_program_output");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    if (!display.start(QSize(1024, 768)))
        QSKIP("Xvfb could not be started here");
    QVERIFY(probe.open(server));
    QVERIFY(QDir().mkpath(dir.filePath("runtime")));
    QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A desktop's session bus, which Qt reaches on a thread of its own.
    const QString bus = dir.filePath("bus");
    if (!session_bus.start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nosyslog"),
                            QStringLiteral("--address=unix:path=") + bus}))
        QSKIP("dbus-daemon could not be started here");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(bus), stuck_ms);
    bus_address = QStringLiteral("unix:path=") + bus;

    twin = std::make_unique<TestApp>();
    twin->_init_translations(QStringLiteral("EN"));
    twin_engine = std::make_unique<QQmlApplicationEngine>();
    twin_window = load_main_window(*twin_engine);
    QVERIFY(twin_window);
}

void TestProgramOutput::cleanupTestCase()
{
    twin_engine.reset();
    twin.reset();
    jack.stop();
    probe.close();
    display.stop();
    session_bus.stop();
}

void TestProgramOutput::init()
{
    window = {};
}

void TestProgramOutput::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    for (int *fd : {&terminal, &read_end}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TestProgramOutput::start(const QString &home, Output output, bool debug)
{
    int ends[2] = {-1, -1};
    if (output == Output::paused_terminal) {
        QVERIFY(::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) == 0);
        terminal = ends[0];
        termios modes{};
        QVERIFY(::tcgetattr(ends[1], &modes) == 0);
        modes.c_iflag |= IXON;  // Ctrl-S pauses the output, as on a terminal
        QVERIFY(::tcsetattr(ends[1], TCSANOW, &modes) == 0);
        const char xoff = 0x13;
        QCOMPARE(::write(terminal, &xoff, 1), ssize_t(1));
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    } else {
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        std::swap(ends[0], ends[1]);  // [1]: the end the program writes
        if (output == Output::read) {
            read_end = ends[0];
            QVERIFY(::fcntl(read_end, F_SETFL, O_NONBLOCK) == 0);
        } else {
            ::close(ends[0]);  // the reader has gone before the first line
        }
    }
    const int program_end = ends[1];
    const auto close_program_end = qScopeGuard([program_end] { ::close(program_end); });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();  // the ALSA and JACK choice
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (debug)
        environment.insert(QStringLiteral("ZELTODEBUG"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("ZELTODEBUG"));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());  // both replaced below
    program.setStandardErrorFile(QProcess::nullDevice());
    const pid_t test = ::getpid();
    const bool on_terminal = output == Output::paused_terminal;
    program.setChildProcessModifier([test, program_end, on_terminal] {
        if (on_terminal) {
            // The terminal is the program's own, as a shell's is to what it starts.
            ::setsid();
            ::ioctl(program_end, TIOCSCTTY, 0);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test)
            ::_exit(1);
        // As a shell starts it: this process ignores SIGPIPE, and an ignored signal stays ignored.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(program_end, STDOUT_FILENO);
        ::dup2(program_end, STDERR_FILENO);
    });
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted(5000));
}

qint64 TestProgramOutput::terminate()
{
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(stuck_ms))
        return -1;
    return clock.elapsed();
}

void TestProgramOutput::tap(const QString &name)
{
    auto *item = scene_item<QQuickItem>(twin_window->contentItem(), name);
    QVERIFY(item);
    display.click(window.topLeft() + item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

bool TestProgramOutput::quiet()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < stuck_ms) {
        const std::size_t heard = probe.heard();
        const std::int64_t from = probe.frames();
        while (probe.frames() - from < 48000 * 3 / 2 && clock.elapsed() < stuck_ms)
            QTest::qWait(50);
        if (probe.heard() == heard && probe.frames() - from >= 48000 * 3 / 2)
            return true;
    }
    return false;
}

void TestProgramOutput::runs_and_ends_whatever_its_output_data()
{
    QTest::addColumn<Output>("output");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("pedal");

    QTest::newRow("terminal paused, debug on") << Output::paused_terminal << true << false;
    QTest::newRow("terminal paused, debug off") << Output::paused_terminal << false << false;
    QTest::newRow("terminal paused, debug off, pedal stored") << Output::paused_terminal << false << true;
    QTest::newRow("pipe with its reader gone, debug on") << Output::closed_pipe << true << false;
    QTest::newRow("pipe with its reader gone, debug off") << Output::closed_pipe << false << false;
}

void TestProgramOutput::runs_and_ends_whatever_its_output()
{
    QFETCH(Output, output);
    QFETCH(bool, debug);
    QFETCH(bool, pedal);

    JackPedal pedal_client;
    if (pedal)
        QVERIFY(pedal_client.open("Pedal", server) && pedal_client.plug("Pedal MIDI 1"));
    const QString home = dir.filePath(QStringLiteral("home%1").arg(++row));
    seed_library(home, pedal);
    start(home, output, debug);

    // Up: its window is mapped, answers, and its output is on the server.
    QTRY_VERIFY_WITH_TIMEOUT(!(window = display.window_of(program.processId())).isEmpty(), stuck_ms);
    QVERIFY2(display.ping(program.processId(), stuck_ms) >= 0, "the window does not answer");
    QTRY_VERIFY_WITH_TIMEOUT(probe.listen_to_others() > 0, stuck_ms);
    if (pedal) {
        QTRY_VERIFY_WITH_TIMEOUT(pedal_client.connected(), stuck_ms);
        QVERIFY(pedal_client.send({0x90, 1, 1}));  // the first message after an open is dropped
        QTRY_VERIFY_WITH_TIMEOUT(pedal_client.all_out(), stuck_ms);
    }

    // A tap on play is heard.
    twin_window->resize(window.size());
    QTRY_COMPARE(twin_window->contentItem()->size(), QSizeF(window.size()));
    const std::size_t before = probe.heard();
    tap(QStringLiteral("button_metronome_play_pause"));
    QTRY_VERIFY_WITH_TIMEOUT((probe.listen_to_others(), probe.heard() >= before + 2), stuck_ms);
    QVERIFY2(display.ping(program.processId(), stuck_ms) >= 0, "the window stopped answering");
    if (pedal) {
        // The pedal's play stops it.
        QVERIFY(pedal_client.send({0x90, play_note, 100}));
        QVERIFY(pedal_client.send({0x80, play_note, 0}, 1920));
        QVERIFY2(quiet(), "the pedal's stop was not taken");
    }

    const qint64 took = terminate();
    qInfo("SIGTERM ended the program after %lld ms, status %d", took, program.exitCode());
    QVERIFY2(took >= 0, "SIGTERM did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    if (output == Output::closed_pipe)
        QCOMPARE(program.exitCode(), 0);
    else
        QVERIFY2(program.exitCode() == 0 || program.exitCode() == watchdog_status,
                 qPrintable(QStringLiteral("status %1").arg(program.exitCode())));
}

void TestProgramOutput::ends_on_sigterm_with_its_gui_thread_held()
{
    // Another program holds the library locked (a backup, a second copy, the sqlite3 shell in a
    // transaction): the program's first read waits on it, its GUI thread held.
    const QString home = dir.filePath(QStringLiteral("home%1").arg(++row));
    seed_library(home, false);
    const QString library = QFileInfo(home + QStringLiteral("/main/zeltamar.db")).canonicalFilePath();
    int tables = -1;
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(library);
        QVERIFY(holder.open());
        tables = table_count(holder);
        QVERIFY(tables > 0);
        QSqlQuery lock(holder);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        start(home, Output::read, true);

        // It has the library open, behind the lock.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
        const auto has_library_open = [&] {
            for (const QFileInfo &link : QDir(fds).entryInfoList(QDir::Files | QDir::System))
                if (link.symLinkTarget() == library)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(has_library_open(), stuck_ms);

        const qint64 took = terminate();
        qInfo("SIGTERM ended the program after %lld ms, status %d", took, program.exitCode());
        QVERIFY2(took >= 0, "SIGTERM did not end the program");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QByteArray said(65536, '\0');
        said.truncate(std::max<qsizetype>(0, ::read(read_end, said.data(), size_t(said.size()))));
        // Its close could not run: the watchdog ended it.
        QVERIFY2(program.exitCode() == watchdog_status,
                 qPrintable(QStringLiteral("status %1 after:\n%2").arg(program.exitCode()).arg(QString::fromUtf8(said.right(2000)))));
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        check.setDatabaseName(library);
        QVERIFY(check.open());
        QSqlQuery integrity(check);
        QVERIFY(integrity.exec(QStringLiteral("PRAGMA integrity_check")) && integrity.next());
        QCOMPARE(integrity.value(0).toString(), QStringLiteral("ok"));
        QCOMPARE(table_count(check), tables);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

QTEST_MAIN(TestProgramOutput)
#include "tst_program_output.moc"
