// How soon the metronome tab's controls are heard, on JACK's dummy back-end: from a press on play to
// the first frame of the first click in the rendered audio, and from a tempo change while playing to
// the first click at the new period. A JACK client of our own listens to the engine's output port and
// counts the frames it is handed: a click's first frame and a press are both stamped on that count,
// so a cycle the loaded machine skipped (an xrun) is not taken for time the engine had.
// Usage (from the build tree's top): bench_play_to_click [presses=50]; BENCH_VERBOSE=1 also prints
// every press and every click that missed the new grid. The server runs 128 frames a period, in sync
// mode, so no client's output of a late cycle is dropped.

#include "appcode/utils/clickers/base.h"
#include "appcode/views/metronome/metronome.h"
#include "main_app.h"
#include "support/jack_onsets.h"
#include "support/jack_server.h"
#include "support/main_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
constexpr double rate = 48000.0;

using namespace bench_jack;

class BenchApp : public MainApp
{
public:
    BenchApp() : MainApp(false) { _init_colors(); }
};
}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))  // the window is never looked at
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qt_app(argc, argv);
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int period = 128;  // the test server's period
    const QString build_top = QDir::currentPath();

    QTemporaryDir dir;
    if (!JackServer::hide_alsa(dir.path()))  // no ALSA device: PortAudio's default is JACK
        return 1;
    for (const auto &[value, file] : {std::pair{0.1f, "click_normal"}, {0.2f, "click_accent"}, {0.3f, "click_strong"}})
        if (!write_sound(dir.filePath(QStringLiteral("res/snd/bench/%1.wav").arg(file)), value))
            return 1;
    QFile::copy(build_top + "/res/vevadod.otf", dir.filePath("res/vevadod.otf"));

    JackServer jack;
    const QByteArray server = JackServer::name_for("zeltamar_bench_play");
    JackServer::make_default(server);
    if (!jack.start(server)) {
        std::fprintf(stderr, "jackd could not be started\n");
        return 1;
    }
    Probe probe;
    if (!open_probe(probe, server))
        return 1;

    BenchApp app;
    app._init_translations(QStringLiteral("EN"));
    QDir::setCurrent(dir.path());
    ClickEngineSetup setup;
    setup.device = QStringLiteral("linux");
    setup.sample_name = QStringLiteral("bench");
    setup.module_folder = build_top;
    std::shared_ptr<ZeltoClicker> engine = ZeltoClicker::create(ClickEngineKind::PortAudio, setup);
    if (!engine->has_backend())
        return 1;
    app.clicker_host().use_engine(engine);
    QQmlApplicationEngine qml;
    QQuickWindow *window = load_main_window(qml);
    auto *tab = window ? window->findChild<MetronomeTabbedPanelItem *>("tab_metronome") : nullptr;
    auto *play = window ? window->findChild<QQuickItem *>("button_metronome_play_pause") : nullptr;
    auto *plus = window ? window->findChild<QQuickItem *>("button_metronome_plus") : nullptr;
    auto *minus = window ? window->findChild<QQuickItem *>("button_metronome_minus") : nullptr;
    if (!tab || !play || !plus || !minus)
        return 1;
    auto centre = [](QQuickItem *item) { return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint(); };

    // Play press to the first frame of the first click. A first click more than half a beat after
    // the press means beat 1 was reported (its dot lit) but never reached the graph: counted apart.
    std::vector<double> start_frames, call_ms;
    int first_beat_unheard = 0;
    const double beat_frames = 11520000.0 / (tab->state()->current_tempo() * tab->state()->division());
    // The output opens in its own time, in a process of its own: the presses begin once its port is up.
    if (!QTest::qWaitFor([&] { return probe.input.listen_to_others() > 0; }, 30000)) {
        std::fprintf(stderr, "the engine's output never came up\n");
        return 1;
    }
    for (int i = 0; i < presses; ++i) {
        listen_to_engine(probe);  // the engine's port is connected anew at every start
        const std::size_t before = probe.onsets.count.load(std::memory_order_acquire);
        QElapsedTimer call;
        const Frame pressed = probe.processed.load(std::memory_order_acquire);  // the press falls in the next cycle
        call.start();
        QTest::mousePress(window, Qt::LeftButton, {}, centre(play));
        call_ms.push_back(call.nsecsElapsed() / 1e6);
        const long first = wait_for_onset(probe, before, 2000);
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre(play));
        if (first < 0 || !tab->play()) {
            std::fprintf(stderr, "press %d: no click heard\n", i);
            return 1;
        }
        const double delay = frames_between(probe.onsets.at(std::size_t(first)), pressed);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "press %d: first click %.0f frames after, handler %.2f ms\n", i, delay, call_ms.back());
        if (delay > beat_frames / 2)
            ++first_beat_unheard;
        else
            start_frames.push_back(delay);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(play));
        QTest::qWait(200);  // the stop has reached the audio before the next press
    }

    // A tempo change while playing to the first click at the new period: 120 and 125 in turn, by
    // the plus and minus buttons with the step at 5, pressed just after a click.
    tab->change_by_toggle();
    listen_to_engine(probe);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(play));
    std::vector<double> change_frames, late_frames;
    int old_period_clicks = 0;
    for (int i = 0; i < presses; ++i) {
        std::size_t seen = probe.onsets.count.load(std::memory_order_acquire);
        if (wait_for_onset(probe, seen, 2000) < 0)
            return 1;
        seen = probe.onsets.count.load(std::memory_order_acquire);
        const Frame last_click = probe.onsets.at(seen - 1);
        QTest::qWait(1 + i % 7);  // the change lands at a different point of the beat each time
        const bool up = tab->state()->current_tempo() == 120;
        const double new_period = 11520000.0 / ((up ? 125 : 120) * 4);
        const Frame changed = probe.processed.load(std::memory_order_acquire);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(up ? plus : minus));
        for (std::size_t k = seen;; ++k) {
            if (wait_for_onset(probe, k, 2000) < 0)
                return 1;
            const Frame onset = probe.onsets.at(k);
            const Frame previous = probe.onsets.at(k - 1);
            if (std::abs(frames_between(onset, previous) - new_period) <= 1.0) {
                change_frames.push_back(frames_between(onset, changed));
                // What the grid asks: the last click plus the new period, or at once when that lies
                // before the change reached the engine.
                const double due = std::max(frames_between(last_click, changed) + new_period, 0.0);
                late_frames.push_back(frames_between(onset, changed) - due);
                break;
            }
            ++old_period_clicks;
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr,
                             "change %d: tempo %d, a click %.0f frames after the one before (new period %.0f), "
                             "%.0f after the change\n",
                             i, tab->state()->current_tempo(), frames_between(onset, previous), new_period,
                             frames_between(onset, changed));
        }
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(play));
    engine->destroy();
    probe.input.close();
    QDir::setCurrent(build_top);

    const double ms_per_frame = 1000.0 / rate;
    const Summary start = summarise(start_frames), call = summarise(call_ms);
    const Summary change = summarise(change_frames), late = summarise(late_frames);
    std::printf("JACK dummy back-end, %d frames a period (%.2f ms) at 48 kHz, %d presses\n", period, period * ms_per_frame,
                presses);
    std::printf("play press -> first click frame: median %.0f frames (%.2f ms), worst %.0f (%.2f ms), best %.0f (%.2f ms)\n",
                start.median, start.median * ms_per_frame, start.worst, start.worst * ms_per_frame, start.best,
                start.best * ms_per_frame);
    std::printf("  the press handler itself (engine start included): median %.2f ms, worst %.2f ms\n", call.median,
                call.worst);
    std::printf("  presses whose first click (beat 1) never reached the graph: %d of %d, left out above\n",
                first_beat_unheard, presses);
    std::printf("tempo change -> first click at the new period: median %.0f frames (%.2f ms), worst %.0f (%.2f ms)\n",
                change.median, change.median * ms_per_frame, change.worst, change.worst * ms_per_frame);
    std::printf("  beyond the grid (last click + new period): median %.0f frames (%.2f ms), worst %.0f (%.2f ms); "
                "clicks between a change and the new grid: %d\n",
                late.median, late.median * ms_per_frame, late.worst, late.worst * ms_per_frame, old_period_clicks);
    return 0;
}
