#pragma once
// The large library the benchmarks measure: 10,000 songs (every 50th a favourite, names in a
// scrambled order) and 500 playlists of 40 songs, written into the open store in one restore.

#include "appcode/queries/queries.h"

#include <QVariantList>
#include <QVariantMap>

namespace large_library {

constexpr int song_total = 10000;
constexpr int playlist_total = 500;
constexpr int songs_per_playlist = 40;

inline void fill()
{
    QVariantList songs;
    for (int i = 1; i <= song_total; ++i)
        songs << QVariantMap{{"id", i},
                             {"name", QStringLiteral("Song %1").arg(i * 7919 % 100003)},
                             {"is_cover", i % 3 == 0},
                             {"favorite", i % 50 == 0},
                             {"tempo_normal", 60 + i % 200},
                             {"tempo_concert", 62 + i % 200},
                             {"count_to", 4},
                             {"division", 8},
                             {"click_order", QVariantList{2, 1, 1, 1}}};
    QVariantList playlists;
    for (int p = 1; p <= playlist_total; ++p) {
        QVariantList order;
        for (int k = 0; k < songs_per_playlist; ++k)
            order << 1 + (p * 131 + k * 977) % song_total;
        playlists << QVariantMap{{"id", p}, {"name", QStringLiteral("Set %1").arg(p)}, {"song_order", order}};
    }
    restore_library_from_backup(songs, playlists);
}

}  // namespace large_library
