// Measures the delay from a beat event entering the engine's queue to the swap of the frame that
// shows its dot lit: a producer thread stands in for the audio thread, a row of four dots for the
// metronome tab. Usage: bench_beat_to_screen [seconds=60] [beats per minute=480]
#include "appcode/playing/beat_pump.h"
#include "appcode/playing/visual_clicker.h"
#include "entry.h"
#include "main_app.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

// Links in the statically built QML module, which the `import Zeltamar` in the scene below needs.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

using Clock = std::chrono::steady_clock;

namespace {
// Bounds the producer as well as the array: at 480 beats per minute the 65536 slots last 8192 s,
// and after that no more beats are pushed.
constexpr int max_beats = 1 << 16;
// Indexed by beat number. The producer fills a slot before it pushes that beat, so a beat that
// reaches the screen finds its time here.
std::array<std::atomic<Clock::rep>, max_beats> pushed_at;
std::atomic<int> shown_pending{-1};  // beat whose change waits for its frame
std::vector<double> delays_ms;

class TimedApp : public MainApp
{
public:
    TimedApp() : MainApp(false) { _init_colors(); }
};

class TimingRouter : public VisualClicker
{
public:
    explicit TimingRouter(PlayingState *state) : VisualClicker(state, Mode::metronome) {}
    void update(int count, int beat) override
    {
        VisualClicker::update(count, beat);
        // Set after the base class has changed the dots, so a frame swapped before that change is
        // not credited with this beat. A beat that comes before the previous one's frame replaces
        // it, and the earlier one is then not timed.
        shown_pending = beat;  // the next swapped frame carries it
    }
};
}  // namespace

int main(int argc, char **argv)
{
    entry::draw_requested_frames_at_once();  // as the program does
    QGuiApplication qt_app(argc, argv);
    entry::choose_scene_graph_renderer();  // the program's renderer on this platform
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int bpm = argc > 2 ? std::atoi(argv[2]) : 480;
    TimedApp app;
    PlayingState state;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("playing_state", &state);
    QQuickWindow window;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zeltamar\n"
                      "Item { Row { objectName: 'layout_metronome_flashing_points'\n"
                      "  Repeater { model: playing_state.clicks_params\n"
                      "    FlashingPointLabel { playing: playing_state; index: model.index; strength: modelData } } } }",
                      QUrl("qrc:/Zeltamar/bench_row.qml"));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    window.resize(400, 100);
    window.show();
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
            // Taking the beat also clears it, so later frames that carry no new beat add no delay.
            const int beat = shown_pending.exchange(-1);
            if (beat >= 0)
                delays_ms.push_back(std::chrono::duration<double, std::milli>(
                                        Clock::now() - Clock::time_point(Clock::duration(pushed_at[beat].load())))
                                        .count());
        },
        Qt::DirectConnection);

    app.visual_clicker = std::make_shared<TimingRouter>(&state);
    BeatPump::instance().set_router(app.visual_clicker);
    auto queue = std::make_shared<BeatQueue>();
    BeatPump::instance().add_source(queue);

    std::atomic<bool> done{false};
    std::thread producer([&] {
        // At 480 beats per minute this is 60 / 480 = 0.125 s.
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(60.0 / bpm));
        auto due = Clock::now() + std::chrono::milliseconds(500);
        // The due time advances by whole periods from the first one, not from when the thread
        // woke, so late wake-ups do not add up.
        for (int beat = 0; !done && beat < max_beats; ++beat, due += period) {
            std::this_thread::sleep_until(due);
            // Stamped before the push, so that the time spent in the queue counts in the delay.
            pushed_at[beat] = Clock::now().time_since_epoch().count();
            // Beat 5 goes out as count 2 with number 5: the count runs from 1 to 4 over the dots,
            // the number finds the time stamp.
            queue->push({beat % 4 + 1, beat});
        }
    });
    QTimer::singleShot(seconds * 1000, &qt_app, &QCoreApplication::quit);
    qt_app.exec();
    done = true;
    // The producer sees the flag after its present wait, so this can take up to a period. It
    // captures the queue by reference and must have ended before main leaves.
    producer.join();
    BeatPump::instance().remove_source(queue.get());

    std::sort(delays_ms.begin(), delays_ms.end());
    // The figures below index into the list and need at least one delay.
    if (delays_ms.empty()) {
        std::puts("no beat reached the screen");
        return 1;
    }
    std::printf("platform %s, %zu beats shown, %zu dropped: median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                qPrintable(QGuiApplication::platformName()), delays_ms.size(), queue->dropped(),
                delays_ms[delays_ms.size() / 2], delays_ms[delays_ms.size() * 95 / 100], delays_ms.back());
    return 0;
}
