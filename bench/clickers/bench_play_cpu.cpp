// What the playing program costs the machine, beside the smallest JACK client that plays the same
// click (play_cpu_reference), both on one JACK dummy server at 48 kHz in periods of 128 frames and
// measured over the same seconds, so the machine's load reaches both alike. The program is the whole
// program, started by its own start-up path (run_program) with a scratch configuration; a
// driver linked beside it presses the metronome tab's play button as a finger does. The figure is the
// CPU time of each whole process (every thread: audio, GUI, renderer; the program's with its click
// output process), and the frames the program drew.
// Usage (from the build tree's top): bench_play_cpu [seconds=30]
// Offscreen unless QT_QPA_PLATFORM says otherwise; on a virtual display:
//   xvfb-run -a -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb build/bench_play_cpu

#include "appcode/views/metronome/metronome.h"
#include "program.h"
#include "support/jack_server.h"
#include "support/output_processes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
int seconds = 30;

double own_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc (clock ticks).
double cpu_seconds_of(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The click's output processes' CPU time is the program's too.
double program_cpu_seconds()
{
    double total = own_cpu_seconds();
    for (const pid_t pid : output_processes())
        total += cpu_seconds_of(pid);
    return total;
}

// Peak resident memory of the output processes, in kB.
long output_peak_kb()
{
    long peak = 0;
    for (const pid_t pid : output_processes()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = std::max(peak, line.mid(6).trimmed().split(' ').value(0).toLong());
    }
    return peak;
}

QByteArray load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

struct Figures
{
    double program_cpu = 0, reference_cpu = 0, frames = 0, seconds = 0;
};

class Driver : public QObject
{
public:
    explicit Driver(QObject *parent) : QObject(parent) {}

    void run(QQuickWindow *window)
    {
        window_ = window;
        connect(
            window, &QQuickWindow::frameSwapped, this, [this] { ++frames_; }, Qt::DirectConnection);
        QTest::qWait(3000);  // the output opened after the first frame, the start-up's leftovers done
        auto *tab = window->findChild<MetronomeTabbedPanelItem *>(QStringLiteral("tab_metronome"));
        auto *play = window->findChild<QQuickItem *>(QStringLiteral("button_metronome_play_pause"));
        if (!tab || !play) {
            std::fprintf(stderr, "no metronome tab\n");
            return finish(1);
        }
        const QPoint play_at = play->mapToScene({play->width() / 2, play->height() / 2}).toPoint();

        const Figures idle = measure(0);
        std::printf("platform %s, JACK dummy 48 kHz / 128 frames, %d s each, load average %s\n",
                    qPrintable(QGuiApplication::platformName()), seconds, load_average().constData());
        std::printf("%-8s %11s %11s %7s %9s %9s\n", "case", "reference", "program", "ratio", "frames/s", "beats/s");
        std::printf("%-8s %11s %10.2f%% %7s %9.2f %9s\n", "idle", "-", 100 * idle.program_cpu / idle.seconds, "-",
                    idle.frames / idle.seconds, "-");
        std::fflush(stdout);

        const QString reference = QCoreApplication::applicationDirPath() + QStringLiteral("/play_cpu_reference");
        for (const auto &[bpm, division] : {std::pair{140, 4}, {300, 16}}) {
            // Arranged in code; the play itself is pressed.
            tab->state()->set_current_tempo(bpm);
            tab->state()->set_division(division);
            QString pattern;
            for (int strength : tab->state()->clicks_params())
                pattern += QString::number(strength);
            QProcess player;
            player.start(reference, {QString::number(bpm), QString::number(division), pattern, QString::number(seconds + 10),
                                     QDir::currentPath() + QStringLiteral("/res/snd/default")});
            if (!player.waitForStarted()) {
                std::fprintf(stderr, "%s did not start\n", qPrintable(reference));
                return finish(1);
            }
            QTest::mouseClick(window, Qt::LeftButton, {}, play_at);
            if (!tab->play()) {
                std::fprintf(stderr, "the press did not start the click\n");
                return finish(1);
            }
            QTest::qWait(2000);
            const Figures playing = measure(player.processId());
            QTest::mouseClick(window, Qt::LeftButton, {}, play_at);
            player.terminate();
            player.waitForFinished();
            std::printf("%3d/%-4d %10.2f%% %10.2f%% %6.2fx %9.2f %9.2f\n", bpm, division,
                        100 * playing.reference_cpu / playing.seconds, 100 * playing.program_cpu / playing.seconds,
                        playing.program_cpu / std::max(playing.reference_cpu, 1e-9), playing.frames / playing.seconds,
                        bpm / 60.0);
            std::fflush(stdout);
            QTest::qWait(1000);
        }
        if (const long peak = output_peak_kb(); peak > 0)
            std::printf("output process: %.1f MB resident at most\n", double(peak) / 1024.0);
        finish(0);
    }

private:
    Figures measure(qint64 reference_pid)
    {
        Figures f;
        const int frames_before = frames_;
        const double own_before = program_cpu_seconds();
        const double reference_before = reference_pid ? cpu_seconds_of(reference_pid) : 0;
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(seconds * 1000);
        f.seconds = double(wall.elapsed()) / 1000.0;
        f.program_cpu = program_cpu_seconds() - own_before;
        f.reference_cpu = reference_pid ? cpu_seconds_of(reference_pid) - reference_before : 0;
        f.frames = frames_ - frames_before;
        return f;
    }

    void finish(int code)
    {
        exit_code = code;
        window_->close();  // the program ends the ordinary way
    }

    QQuickWindow *window_ = nullptr;
    std::atomic<int> frames_{0};

public:
    int exit_code = 1;
};

Driver *driver = nullptr;
std::unique_ptr<JackServer> jack;

// Runs as the program makes its application object: the server first, then the driver waits for
// the main window's first frame.
void install_driver()
{
    jack = std::make_unique<JackServer>();
    if (!jack->start(qgetenv("JACK_DEFAULT_SERVER"))) {
        std::fprintf(stderr, "jackd could not be started\n");
        std::exit(1);
    }
    driver = new Driver(QCoreApplication::instance());
    auto *watcher = new QObject(QCoreApplication::instance());
    QTimer *poll = new QTimer(watcher);
    QObject::connect(poll, &QTimer::timeout, watcher, [watcher, poll] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *window = qobject_cast<QQuickWindow *>(w); window && window->isExposed()) {
                poll->stop();
                QObject::connect(
                    window, &QQuickWindow::frameSwapped, driver, [window] { driver->run(window); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
                window->update();
                watcher->deleteLater();
                return;
            }
    });
    poll->start(50);
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_driver)

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        seconds = std::max(5, std::atoi(argv[1]));
    QTemporaryDir dir;
    if (!JackServer::hide_alsa(dir.path()))  // no ALSA device: PortAudio's default is JACK
        return 1;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());  // a fresh library
    JackServer::make_default("zeltamar_bench_play_cpu_" + QByteArray::number(getuid()));
    int program_argc = 1;  // the program gets no arguments of ours
    const int program_code = run_program(program_argc, argv);
    const int code = driver ? driver->exit_code : 1;
    jack.reset();
    return program_code != 0 ? program_code : code;
}
