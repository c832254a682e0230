// How soon the concert tab's "next song" pedal is heard, on JACK's dummy back-end: a 500-song
// playlist loaded in the program's window, the native engine playing, and 500 "f_plus" taps sent
// through the tab's command table as the footswitch sends them. Each step is measured twice:
// - from the command to the engine holding the new song (its tempo set), on the wall clock: the
//   queued pedal action, the tab showing the song and the three engine calls;
// - from the command to the first click at the new song's period, in frames a JACK client of our
//   own was handed (so a cycle the loaded machine skipped is not taken for time), and how far that
//   click lay beyond the grid the engine promises (the last click plus one new period).
// Usage (from the build tree's top): bench_next_song [steps=500]; BENCH_VERBOSE=1 prints each step.

#include "appcode/models/connection.h"
#include "appcode/queries/queries.h"
#include "appcode/utils/clickers/base.h"
#include "appcode/views/concert.h"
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
constexpr int song_count = 500;

using namespace bench_jack;

class BenchApp : public MainApp
{
public:
    BenchApp() : MainApp(false) { _init_colors(); }
};

// Songs far apart in tempo and division, so every step changes the period: 200 to 300 BPM in
// divisions 8, 12 and 16 (a click every 50 to 150 ms keeps 500 steps short).
QList<qint64> store_songs()
{
    const QList<int> divisions{8, 12, 16};
    QList<qint64> ids;
    const SongQueries songs;
    for (int i = 0; i < song_count; ++i) {
        const int tempo = 200 + (i * 37) % 101;
        ids << songs
                   .create_song({{"name", QStringLiteral("Song %1").arg(i, 3, 10, QLatin1Char('0'))},
                                 {"is_cover", false},
                                 {"tempo_normal", tempo},
                                 {"tempo_concert", tempo},
                                 {"count_to", 4},
                                 {"division", divisions.at(i % 3)},
                                 {"click_order", QVariantList{3, 1, 2, 1}}})
                   .id();
    }
    return ids;
}
}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication qt_app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const QString build_top = QDir::currentPath();
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    QTemporaryDir dir;
    if (!JackServer::hide_alsa(dir.path()))  // no ALSA device: PortAudio's default is JACK
        return 1;
    for (const auto &[value, file] : {std::pair{0.1f, "click_normal"}, {0.2f, "click_accent"}, {0.3f, "click_strong"}})
        if (!write_sound(dir.filePath(QStringLiteral("res/snd/bench/%1.wav").arg(file)), value))
            return 1;
    QFile::copy(build_top + "/res/vevadod.otf", dir.filePath("res/vevadod.otf"));

    initialize_connection_to_db(dir.path());
    SettingQueries settings([] { return QStringLiteral("EN"); });
    settings.init_if_empty();
    validate_database();
    const QList<qint64> ids = store_songs();
    const qint64 playlist = PlaylistQueries()
                                .create_playlist({{"name", "five hundred"},
                                                  {"song_order",
                                                   [&] {
                                                       QVariantList order;
                                                       for (qint64 id : ids)
                                                           order << id;
                                                       return order;
                                                   }()}})
                                .id();

    JackServer jack;
    const QByteArray server = JackServer::name_for("zeltamar_bench_next_song");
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
    auto *header = window ? window->findChild<QQuickItem *>("header_tab_concert") : nullptr;
    if (!header)
        return 1;
    // The tab is made when it is first shown.
    QTest::mouseClick(window, Qt::LeftButton, {}, header->mapToScene({header->width() / 2, header->height() / 2}).toPoint());
    auto *tab = window->findChild<ConcertTabbedPanelItem *>("tab_concert");
    if (!tab || app.current_tab() != tab)
        return 1;
    tab->load_playlist(PlaylistRow::from_record(PlaylistQueries().get_by_id(playlist)));
    if (tab->playlist().size() != song_count)
        return 1;

    int direction = 1;
    tab->play_pause();
    listen_to_engine(probe);
    std::vector<double> retuned_us, heard_frames, late_frames;
    int old_period_clicks = 0;
    for (int i = 0; i < steps; ++i) {
        std::size_t seen = probe.onsets.count.load(std::memory_order_acquire);
        if (wait_for_onset(probe, seen, 2000) < 0) {
            std::fprintf(stderr, "step %d: no click heard\n", i);
            return 1;
        }
        seen = probe.onsets.count.load(std::memory_order_acquire);
        const Frame last_click = probe.onsets.at(seen - 1);
        QTest::qWait(1 + i % 7);  // the step lands at a different point of the click each time
        const int index_before = tab->current_song_index();
        if (index_before + direction < 0 || index_before + direction >= song_count)
            direction = -direction;
        const PlayableSong &song = tab->playlist().at(index_before + direction);
        const double new_period = 11520000.0 / (song.row.tempo_normal * song.division);

        const PedalFunction next = direction > 0 ? PedalFunction::plus : PedalFunction::minus;
        const Frame commanded = probe.processed.load(std::memory_order_acquire);
        QElapsedTimer clock;
        clock.start();
        tab->command_mapping(next, PedalState::press);  // a control-change pedal: a press and a release at once
        tab->command_mapping(next, PedalState::release);
        while (tab->current_song_index() == index_before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        retuned_us.push_back(clock.nsecsElapsed() / 1e3);

        for (std::size_t k = seen;; ++k) {
            if (wait_for_onset(probe, k, 2000) < 0)
                return 1;
            const Frame onset = probe.onsets.at(k);
            if (std::abs(frames_between(onset, probe.onsets.at(k - 1)) - new_period) <= 1.0) {
                heard_frames.push_back(frames_between(onset, commanded));
                const double due = std::max(frames_between(last_click, commanded) + new_period, 0.0);
                late_frames.push_back(frames_between(onset, commanded) - due);
                if (verbose)
                    std::fprintf(stderr, "step %d: %d BPM / %d, retuned in %.0f us, first new click %.0f frames after\n", i,
                                 song.row.tempo_normal, song.division, retuned_us.back(), heard_frames.back());
                break;
            }
            ++old_period_clicks;
        }
    }
    tab->play_pause();
    engine->destroy();
    probe.input.close();
    QDir::setCurrent(build_top);

    const double ms_per_frame = 1000.0 / rate;
    const Summary retuned = summarise(retuned_us), heard = summarise(heard_frames), late = summarise(late_frames);
    std::printf("JACK dummy back-end, 128 frames a period at 48 kHz; %d song steps through a %d-song playlist, playing\n",
                steps, song_count);
    std::printf("next song -> engine at the new tempo: median %.0f us, worst %.0f us, best %.0f us\n", retuned.median,
                retuned.worst, retuned.best);
    std::printf("next song -> first click at the new period: median %.0f frames (%.2f ms), worst %.0f (%.2f ms)\n",
                heard.median, heard.median * ms_per_frame, heard.worst, heard.worst * ms_per_frame);
    std::printf("  beyond the grid (last click + new period): median %.1f frames, worst %.1f; clicks at the old period "
                "after a step: %d\n",
                late.median, late.worst, old_period_clicks);
    return 0;
}
