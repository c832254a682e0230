// The real program in debug mode with its standard output held: a pipe that nobody reads, filled to
// the brim, as a terminal on hold or a stuck log collector leaves it. The pedal plays and stops the
// click through the native engine on a JACK server of the test's own; the window must answer all
// along, and SIGTERM must still end the program.

#include "x_display.h"

#include "appcode/models/connection.h"
#include "appcode/queries/setting.h"
#include "support/jack_pedal.h"
#include "support/jack_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Only a stuck program comes near these: they are hang guards, not timings.
constexpr int stuck_ms = 30000;
constexpr int answer_ms = 10000;  // far above what a busy machine delays a runnable process
constexpr std::int64_t rate = 48000;
constexpr unsigned char play_note = 60;
const QString pedal_port = QStringLiteral("Pedal:Pedal MIDI 1");

void seed_library(const QString &config_home)
{
    const QString folder = config_home + QStringLiteral("/main");
    QVERIFY(QDir().mkpath(folder));
    initialize_connection_to_db(folder);
    SettingQueries settings([] { return QStringLiteral("EN"); });
    settings.init_if_empty();
    settings.fix_if_needed();
    const nlohmann::ordered_json footswitch = {{"label", "Pedal"},
                                               {"connection", "MIDI"},
                                               {"address", pedal_port.toStdString()},
                                               {"midi_mapping", {{"f_play", int(play_note)}}}};
    const nlohmann::ordered_json preferences = {{"connect_footswitch_on_start", true}, {"legacy_clicker_engine", false}};
    QVERIFY(settings.update_settings({{"footswitch_settings", footswitch}, {"preferences", preferences}}));
}

}  // namespace

class TestHeldOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void held_output_never_stops_the_window();

private:
    // Reads what the program wrote so far, without waiting.
    void drain();
    // Fills the pipe until a write would wait: from here on every write of the program waits.
    bool hold();
    bool answers() { return display.ping(program.processId(), answer_ms) >= 0; }
    void press(unsigned char note);
    bool click_heard(std::size_t after, std::size_t count);
    bool click_stopped();

    QTemporaryDir dir;
    JackServer jack;
    QByteArray server;
    XDisplay display;
    JackProbe probe;
    JackPedal pedal;
    QProcess program;
    int read_end = -1;
    int write_end = -1;
    QByteArray out;
};

void TestHeldOutput::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(JackServer::hide_alsa(dir.path()));
    server = JackServer::name_for("tst_held_output");
    JackServer::make_default(server);
    if (!jack.start(server))
        QSKIP("jackd could not be started here");
    if (!display.start(QSize(800, 600)))
        QSKIP("Xvfb could not be started here");
    QVERIFY(probe.open(server));
    QVERIFY(pedal.open("Pedal", server) && pedal.plug("Pedal MIDI 1"));
    seed_library(dir.filePath("home"));

    int ends[2];
    QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
    read_end = ends[0];
    write_end = ends[1];
    QVERIFY(::fcntl(read_end, F_SETFL, O_NONBLOCK) == 0);  // the read end's own: the program's stays blocking

    QVERIFY(QDir().mkpath(dir.filePath("runtime")));
    QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("ZELTODEBUG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());  // replaced by the pipe below
    const pid_t test = ::getpid();
    const int pipe_end = write_end;
    program.setChildProcessModifier([test, pipe_end] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test)
            ::_exit(1);
        ::dup2(pipe_end, STDOUT_FILENO);
    });
    program.start(QStringLiteral(ZELTAMAR_BINARY_DIR "/zeltamar"), {});
    QVERIFY(program.waitForStarted(5000));

    // Up, with the pedal connected and the engine's output open, while the output is still read.
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(("Called for MIDI footswitch at: " + pedal_port).toUtf8()) && clock.elapsed() < stuck_ms
           && program.state() == QProcess::Running) {
        drain();
        QTest::qWait(50);
    }
    QVERIFY2(out.contains("Called for MIDI footswitch at: "), out.right(2000).constData());
    QTRY_VERIFY_WITH_TIMEOUT(!display.window_of(program.processId()).isEmpty(), stuck_ms);
    QTRY_VERIFY_WITH_TIMEOUT((drain(), probe.listen_to_others() > 0), stuck_ms);
    QTRY_VERIFY_WITH_TIMEOUT((drain(), pedal.connected()), stuck_ms);
    QVERIFY(pedal.send({0x90, 1, 1}));  // the first message after an open is dropped
    QTRY_VERIFY_WITH_TIMEOUT((drain(), pedal.all_out()), stuck_ms);
    QVERIFY(answers());
    drain();
}

void TestHeldOutput::cleanupTestCase()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    for (int fd : {read_end, write_end})
        if (fd >= 0)
            ::close(fd);
    jack.stop();  // first: a killed program's client would hold every later cycle
    pedal.close();
    probe.close();
    display.stop();
}

void TestHeldOutput::drain()
{
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(read_end, buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(got));
}

bool TestHeldOutput::hold()
{
    // A description of its own, so only the filler's writes give up instead of waiting.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(write_end);
    const int filler = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0)
        return false;
    const QByteArray page(4096, 'h');
    while (::write(filler, page.constData(), size_t(page.size())) > 0) {
    }
    while (::write(filler, "h", 1) == 1) {
    }
    const bool full = errno == EAGAIN;
    ::close(filler);
    return full;
}

void TestHeldOutput::press(unsigned char note)
{
    QVERIFY(pedal.send({0x90, note, 100}));
    QVERIFY(pedal.send({0x80, note, 0}, 1920));  // released 40 ms of frames later
}

bool TestHeldOutput::click_heard(std::size_t after, std::size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (probe.onsets().size() < after + count && clock.elapsed() < stuck_ms) {
        probe.listen_to_others();
        QTest::qWait(50);
    }
    return probe.onsets().size() >= after + count;
}

bool TestHeldOutput::click_stopped()
{
    // Quiet for a second and a half of frames, longer than the period at 120: the click has stopped.
    QElapsedTimer clock;
    clock.start();
    do {
        const std::size_t heard = probe.onsets().size();
        const std::int64_t start = probe.frames();
        while (probe.frames() - start < rate * 3 / 2 && clock.elapsed() < stuck_ms)
            QTest::qWait(50);
        if (probe.onsets().size() == heard && probe.frames() - start >= rate * 3 / 2)
            return true;
    } while (clock.elapsed() < stuck_ms);
    return false;
}

void TestHeldOutput::held_output_never_stops_the_window()
{
    QVERIFY(hold());
    QVERIFY2(answers(), "the window stopped answering once standard output was held");

    const std::size_t before = probe.onsets().size();
    press(play_note);
    QVERIFY2(click_heard(before, 3), "the pedal's play was not heard");
    QVERIFY2(answers(), "the window stopped answering after play");

    press(play_note);
    QVERIFY2(click_stopped(), "the pedal's stop was not taken");
    QVERIFY2(answers(), "the window stopped answering after stop");

    // Once read again, the engine's lines come out as they read, in their order, after the rest.
    QElapsedTimer clock;
    clock.start();
    qsizetype started = -1;
    qsizetype stopped = -1;
    while (stopped < 0 && clock.elapsed() < stuck_ms) {
        drain();
        started = out.indexOf("\nMetronome started with BPM: 120\n");
        stopped = started < 0 ? -1 : out.indexOf("\nMetronome stopped\n", started);
        QTest::qWait(50);
    }
    QVERIFY2(stopped > 0, out.right(2000).constData());

    // Held again, SIGTERM still ends it.
    QVERIFY(hold());
    press(play_note);
    QVERIFY2(click_heard(probe.onsets().size(), 2), "the pedal's play was not heard");
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(stuck_ms), "SIGTERM did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHeldOutput)
#include "tst_held_output.moc"
