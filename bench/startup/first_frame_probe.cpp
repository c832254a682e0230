// Linked into both start-up probes: reports the time from launch to the first frame a Qt Quick
// window has shown, then closes that window, so the program ends the ordinary way (clean-up included).
// The runner passes its launch time, CLOCK_MONOTONIC in nanoseconds, in BENCH_STARTUP_T0_NS.

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Peak resident memory so far, in kB.
long long peak_rss_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class FirstFrameWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !hooked_) {
            if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
                hooked_ = true;
                connect(
                    window, &QQuickWindow::frameSwapped, window, [window] { report(window); }, Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    static void report(QQuickWindow *window)
    {
        static std::atomic_bool done{false};
        if (done.exchange(true))
            return;
        const long long now = monotonic_ns();
        const long long t0 = qEnvironmentVariable("BENCH_STARTUP_T0_NS").toLongLong();
        std::printf("BENCH first_frame_ns=%lld peak_rss_kb=%lld\n", t0 > 0 ? now - t0 : -1, peak_rss_kb());
        // The mapping table at this moment, for finding what the first frame holds.
        if (const QString to = qEnvironmentVariable("BENCH_STARTUP_SMAPS"); !to.isEmpty()) {
            QFile from(QStringLiteral("/proc/self/smaps")), copy(to);
            if (from.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                copy.write(from.readAll());
        }
        std::fflush(stdout);
        // For heap profilers: end here, so the run's peak is the first frame's.
        if (qEnvironmentVariableIsSet("BENCH_STARTUP_END_AT_FIRST_FRAME"))
            std::_Exit(0);
        QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection);
    }

    bool hooked_ = false;
};

void install_first_frame_watcher()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatcher(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_first_frame_watcher)
