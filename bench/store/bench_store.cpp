// Store timings on a large library: 10,000 songs and 500 playlists in a temporary folder.
// Run by hand: cmake --build build --target bench_store && build/bench/bench_store

#include "appcode/models/models.h"
#include "appcode/models/token_vault.h"
#include "appcode/queries/queries.h"
#include "large_library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using large_library::song_total;
// Odd, so the sorted times have a single middle entry: index 3, with three values on either side.
constexpr int rounds = 7;

// The connection opens first, since the later steps work on the store in this folder. main runs
// this once on the empty folder, then as a timed task on the same folder with the library filled.
void start_up(const QString &folder)
{
    initialize_connection_to_db(folder);
    SettingQueries queries;
    queries.init_if_empty();
    validate_database();
    queries.fix_if_needed();
    queries.load_settings();
    UserQueries().get_data();
}

// Each round is timed on its own, so one slow round moves the maximum and not the result.
double median_ms(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before start_up, so the store's opening steps already find it in place.
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    QTemporaryDir dir;
    start_up(dir.path());

    QElapsedTimer fill;
    fill.start();
    large_library::fill();
    std::printf("restore of the whole library: %.1f ms\n", double(fill.nsecsElapsed()) / 1e6);

    SongQueries song_queries;
    PlaylistQueries playlist_queries;
    // The fill gives playlist 250 the ids 1 + (32750 + k * 977) % 10000, so its order begins 2751,
    // 3728 and jumps through 40 distinct songs.
    const QList<qint64> order = PlaylistRow::from_record(playlist_queries.get_by_id(250)).song_order;
    // Runs from 10000 down to 1, the reverse of the order in which the songs were filled.
    QList<qint64> all_ids;
    for (int i = song_total; i >= 1; --i)
        all_ids << i;

    std::printf("open and repair at start-up:            %7.2f ms\n", median_ms([&] { start_up(dir.path()); }));
    // The row count comes from a separate call, outside the timed rounds.
    std::printf("song list in name order (%d rows):    %7.2f ms\n", int(song_queries.get_all_songs().size()),
                median_ms([&] { song_queries.get_all_songs(); }));
    std::printf("playlist songs in play order (%d ids):   %7.2f ms\n", int(order.size()),
                median_ms([&] { song_queries.get_by_list_of_id(order); }));
    std::printf("play order over every song (%d ids):  %7.2f ms\n", int(all_ids.size()),
                median_ms([&] { song_queries.get_by_list_of_id(all_ids); }));
    std::printf("the four virtual playlists:             %7.2f ms\n",
                median_ms([&] { playlist_queries.get_dynamic_playlists(); }));
    std::printf("stored playlists in name order (%d):   %7.2f ms\n", int(playlist_queries.get_all_playlists().size()),
                median_ms([&] { playlist_queries.get_all_playlists(); }));
    return 0;
}
