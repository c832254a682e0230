// Favourites through a real SQLite store: stored by the star under the exact name, shown while the
// settings match, removed after a pause that holds nothing but the star, and a favourite that the
// library deleted or renamed meanwhile.

#include "tst_metronome.h"

#include "appcode/queries/song.h"
#include "appcode/views/metronome/metronome.h"
#include "support/stdout_capture.h"

#include <QtTest>

namespace {
const QString default_name = QStringLiteral("120\n[2, 1, 1, 1]");

std::optional<SongRow> favourite_named(const QString &name)
{
    for (const SongRow &row : SongQueries().get_favorites())
        if (row.name == name)
            return row;
    return std::nullopt;
}

QVariantMap favourite(int tempo)
{
    return {{"name", QStringLiteral("%1\n[2, 1, 1, 1]").arg(tempo)},
            {"tempo_normal", tempo},
            {"tempo_concert", tempo},
            {"count_to", 4},
            {"click_order", QVariantList{2, 1, 1, 1}}};
}
}  // namespace

void TestFavorites::init()
{
    fx = std::make_unique<MetronomeFixture>();
}

void TestFavorites::cleanup()
{
    fx.reset();
}

void TestFavorites::star_stores_shows_and_removes_a_favourite()
{
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    FavoriteMixin *star = tab.favorites();
    QVERIFY(!star->in_favorite());

    QVERIFY(tab.state()->set_division(8));  // the favourite carries the default division all the same
    tab.toggle_favorite();
    QVERIFY(star->in_favorite());
    const std::optional<SongRow> stored = favourite_named(default_name);
    QVERIFY(stored);
    QCOMPARE(stored->tempo_normal, 120);
    QCOMPARE(stored->tempo_concert, 120);
    QCOMPARE(stored->count_to, std::optional<int>(4));
    QCOMPARE(stored->click_order, (QList<int>{2, 1, 1, 1}));
    QCOMPARE(stored->division, std::optional<int>(4));
    QVERIFY(stored->favorite);
    QVERIFY(!stored->is_cover);

    // The star follows the settings without reading the store.
    tab.more_tempo();
    QVERIFY(!star->in_favorite());
    tab.less_tempo();
    QVERIFY(star->in_favorite());
    tab.more_count();
    QVERIFY(!star->in_favorite());
    tab.less_count();
    QVERIFY(star->in_favorite());
    QVERIFY(tab.state()->set_division(16));  // not part of the name
    QVERIFY(star->in_favorite());

    // Removing deletes exactly that favourite, then reads the list again after the pause.
    QVariantMap other = favourite(90);
    SongQueries().create_favorites(other);
    tab.toggle_favorite();
    QVERIFY(!favourite_named(default_name));
    QVERIFY(star->busy());
    fx->clock.advance(0.1);
    QVERIFY(!star->busy());
    QVERIFY(!star->in_favorite());
    QCOMPARE(star->favorite_list(), QStringList{"90\n[2, 1, 1, 1]"});
}

void TestFavorites::star_takes_no_press_until_the_list_is_read_again()
{
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    tab.toggle_favorite();
    tab.toggle_favorite();  // removes; the list is read again 0.1 s later
    QSignalSpy listed(tab.favorites(), &FavoriteMixin::favorite_list_changed);
    tab.toggle_favorite();  // the star still shows red, but takes no press now
    fx->clock.advance(0.05);
    QVERIFY(tab.favorites()->busy());
    QCOMPARE(listed.count(), 0);
    fx->clock.advance(0.05);
    QVERIFY(!tab.favorites()->busy());
    QVERIFY(!favourite_named(default_name));
    QVERIFY(!tab.favorites()->in_favorite());
    tab.toggle_favorite();  // and now it does
    QVERIFY(tab.favorites()->in_favorite());
}

void TestFavorites::vanished_favourite_refreshes_the_star()
{
    for (const bool renamed : {false, true}) {
        fx.reset();
        fx = std::make_unique<MetronomeFixture>(/*debug*/ true);
        MetronomeTabbedPanelItem tab;
        tab.set_clock(&fx->clock);
        tab.init();
        tab.toggle_favorite();
        QVERIFY(tab.favorites()->in_favorite());
        // The song library changes it behind the tab's back.
        SongQueries songs;
        const qint64 id = favourite_named(default_name)->id;
        if (renamed)
            songs.update_song(id, {{"name", "Renamed"}});
        else
            songs.remove_song_by_id(id);

        StdoutCapture out;
        tab.toggle_favorite();
        fx->clock.advance(0.1);
        const QString printed = out.finish();
        QVERIFY2(printed.contains("favourite not removed:"), qPrintable(printed));
        QVERIFY(!tab.favorites()->in_favorite());
        QCOMPARE(tab.favorites()->favorite_list(), renamed ? QStringList{"Renamed"} : QStringList{});
    }
}

void TestFavorites::song_of_the_same_name_keeps_the_star_white()
{
    MetronomeTabbedPanelItem tab;
    tab.set_clock(&fx->clock);
    tab.init();
    SongQueries songs;
    QVariantMap song = favourite(120);
    song.insert("division", 4);
    QVERIFY(songs.create_song(song).has_id());
    const qint64 before = songs.count();
    tab.toggle_favorite();
    QCOMPARE(songs.count(), before);
    QVERIFY(!tab.favorites()->in_favorite());
    QVERIFY(tab.favorites()->favorite_list().isEmpty());
}
