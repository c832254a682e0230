// The song list screen over the large library: the time from opening the screen to its first
// frame, the frame times while the list is stepped through from top to bottom, and resident
// memory before, during and after. The real window, screens and store; nothing mocked.
// Run by hand (see README.md): build/bench/bench_song_list [--runs N] [--step PX]

#include "appcode/models/connection.h"
#include "appcode/models/token_vault.h"
#include "appcode/queries/queries.h"
#include "appcode/views/helpers.h"
#include "appcode/views/mixins.h"
#include "appcode/widgets/lists.h"
#include "large_library.h"
#include "main_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

QElapsedTimer clock_;
double now_ms()
{
    return double(clock_.nsecsElapsed()) / 1e6;
}
// CPU time of the whole program: on a busy machine the wall clock also counts other programs' turns.
double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long long rss_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Runs the event loop until `done` holds, or gives up after `limit_ms`. Deferred deletes run too,
// as they would in the program's own loop (released row views are deleted that way).
bool wait_for(const std::function<bool()> &done, int limit_ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QQuickItem *find_item(QQuickItem *from, const QString &name)
{
    for (QQuickItem *child : from->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = find_item(child, name))
            return found;
    }
    return nullptr;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// The times of the window's swapped frames, written on whichever thread swaps, read on the GUI thread.
class FrameClock
{
public:
    FrameClock() : times_(1 << 20) {}
    // A frame begins on the GUI thread: animations advanced, polish, sync and drawing to follow.
    void began()
    {
        began_.store(now_ms(), std::memory_order_relaxed);
        began_cpu_.store(cpu_ms(), std::memory_order_relaxed);
    }
    void swapped()
    {
        const int at = swaps_.load(std::memory_order_relaxed);
        if (at < int(times_.size())) {
            times_[at] = now_ms();
            began_at_[at] = began_.load(std::memory_order_relaxed);
            cpu_[at] = cpu_ms() - began_cpu_.load(std::memory_order_relaxed);
            swaps_.store(at + 1, std::memory_order_release);
        }
    }
    // A frame's sync begins (the GUI thread waits): on the render thread when it has one, after
    // the previous frame was swapped, so the next swap is this frame's.
    void syncing()
    {
        const int at = syncs_.load(std::memory_order_relaxed);
        if (at < int(sync_times_.size())) {
            sync_times_[at] = now_ms();
            sync_swaps_[at] = swaps_.load(std::memory_order_relaxed);
            syncs_.store(at + 1, std::memory_order_release);
        }
    }
    // The swap time of the first frame synced after `time`; negative while it has not been swapped.
    double swap_of_first_sync_after(double time) const
    {
        const int syncs = syncs_.load(std::memory_order_acquire);
        for (int i = 0; i < syncs; ++i)
            if (sync_times_[i] >= time)
                return sync_swaps_[i] < swaps() ? times_[sync_swaps_[i]] : -1;
        return -1;
    }
    int swaps() const { return swaps_.load(std::memory_order_acquire); }
    // The longest time between two swaps, from the first swap at or after `from` to the first
    // swap after `to`.
    double longest_gap(double from, double to) const
    {
        double longest = 0;
        const int swaps = swaps_.load(std::memory_order_acquire);
        for (int i = 1; i < swaps; ++i) {
            if (times_[i - 1] < from)
                continue;
            longest = std::max(longest, times_[i] - times_[i - 1]);
            if (times_[i - 1] > to)
                break;
        }
        return longest;
    }
    // The time of the first frame swapped after `swaps` frames, and when that frame began.
    double first_after(int swaps) const { return times_.at(swaps); }
    double began(int swaps) const { return began_at_.at(swaps); }
    // The program's CPU time from the start of that frame to its swap.
    double cpu(int swaps) const { return cpu_.at(swaps); }

private:
    std::vector<double> times_;
    std::vector<double> began_at_ = std::vector<double>(times_.size());
    std::vector<double> cpu_ = std::vector<double>(times_.size());
    std::atomic<int> swaps_{0};
    std::atomic<double> began_{0};
    std::atomic<double> began_cpu_{0};
    std::vector<double> sync_times_ = std::vector<double>(times_.size());
    std::vector<int> sync_swaps_ = std::vector<int>(times_.size());
    std::atomic<int> syncs_{0};
};

}  // namespace

int main(int argc, char **argv)
{
    // Offscreen with the software renderer unless the caller picked a platform (Xvfb: xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QDir::setCurrent(QStringLiteral(ZELTAMAR_BINARY_DIR));  // res/ and locale/ lie there

    int runs = 7;
    int step = 100;  // px per frame: 6,000 px/s at 60 frames a second, a brisk flick
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--step"))
            step = std::max(1, args[i + 1].toInt());
    }

    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    QTemporaryDir library;
    initialize_connection_to_db(library.path());
    SettingQueries([] { return QStringLiteral("EN"); }).init_if_empty();
    validate_database();
    large_library::fill();

    clock_.start();
    auto main_app = std::make_unique<MainApp>(false);
    main_app->_init_translations(QStringLiteral("EN"));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Zeltamar/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    window->resize(800, 360);
    FrameClock frames;
    QObject::connect(
        window, &QQuickWindow::afterAnimating, window, [&frames] { frames.began(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&frames] { frames.syncing(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { frames.swapped(); }, Qt::DirectConnection);
    window->show();
    if (!wait_for([&] { return frames.swaps() > 0; })) {
        std::fprintf(stderr, "the window never showed a frame\n");
        return 1;
    }
    const QSGRendererInterface::GraphicsApi graphics = window->rendererInterface()->graphicsApi();
    const QString api = graphics == QSGRendererInterface::Software ? QStringLiteral("software")
                        : graphics == QSGRendererInterface::OpenGL ? QStringLiteral("OpenGL")
                                                                   : QStringLiteral("graphics API %1").arg(int(graphics));
    std::printf("platform %s, renderer %s, %d songs\n", qPrintable(QGuiApplication::platformName()), qPrintable(api),
                int(SongQueries().count()));

    auto *helper = ScreenHelper::instance();

    // The references: a bare ListView over the same rows in a plain model, made over the window and
    // timed from its making to the first frame that shows it; once with the rows already in memory,
    // once read first from the same file by one plain query in the same order.
    QStringList bare_rows;
    for (const SongListRow &row : SongQueries().get_song_list())
        bare_rows << row.name + QLatin1Char('\n') + row.details;
    QQmlComponent bare_list(engine.get());
    bare_list.setData("import QtQuick\n"
                      "ListView { anchors.fill: parent; clip: true\n"
                      "  delegate: Text { width: ListView.view.width; height: 60; color: 'white'; text: display } }",
                      QUrl(QStringLiteral("bench:/bare_list.qml")));
    auto bare_run = [&](bool read) -> double {
        wait_for([] { return false; }, 200);
        const double start = now_ms();
        QStringList rows;
        if (read) {
            QSqlQuery query(store_database());
            query.setForwardOnly(true);
            query.exec(QStringLiteral("SELECT name, count_to, division, tempo_normal, tempo_concert FROM song "
                                      "WHERE favorite = 0 ORDER BY LOWER(name)"));
            while (query.next())
                rows << query.value(0).toString() + QLatin1Char('\n') + query.value(1).toString() + QLatin1Char(' ')
                            + query.value(2).toString() + QLatin1Char(' ') + query.value(3).toString() + QLatin1Char(' ')
                            + query.value(4).toString();
        } else {
            rows = bare_rows;
        }
        QStringListModel model(rows);
        auto *list = qobject_cast<QQuickItem *>(
            bare_list.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}}));
        if (!list)
            return -1;
        list->setParentItem(window->contentItem());
        list->setZ(1000);
        if (!wait_for([&] { return frames.swap_of_first_sync_after(start) >= 0; }))
            return -1;
        const double shown = frames.swap_of_first_sync_after(start) - start;
        delete list;
        return shown;
    };
    std::vector<double> bare_read_times;
    std::vector<double> bare_times;

    // Opening: the screen is made at once and fades in over 0.1 s; when the fade has ended it is
    // entered, reads the store and fills its list. Timed: the open call, the open to the first
    // frame (mid-fade, no rows yet), the entry to the first frame with the rows (store read,
    // rows, their views, drawing), and the open to that frame. Each run goes back to the hub first.
    std::vector<double> opens, first_frames, reads, read_cpu, fills, open_to_rows, first_rows, part_gaps, frame_gaps;
    std::vector<double> part_counts;
    std::vector<double> closing_gaps;  // the same fade going back to the hub, with nothing read
    double closing = -1;
    for (int run = 0; run < runs; ++run) {
        if (!wait_for([&] { return !helper->opened_screen() && helper->transition() != ScreenHelper::Transition::CLOSE; })) {
            std::fprintf(stderr, "the screen did not close\n");
            return 1;
        }
        if (closing >= 0)
            closing_gaps.push_back(frames.longest_gap(closing, now_ms()));
        wait_for([] { return false; }, 200);    // the hub's fade back in
        bare_times.push_back(bare_run(false));  // taking turns, so the machine's load reaches all alike
        bare_read_times.push_back(bare_run(true));
        if (bare_times.back() < 0 || bare_read_times.back() < 0) {
            std::fprintf(stderr, "the bare list never showed: %s\n", qPrintable(bare_list.errorString()));
            return 1;
        }
        wait_for([] { return false; }, 200);
        double entered = 0;
        double filled = 0;
        double first_filled = 0;
        double entered_cpu = 0;
        double filled_cpu = 0;
        double longest_part = 0;  // CPU between two arrivals of rows, frames in between included
        int parts = 0;
        // Hooked as the screen is made, before its fade begins: the list may be read right then.
        const QMetaObject::Connection made = QObject::connect(helper, &ScreenHelper::opened_screen_changed, helper, [&] {
            auto *made_screen = qobject_cast<ZelScreen *>(helper->opened_screen());
            if (!made_screen)
                return;
            QObject::connect(made_screen, &ZelScreen::initialized_changed, made_screen, [&] {
                entered = now_ms();
                entered_cpu = cpu_ms();
            });
            if (auto *rows = qobject_cast<RVDetailedList *>(find_item(made_screen, QStringLiteral("rv_songs"))))
                QObject::connect(rows, &RVDetailedList::rows_changed, rows, [&] {
                    const double cpu = cpu_ms();
                    if (parts++ == 0)
                        first_filled = now_ms();
                    else
                        longest_part = std::max(longest_part, cpu - filled_cpu);
                    filled = now_ms();
                    filled_cpu = cpu;
                });
        });
        const double start = now_ms();
        helper->open(QStringLiteral("screen_song_list"));
        opens.push_back(now_ms() - start);
        QObject::disconnect(made);
        auto *screen = qobject_cast<ZelScreen *>(helper->opened_screen());
        if (!screen) {
            std::fprintf(stderr, "no screen\n");
            return 1;
        }
        // Also every part of the list read and drawn.
        if (!wait_for([&] {
                return screen->initialized() && frames.swap_of_first_sync_after(entered) >= 0
                       && frames.swap_of_first_sync_after(filled) >= 0;
            })) {
            std::fprintf(stderr, "the screen was never entered and drawn\n");
            return 1;
        }
        const double rows_shown = frames.swap_of_first_sync_after(entered);
        first_frames.push_back(frames.swap_of_first_sync_after(start) - start);
        fills.push_back(rows_shown - entered);
        reads.push_back(filled - entered);
        read_cpu.push_back(filled_cpu - entered_cpu);
        open_to_rows.push_back(rows_shown - start);
        first_rows.push_back(first_filled - entered);
        part_counts.push_back(parts);
        part_gaps.push_back(longest_part);
        frame_gaps.push_back(frames.longest_gap(rows_shown, frames.swap_of_first_sync_after(filled)));
        if (run + 1 < runs) {
            closing = now_ms();
            screen->back();
        }
    }
    auto report = [](const char *what, const std::vector<double> &times) {
        std::printf("%-44s median %7.1f ms, best %7.1f, worst %7.1f\n", what, percentile(times, 0.5), percentile(times, 0.0),
                    percentile(times, 1.0));
    };
    report("open call (makes the screen):", opens);
    report("open to the screen's first frame:", first_frames);
    report("entry to the first rows in the list:", first_rows);
    report("entry to all rows in the list:", reads);
    report("  the same in CPU time:", read_cpu);
    std::printf("%-44s %.0f\n", "arrivals of rows (first rows, then parts):", percentile(part_counts, 0.5));
    report("longest CPU between two arrivals:", part_gaps);
    report("longest frame gap, first rows to all drawn:", frame_gaps);
    report("  the same, fading back to the hub:", closing_gaps);
    report("entry to the first frame with rows:", fills);
    report("open to the first frame with rows:", open_to_rows);
    report("bare ListView, made to its first frame:", bare_times);
    report("  the same, its rows read first:", bare_read_times);
    std::printf("%-44s %.2f and %.2f (medians)\n",
                "open to rows / the two bare ListViews:", percentile(open_to_rows, 0.5) / percentile(bare_times, 0.5),
                percentile(open_to_rows, 0.5) / percentile(bare_read_times, 0.5));

    auto *list = qobject_cast<RVDetailedList *>(find_item(window->contentItem(), QStringLiteral("rv_songs")));
    QQuickItem *view = list ? find_item(list, QStringLiteral("rows_view")) : nullptr;
    if (!view) {
        std::fprintf(stderr, "no list on the screen\n");
        return 1;
    }
    wait_for([] { return false; }, 300);  // let the last fade frame and deferred deletes settle
    const double end_y = view->property("contentHeight").toDouble() - view->height();
    const long long rss_before = rss_kb();
    std::printf("rows %d, %.0f px to scroll, %d px a frame\n", list->count(), end_y, step);

    // Stepping: each frame moves the list `step` px. A frame's work is the move (the view makes
    // the rows coming into sight and lets go of those leaving) plus the frame itself, from its
    // start to its swap. The wait between the two (the platform's update timer, 5 ms offscreen)
    // is idle time a running flick does not have; the move-to-swap latency includes it.
    std::vector<double> frame_times, frame_cpu, latencies;
    std::vector<long long> rss_marks;
    double y = 0;
    int next_mark = 1;
    while (y < end_y) {
        y = std::min(end_y, y + step);
        const int swaps_before = frames.swaps();
        const double start = now_ms();
        const double start_cpu = cpu_ms();
        view->setProperty("contentY", y);
        const double moved = now_ms();
        const double move_cpu = cpu_ms() - start_cpu;
        if (!wait_for([&] { return frames.swaps() > swaps_before; }, 5000)) {
            std::fprintf(stderr, "no frame at %.0f px\n", y);
            return 1;
        }
        const double swapped = frames.first_after(swaps_before);
        frame_times.push_back(moved - start + swapped - std::max(moved, frames.began(swaps_before)));
        frame_cpu.push_back(move_cpu + frames.cpu(swaps_before));
        latencies.push_back(swapped - start);
        if (y >= end_y * next_mark / 4) {
            rss_marks.push_back(rss_kb());
            ++next_mark;
        }
    }
    const int over = int(std::count_if(frame_times.begin(), frame_times.end(), [](double t) { return t > 16.0; }));
    if (qEnvironmentVariableIsSet("BENCH_SLOW_FRAMES"))
        for (size_t i = 0; i < frame_times.size(); ++i)
            if (frame_times[i] > 16.0)
                std::printf("  frame %zu: %.1f ms, CPU %.1f ms\n", i, frame_times[i], frame_cpu[i]);
    std::printf("scroll, frame work: %d frames, median %.2f ms, 99%% %.2f ms, worst %.2f ms, %d over 16 ms\n",
                int(frame_times.size()), percentile(frame_times, 0.5), percentile(frame_times, 0.99),
                percentile(frame_times, 1.0), over);
    std::printf("scroll, frame work in CPU time: median %.2f ms, 99%% %.2f ms, worst %.2f ms, %d over 16 ms\n",
                percentile(frame_cpu, 0.5), percentile(frame_cpu, 0.99), percentile(frame_cpu, 1.0),
                int(std::count_if(frame_cpu.begin(), frame_cpu.end(), [](double t) { return t > 16.0; })));
    std::printf("scroll, move to swap: median %.2f ms, 99%% %.2f ms, worst %.2f ms\n", percentile(latencies, 0.5),
                percentile(latencies, 0.99), percentile(latencies, 1.0));
    // Back to the top in one jump, so memory is read with the same rows in sight as at the start.
    view->setProperty("contentY", 0);
    wait_for([] { return false; }, 300);
    const long long rss_after = rss_kb();
    std::printf("RSS: %lld kB before scrolling; at 1/4, 2/4, 3/4, 4/4 of the list:", rss_before);
    for (long long mark : rss_marks)
        std::printf(" %lld", mark);
    std::printf(" kB; back at the top %lld kB (%+lld kB)\n", rss_after, rss_after - rss_before);
    std::fflush(stdout);

    engine.reset();
    main_app.reset();
    return 0;
}
