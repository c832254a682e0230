// The concert tab over a real library in a temporary folder, with an engine that records every
// call: loading, stepping, retuning while playing, the two tempos, the quick edit, the selector and
// the pedal table; then the tab in the program's window, pressed as a performer would. Set
// ZELTAMAR_SCREENSHOTS to a folder to keep pictures of the tab playing.

#include "appcode/forms/popups/songs.h"
#include "appcode/services/library_service.h"
#include "appcode/utils/network/backup_document.h"
#include "appcode/views/concert.h"
#include "appcode/widgets/lists.h"
#include "support/https_stub.h"
#include "support/stdout_capture.h"
#include "tests/appcode/forms/popups/library_testing.h"
#include "tests/appcode/queries/store_testing.h"
#include "tests/appcode/views/metronome/recording_engine.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QSignalSpy>
#include <QtTest>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and the
// window's QML would not find its module.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Calls _init_colors() once the base class is built, so the colours are in place before the
// fixture makes a tab.
class FixtureApp : public MainApp
{
public:
    explicit FixtureApp(bool debug) : MainApp(debug) { _init_colors(); }
};

// The tests fill this by position, so the order of the fields matters: {"b", 100, 110, 4, 8, {2,
// 1}, true} is a cover with a division of 8. `count_to` and `division` are variants so that a song
// can be stored without them, as an empty QVariant().
struct SongSpec
{
    QString name;
    int normal;
    int concert;
    QVariant count_to = 4;
    QVariant division = 4;
    QVariantList click_order = {2, 1, 1, 1};
    bool is_cover = false;
    bool favorite = false;
};

// A library in a temporary folder, an application whose engine records, and a tab that took it.
struct ConcertFixture
{
    // The order counts: the store opens on the temporary folder, then the application is made,
    // then its host gets the recording engine, and last comes the tab, whose init() takes that
    // engine. With the engine set later, init() would meet whatever the host held before.
    explicit ConcertFixture(bool debug = false) : engine(std::make_shared<RecordingEngine>())
    {
        store_testing::start_store(dir.path());
        app = std::make_unique<FixtureApp>(debug);
        app->clicker_host().use_engine(engine);
        tab = std::make_unique<ConcertTabbedPanelItem>();
        tab->init();
    }
    // The tab goes before the application it works with. The folder goes after both, since `dir`
    // is the first member and members are destroyed in reverse order.
    ~ConcertFixture()
    {
        tab.reset();
        app.reset();
    }

    qint64 add(const SongSpec &song) const
    {
        QVariantMap data{{"name", song.name},         {"tempo_normal", song.normal}, {"tempo_concert", song.concert},
                         {"count_to", song.count_to}, {"division", song.division},   {"click_order", song.click_order},
                         {"is_cover", song.is_cover}, {"favorite", song.favorite}};
        // Stored as an earlier version could leave it: out-of-range values the queries take no more.
        Record record = models::Song().create(data);
        record.save();
        return record.id();
    }
    // The ids go in as given, so an order may name a song twice, and a song may be deleted after
    // the playlist is stored.
    qint64 add_playlist(const QString &name, const QList<qint64> &order) const
    {
        QVariantList ids;
        for (qint64 id : order)
            ids << id;
        return PlaylistQueries().create_playlist({{"name", name}, {"song_order", ids}}).id();
    }
    // Reads the playlist back from the store, so the tab gets the order as stored and not the list
    // the test passed in.
    void load(qint64 playlist_id) const
    {
        tab->load_playlist(PlaylistRow::from_record(PlaylistQueries().get_by_id(playlist_id)));
    }
    QStringList names() const
    {
        QStringList out;
        for (const PlayableSong &song : tab->playlist())
            out << song.row.name;
        return out;
    }
    // Counter, tempo, division and name as the labels show them.
    QStringList shown() const
    {
        return {tab->label_counter(), tab->label_tempo(), tab->label_division(), tab->label_song_name()};
    }

    QTemporaryDir dir;
    std::unique_ptr<MainApp> app;
    // Shared by the host and the test, so both have to let go before the engine is destroyed;
    // play_needs_a_song() does just that.
    std::shared_ptr<RecordingEngine> engine;
    std::unique_ptr<ConcertTabbedPanelItem> tab;
};

// The calls expected when a song is sent to the engine, in their fixed order. A `bpm` of 0 leaves
// out set_bpm, for a song whose tempo is the one already set: retune(0, "[2, 1, 1]", 8) gives
// "set_clicks [2, 1, 1]" and "set_division 8".
QStringList retune(int bpm, const QString &clicks, int division)
{
    QStringList calls;
    if (bpm)
        calls << QStringLiteral("set_bpm %1").arg(bpm);
    return calls << QStringLiteral("set_clicks ") + clicks << QStringLiteral("set_division %1").arg(division);
}

}  // namespace

class TestConcertTab : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no row
    // sees songs, playlists or engine calls of another.
    void init() { fx = std::make_unique<ConcertFixture>(); }
    void cleanup() { fx.reset(); }
    void loads_virtual_and_stored_playlists_data();
    void loads_virtual_and_stored_playlists();
    void steps_without_wrapping_data();
    void steps_without_wrapping();
    void step_while_playing_retunes_at_once();
    void concert_tempo_follows_the_mode();
    void song_values_are_clamped_and_repaired_data();
    void song_values_are_clamped_and_repaired();
    void loading_the_song_on_show_retunes_and_recounts();
    void empty_list_stops_and_shows_no_song();
    void play_needs_a_song();
    void quick_edit_saves_into_the_song_it_was_opened_for_data();
    void quick_edit_saves_into_the_song_it_was_opened_for();
    void deleted_song_and_vanished_playlist_open_nothing();
    void deleted_song_leaves_the_loaded_list_data();
    void deleted_song_leaves_the_loaded_list();
    void restored_backup_reaches_the_loaded_list();
    void selector_offers_and_hands_over_data();
    void selector_offers_and_hands_over();
    void pedal_table_acts_at_the_next_turn_data();
    void pedal_table_acts_at_the_next_turn();
    void diagnostic_lines_keep_their_wording();

private:
    std::unique_ptr<ConcertFixture> fx;
};

void TestConcertTab::loads_virtual_and_stored_playlists_data()
{
    // Either "stored" or the name of one of the playlists that get_dynamic_playlists() returns.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("is_fav");
    // Songs: "b" 100/110 (cover), "A" 140/150, "c" 90/95 stored in that order; one favourite "F"
    // without a division; the stored list names c, a deleted id, A and c again.
    QTest::newRow("all: every song but favourites, in name order")
        << "all" << QStringList{"A", "b", "c"} << QStringList{"1/3", "140", "4", "A"} << false;
    QTest::newRow("covers") << "covers" << QStringList{"b"} << QStringList{"1/1", "100", "8", "b"} << false;
    QTest::newRow("favorites: no division plays as 4")
        << "favorites" << QStringList{"F"} << QStringList{"1/1", "70", "4", "F"} << true;
    QTest::newRow("stored: play order, a deleted id skipped, a repeat once")
        << "stored" << QStringList{"c", "A"} << QStringList{"1/2", "90", "16", "c"} << false;
}

void TestConcertTab::loads_virtual_and_stored_playlists()
{
    QFETCH(QString, which);
    QFETCH(QStringList, names);
    QFETCH(QStringList, shown);
    QFETCH(bool, is_fav);
    // The songs go in as b, A, c, so an expected order of A, b, c cannot come from the order of
    // storing.
    fx->add({"b", 100, 110, 4, 8, {2, 1}, true});
    const qint64 a = fx->add({"A", 140, 150, 3, 4, {3, 1, 1}});
    const qint64 c = fx->add({"c", 90, 95, 4, 16, {2, 0, 1, 1}});
    fx->add({"F", 70, 70, 4, QVariant(), {2, 1, 1, 1}, false, true});
    const qint64 gone = fx->add({"gone", 60, 60});
    const qint64 stored = fx->add_playlist("set", {c, gone, a, c});
    // Deleted after the playlist is stored, so that its order still names this id and the load has
    // something to skip.
    SongQueries().remove_song_by_id(gone);
    // In this mode the tempo label shows the first number of each pair, so "A" with 140/150 reads
    // 140.
    fx->tab->set_tempo_mode("normal");

    if (which == "stored") {
        fx->load(stored);
    } else {
        // If no playlist has the wanted name, nothing is loaded and the comparison of names below
        // fails.
        for (const PlaylistRow &row : PlaylistQueries().get_dynamic_playlists())
            if (row.name == which)
                fx->tab->load_dynamic_playlist(row.song_order, which == "favorites");
    }
    QCOMPARE(fx->names(), names);
    QCOMPARE(fx->shown(), shown);
    QCOMPARE(fx->tab->current_song_index(), 0);
    QCOMPARE(fx->tab->is_fav_playlist(), is_fav);
    QCOMPARE(fx->tab->state()->current_tempo(), shown[1].toInt());
    QCOMPARE(fx->tab->state()->division_label(), shown[2]);
    QVERIFY(!fx->tab->play());
    // The first song reaches the engine in the fixed order; the load ends stopped.
    const QStringList calls = fx->engine->take();
    QCOMPARE(calls.last(), QString("stop"));
    // One set_division means that the first song was sent once, not once for the list and again
    // for the song.
    QCOMPARE(calls.filter("set_division").size(), 1);
    QVERIFY(calls.indexOf(QRegularExpression("set_clicks.*")) < calls.indexOf(QRegularExpression("set_division.*")));
}

void TestConcertTab::steps_without_wrapping_data()
{
    QTest::addColumn<QString>("presses");  // "+" next, "-" previous
    QTest::addColumn<QString>("counter");
    // What the last press alone made the engine do; earlier presses are drained before it.
    QTest::addColumn<QStringList>("last_calls");
    QTest::newRow("previous at the first song") << "-"
                                                << "1/3" << QStringList{};
    // Songs one and two both have 140, so the tempo is left out while the pattern and division are
    // still sent.
    QTest::newRow("next, same tempo: no set_bpm") << "+"
                                                  << "2/3" << retune(0, "[2, 1, 1]", 8);
    QTest::newRow("next twice, new tempo") << "++"
                                           << "3/3" << retune(180, "[3, 1, 1, 1, 1, 1]", 12);
    QTest::newRow("next at the last song") << "+++"
                                           << "3/3" << QStringList{};
    QTest::newRow("back again") << "++-"
                                << "2/3" << retune(140, "[2, 1, 1]", 8);
}

void TestConcertTab::steps_without_wrapping()
{
    QFETCH(QString, presses);
    QFETCH(QString, counter);
    QFETCH(QStringList, last_calls);
    const qint64 one = fx->add({"one", 140, 150, 4, 4});
    const qint64 two = fx->add({"two", 140, 150, 3, 8, {2, 1, 1}});
    const qint64 three = fx->add({"three", 180, 190, 6, 12, {3, 1, 1, 1, 1, 1}});
    fx->load(fx->add_playlist("list", {one, two, three}));
    QStringList calls;
    for (const QChar press : presses) {
        // Empties the record before each press. For "+++" the calls of the load and of the first
        // two steps are thrown away, and the take() after the loop sees just the third press,
        // which finds no further song.
        calls = fx->engine->take();
        press == '+' ? fx->tab->button_plus() : fx->tab->button_minus();
    }
    QCOMPARE(fx->tab->label_counter(), counter);
    QCOMPARE(fx->engine->take(), last_calls);
}

void TestConcertTab::step_while_playing_retunes_at_once()
{
    const qint64 one = fx->add({"one", 120, 130, 4, 4});
    const qint64 two = fx->add({"two", 97, 99, 3, 6, {3, 0, 1}});
    fx->load(fx->add_playlist("list", {one, two}));
    // Drops the calls of the load, so the next take() starts with the play button.
    fx->engine->take();
    fx->tab->play_pause();
    // A start carries tempo, pattern and division in one call, so nothing has to be set before it.
    QCOMPARE(fx->engine->take(), QStringList{"start 120 [2, 1, 1, 1] 4"});
    fx->tab->button_plus();
    // The running engine takes the new song in one go and is neither stopped nor restarted.
    QCOMPARE(fx->engine->take(), retune(97, "[3, 0, 1]", 6));
    QVERIFY(fx->tab->play());
    QCOMPARE(fx->tab->count_to(), 3);
    // Off and on again: the start after the stop must carry the values of song two, not those the
    // engine was first started with.
    fx->tab->play_pause();
    fx->tab->play_pause();
    QCOMPARE(fx->engine->take(), (QStringList{"stop", "start 97 [3, 0, 1] 6"}));
}

void TestConcertTab::concert_tempo_follows_the_mode()
{
    const qint64 one = fx->add({"one", 120, 132, 4, 4});
    const qint64 two = fx->add({"two", 100, 104, 4, 4});
    // Without a song only the mode changes; the next song shown takes the concert tempo.
    fx->tab->toggle_tempo_mode();
    QCOMPARE(fx->tab->tempo_mode(), QString("concert"));
    QCOMPARE(fx->engine->take(), QStringList{});
    // The list is loaded in concert mode, so song one comes with 132, the second of its two
    // tempos.
    fx->load(fx->add_playlist("list", {one, two}));
    QCOMPARE(fx->tab->label_tempo(), QString("132"));
    QCOMPARE(fx->engine->take().first(), QString("set_bpm 132"));
    fx->tab->play_pause();
    fx->engine->take();
    fx->tab->toggle_tempo_mode();  // while playing: label and engine at once
    QCOMPARE(fx->tab->label_tempo(), QString("120"));
    QCOMPARE(fx->engine->take(), QStringList{"set_bpm 120"});
    // Back to the concert tempo before stepping, so that song two has to read 104 and not its
    // normal 100.
    fx->tab->toggle_tempo_mode();
    fx->tab->button_plus();
    QCOMPARE(fx->tab->label_tempo(), QString("104"));
    // Another load keeps the mode.
    fx->load(fx->add_playlist("again", {two}));
    QCOMPARE(fx->tab->tempo_mode(), QString("concert"));
    QCOMPARE(fx->tab->label_tempo(), QString("104"));
    // An unknown mode name is refused with false.
    QVERIFY(!fx->tab->set_tempo_mode("fast"));
}

void TestConcertTab::song_values_are_clamped_and_repaired_data()
{
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QVariant>("count_to");
    QTest::addColumn<QVariant>("division");
    QTest::addColumn<QVariantList>("click_order");
    QTest::addColumn<QStringList>("expected");  // tempo label, division label, count, pattern
    QTest::addColumn<QString>("debug_line");
    // 20 is raised to 30, the lower limit. The pattern of two stays as it is under a count of 4:
    // it is neither filled up nor used to change the count.
    QTest::newRow("tempo below the range")
        << 20 << QVariant(4) << QVariant(4) << QVariantList{2, 1} << QStringList{"30", "4", "4", "[2, 1]"} << "";
    // Both limits from above: a tempo of 320 becomes 300 and a count of 13 becomes 12. A division
    // of 3 is allowed and its label reads "2t".
    QTest::newRow("tempo above the range")
        << 320 << QVariant(13) << QVariant(3) << QVariantList{1} << QStringList{"300", "2t", "12", "[1]"} << "";
    QTest::newRow("division outside the set") << 100 << QVariant(4) << QVariant(5) << QVariantList{2, 1, 1, 1}
                                              << QStringList{"100", "4", "4", "[2, 1, 1, 1]"} << "song division not allowed";
    // The count falls back to 4 although the pattern has three entries, so it is not worked out
    // from the pattern.
    QTest::newRow("no beats count") << 100 << QVariant() << QVariant(8) << QVariantList{2, 1, 1}
                                    << QStringList{"100", "8", "4", "[2, 1, 1]"} << "song without a beats count";
    // The default pattern has four entries even though the song counts to 3, and no debug line is
    // asked for.
    QTest::newRow("empty accent pattern") << 100 << QVariant(3) << QVariant(4) << QVariantList{}
                                          << QStringList{"100", "4", "3", "[2, 1, 1, 1]"} << "";
}

void TestConcertTab::song_values_are_clamped_and_repaired()
{
    QFETCH(int, tempo);
    QFETCH(QVariant, count_to);
    QFETCH(QVariant, division);
    QFETCH(QVariantList, click_order);
    QFETCH(QStringList, expected);
    QFETCH(QString, debug_line);
    // The new fixture is complete before the assignment destroys the one from init(), so for a
    // moment two applications and two tabs exist, and the old pair is taken down last.
    fx = std::make_unique<ConcertFixture>(/*debug*/ true);
    // Both tempos get the same value, so the result does not depend on the tempo mode.
    const qint64 odd = fx->add({"odd", tempo, tempo, count_to, division, click_order});
    // Capturing has to start before the load, which is when the diagnostic lines are printed;
    // finish() hands back the text.
    StdoutCapture out;
    fx->load(fx->add_playlist("list", {odd}));
    const QString lines = out.finish();
    QCOMPARE(fx->tab->label_tempo(), expected[0]);
    QCOMPARE(fx->tab->label_division(), expected[1]);
    QCOMPARE(QString::number(fx->tab->count_to()), expected[2]);
    const QStringList calls = fx->engine->take();
    QVERIFY2(calls.contains("set_clicks " + expected[3]), qPrintable(calls.join(" | ")));
    QCOMPARE(fx->tab->state()->current_tempo(), expected[0].toInt());
    if (!debug_line.isEmpty())
        QVERIFY2(lines.contains(debug_line), qPrintable(lines));
    fx->tab->play_pause();
    // The call reads like "start 30 [2, 1] 4", so the second word is the tempo. value() gives an
    // empty string if nothing was called, and the comparison then fails without a crash.
    QCOMPARE(fx->engine->take().value(0).split(' ').value(1), expected[0]);  // plays what it shows
}

void TestConcertTab::loading_the_song_on_show_retunes_and_recounts()
{
    const qint64 one = fx->add({"one", 120, 130, 4, 4});
    const qint64 two = fx->add({"two", 90, 95, 4, 8, {2, 1}});
    fx->load(fx->add_playlist("long", {one, two}));
    QCOMPARE(fx->tab->label_counter(), QString("1/2"));
    fx->tab->play_pause();
    fx->engine->take();
    // The same first song in a shorter list: shown with the new length and sent again.
    fx->load(fx->add_playlist("short", {one}));
    QCOMPARE(fx->tab->label_counter(), QString("1/1"));
    // Still 120, so no set_bpm; the pattern and division are sent although the song was already on
    // show, and the stop comes last because a load ends stopped.
    QCOMPARE(fx->engine->take(), (retune(0, "[2, 1, 1, 1]", 4) << "stop"));
    QVERIFY(!fx->tab->play());
}

void TestConcertTab::empty_list_stops_and_shows_no_song()
{
    const qint64 one = fx->add({"one", 150, 160, 3, 8, {3, 1, 1}});
    fx->load(fx->add_playlist("one", {one}));
    fx->tab->play_pause();
    fx->engine->take();
    // Set up after the first load, so the single signal counted is that of the empty list.
    QSignalSpy shown(fx->tab.get(), &ConcertTabbedPanelItem::current_song_changed);
    fx->load(fx->add_playlist("empty", {}));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(fx->shown(), (QStringList{"0/0", "", "", ""}));
    QVERIFY(!fx->tab->play() && !fx->tab->has_song());
    // Only the tempo reaches the engine before the stop; the pattern and division stay behind.
    QCOMPARE(fx->engine->take(), (QStringList{"set_bpm 120", "stop"}));
    QCOMPARE(fx->tab->state()->clicks_params(), (QList<int>{2, 1, 1, 1}));
    QCOMPARE(fx->tab->state()->division(), 4);
    QCOMPARE(fx->tab->count_to(), 4);
    // With no song, stepping and playing must leave both the engine and the counter alone.
    fx->tab->button_plus();
    fx->tab->button_minus();
    fx->tab->play_pause();
    QCOMPARE(fx->engine->take(), QStringList{});
    QCOMPARE(fx->tab->label_counter(), QString("0/0"));
}

void TestConcertTab::play_needs_a_song()
{
    fx->tab->play_pause();
    // The argument asks for a stop whatever the present state.
    fx->tab->play_pause(true);
    QVERIFY(!fx->tab->play());
    QCOMPARE(fx->engine->take(), QStringList{});  // not even the forced stop reaches the engine
    fx->load(fx->add_playlist("one", {fx->add({"one", 120, 120})}));
    fx->engine->take();
    fx->tab->play_pause(true);  // a forced stop while stopped still stops the engine
    QVERIFY(!fx->tab->play());
    QCOMPARE(fx->engine->take(), QStringList{"stop"});
    // An engine the host has let go gets no calls.
    fx->app->clicker_host().use_engine(nullptr);
    // The test's own share must go as well, or the engine would live on after the host dropped it.
    fx->engine.reset();
    fx->tab->play_pause();
    // The tab still switches to playing, even with no engine to start.
    QVERIFY(fx->tab->play());
}

void TestConcertTab::quick_edit_saves_into_the_song_it_was_opened_for_data()
{
    // "+" steps to song two and "-" back to song one, so "+-" ends on the song the form was opened
    // for.
    QTest::addColumn<QString>("while_open");  // pedal steps while the form is open
    QTest::addColumn<QStringList>("calls_on_save");
    // The tempo goes from 120 to 133, so all three calls are due. The song is playing, and a stop
    // or a new start in the record would fail the row.
    QTest::newRow("still on show: shown and retuned") << "" << retune(133, "[3, 1, 1]", 8);
    QTest::newRow("stepped away: the song on show keeps its values") << "+" << QStringList{};
    QTest::newRow("stepped away and back") << "+-" << retune(133, "[3, 1, 1]", 8);
}

void TestConcertTab::quick_edit_saves_into_the_song_it_was_opened_for()
{
    QFETCH(QString, while_open);
    QFETCH(QStringList, calls_on_save);
    const qint64 one = fx->add({"one", 120, 125, 4, 4});
    const qint64 two = fx->add({"two", 90, 95, 4, 4});
    fx->load(fx->add_playlist("list", {one, two}));
    fx->tab->play_pause();
    QSignalSpy asked(fx->tab.get(), &ConcertTabbedPanelItem::quick_edit_requested);
    fx->tab->quick_edit_button();
    QCOMPARE(asked.count(), 1);
    // The request carries the form's title key and the song's record; the id in it ties the later
    // save to this song and not to the one on show at that time.
    QCOMPARE(asked[0][0].toString(), QString("adjust"));
    QCOMPARE(asked[0][1].toMap().value("id").toLongLong(), one);
    for (const QChar press : while_open)
        press == '+' ? fx->tab->button_plus() : fx->tab->button_minus();
    // Drops the calls made by play and by the steps, leaving the save as the one source of calls.
    fx->engine->take();
    // What the form saves: the cleaned record, without an id.
    LibraryService::instance().update_song(one, {{"name", "one (live)"},
                                                 {"is_cover", false},
                                                 {"tempo_normal", 133},
                                                 {"tempo_concert", 140},
                                                 {"count_to", 3},
                                                 {"division", 8},
                                                 {"click_order", QVariantList{3, 1, 1}}});
    // With "+" the list is empty: song two is on show and playing, and an edit of song one must
    // not disturb it.
    QCOMPARE(fx->engine->take(), calls_on_save);
    QVERIFY(fx->tab->play());
    // The loaded list takes the new values whether or not the song is on show, so stepping back to
    // it needs no new load.
    QCOMPARE(fx->tab->playlist().at(0).row.tempo_normal, 133);
    // The saved data had no id, and the entry has to keep the one it had.
    QCOMPARE(fx->tab->playlist().at(0).row.id, one);
    QCOMPARE(fx->tab->playlist().at(1).row.tempo_normal, 90);
    // Stepping to the edited song shows its new values.
    if (fx->tab->current_song_index() != 0)
        fx->tab->button_minus();
    QCOMPARE(fx->shown(), (QStringList{"1/2", "133", "8", "one (live)"}));
    fx->tab->button_plus();
    QCOMPARE(fx->shown(), (QStringList{"2/2", "90", "4", "two"}));
}

void TestConcertTab::deleted_song_leaves_the_loaded_list_data()
{
    QTest::addColumn<int>("shown_at");    // index of the song on show
    QTest::addColumn<int>("deleted_at");  // index of the song deleted
    QTest::addColumn<QStringList>("shown_after");
    QTest::addColumn<bool>("playing_after");
    // Song three moves from index 2 to index 1, the place of the deleted song, and the counter
    // goes from 2/3 to 2/2.
    QTest::newRow("the song on show: its follower") << 1 << 1 << QStringList{"2/2", "100", "4", "three"} << true;
    // Index 2 no longer exists in a list of two, so the tab falls back to index 1.
    QTest::newRow("the last song on show: the one before") << 2 << 2 << QStringList{"2/2", "90", "4", "two"} << true;
    // The song on show stays the same, but its index drops from 2 to 1 because a song before it is
    // gone.
    QTest::newRow("a song before: the counter follows") << 2 << 0 << QStringList{"2/2", "100", "4", "three"} << true;
    QTest::newRow("a song after: the counter follows") << 0 << 2 << QStringList{"1/2", "120", "4", "one"} << true;
}

void TestConcertTab::deleted_song_leaves_the_loaded_list()
{
    QFETCH(int, shown_at);
    QFETCH(int, deleted_at);
    QFETCH(QStringList, shown_after);
    QFETCH(bool, playing_after);
    // A braced list is evaluated from left to right, so the songs are stored as one, two, three
    // and the indexes in the rows fit them.
    const QList<qint64> ids{fx->add({"one", 120, 125}), fx->add({"two", 90, 95}), fx->add({"three", 100, 105})};
    fx->tab->load_dynamic_playlist(ids);
    for (int i = 0; i < shown_at; ++i)
        fx->tab->button_plus();
    fx->tab->play_pause();
    // Removed through the service, which the tab follows. A removal through SongQueries alone
    // leaves the loaded list as it is, as deleted_song_and_vanished_playlist_open_nothing() shows.
    LibraryService::instance().remove_song(ids.at(deleted_at));
    QCOMPARE(fx->shown(), shown_after);
    QCOMPARE(fx->names().size(), 2);
    QCOMPARE(fx->tab->play(), playing_after);
    QCOMPARE(fx->tab->current_song()->row.name, shown_after.at(3));
}

void TestConcertTab::restored_backup_reaches_the_loaded_list()
{
    // A backup made while "three" was not yet stored, and "one" had another tempo.
    const qint64 one = fx->add({"one", 133, 133});
    const qint64 two = fx->add({"two", 90, 95});
    // Built before the next two changes, so it holds 133 for "one" and knows nothing of "three".
    nlohmann::ordered_json backup = backup_document::build()["backup"];
    SongQueries().update_song(one, {{"tempo_normal", 120}, {"tempo_concert", 125}});
    const qint64 three = fx->add({"three", 100, 105});
    fx->tab->set_tempo_mode("normal");
    fx->tab->load_dynamic_playlist({one, two, three});
    QCOMPARE(fx->shown(), (QStringList{"1/3", "120", "4", "one"}));

    HttpsStub stub;
    QVERIFY(stub.start());
    const QString base_url = ServerApi::BASE_URL_PROD;
    ServerApi::BASE_URL_PROD = stub.base_url();
    // Puts the address back even when a failed check returns early, so later tests don't talk to a
    // stub that is gone. The guard is destroyed before `base_url` and `stub`, which are declared
    // above it.
    const auto restore_url = qScopeGuard([&] { ServerApi::BASE_URL_PROD = base_url; });
    // The handler refers to `backup` and does not copy it; that holds because `backup` is declared
    // before the stub and so outlives it.
    stub.respond([&](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, "{\"backup\": " + QByteArray::fromStdString(backup.dump()) + "}");
    });
    QSignalSpy playlists(&LibraryService::instance(), &LibraryService::playlists_changed);
    ServerApi &api = fx->app->server_api();
    api.send_get_backup(QStringLiteral("id-1"), nullptr);
    // Runs the event loop until no request is pending, for at most ten seconds; the answer and the
    // restore both happen inside this wait.
    QVERIFY(QTest::qWaitFor([&] { return api.pending() == 0; }, 10000));
    QCOMPARE(SongQueries().get_all_songs().size(), 2);  // the store holds the backup's library
    QCOMPARE(playlists.count(), 1);                     // the playlist lists hear of it too

    // The loaded list follows at once: the song gone from the library leaves it, the one on show
    // shows its restored tempo.
    QCOMPARE(fx->names(), (QStringList{"one", "two"}));
    QCOMPARE(fx->shown(), (QStringList{"1/2", "133", "4", "one"}));
}

void TestConcertTab::deleted_song_and_vanished_playlist_open_nothing()
{
    fx = std::make_unique<ConcertFixture>(/*debug*/ true);
    const qint64 one = fx->add({"one", 120, 125});
    const qint64 list = fx->add_playlist("list", {one});
    fx->load(list);
    // Deleted behind the tab's back: without the service no news reaches it, so it still shows a
    // song that the store has lost.
    SongQueries().remove_song_by_id(one);
    QSignalSpy asked(fx->tab.get(), &ConcertTabbedPanelItem::quick_edit_requested);
    StdoutCapture out;
    fx->tab->quick_edit_button();
    // The tab looks the song up in the store before it asks for a form, and with no record it
    // sends no request.
    QCOMPARE(asked.count(), 0);

    // The selector's chosen playlist left the store: nothing loads, the selector still goes.
    const qint64 other = fx->add({"other", 77, 77});
    const qint64 doomed = fx->add_playlist("doomed", {other});
    PlaylistSelectorBox box;
    RVRadioList rows;
    box.set_w_root(fx->tab.get());
    box.set_list(&rows);
    box.set_elements(to_variant_list(PlaylistQueries().get_all_playlists()));
    rows.select_radio(0);  // "doomed" comes first by name
    // Removed after it was chosen, so the box still holds the entry when ok() tries to load it.
    PlaylistQueries().remove_playlist_by_id(doomed);
    box.ok();
    const QString lines = out.finish();
    QVERIFY(box.closing());
    // "one" is still on show, so the failed load did not clear or change the list.
    QCOMPARE(fx->tab->label_song_name(), QString("one"));
    QVERIFY2(lines.contains("cannot adjust a song the library no longer holds"), qPrintable(lines));
    QVERIFY2(lines.contains("cannot load a playlist the library no longer holds"), qPrintable(lines));
}

void TestConcertTab::selector_offers_and_hands_over_data()
{
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<QString>("action");  // "top <name>", "rows <i>,<j>" then Load, "cancel"
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("is_fav");
    QTest::newRow("favorites button") << true << "top favorites" << QStringList{"Fav"} << true;
    QTest::newRow("top button wins over a chosen row") << true << "top all" << QStringList{"One", "Two"} << false;
    QTest::newRow("second row chosen last is loaded") << true << "rows 0,1" << QStringList{"Two"} << false;
    // The action is the bare word "rows": Load is pressed with no row touched, and the box closes
    // without a load.
    QTest::newRow("Load without a choice keeps the list") << false << "rows" << QStringList{"One"} << false;
    QTest::newRow("cancel keeps the list") << false << "cancel" << QStringList{"One"} << false;
}

void TestConcertTab::selector_offers_and_hands_over()
{
    QFETCH(bool, dynamic);
    QFETCH(QString, action);
    QFETCH(QStringList, names);
    QFETCH(bool, is_fav);
    // This preference decides whether the request carries the four ready-made playlists or an
    // empty list.
    fx->app->set_preferences({{"show_dynamic_playlists", dynamic}});
    const qint64 one = fx->add({"One", 100, 100});
    const qint64 two = fx->add({"Two", 110, 110});
    fx->add({"Fav", 60, 60, 4, QVariant(), {2, 1, 1, 1}, false, true});
    fx->add_playlist("a list", {one});
    fx->add_playlist("b list", {two});
    fx->tab->load_dynamic_playlist({one});
    // Started on purpose: a load ends stopped, so whether the tab still plays at the end tells
    // whether a load took place.
    fx->tab->play_pause();

    QSignalSpy asked(fx->tab.get(), &ConcertTabbedPanelItem::playlist_popup_requested);
    fx->tab->open_playlist_popup();
    QCOMPARE(asked.count(), 1);
    // The first argument of the request holds the ready-made playlists, the second the stored
    // ones.
    const QVariantList top = asked[0][0].toList();
    QStringList top_names;
    for (const QVariant &entry : top)
        top_names << entry.toMap().value("name").toString();
    QCOMPARE(top_names, dynamic ? QStringList({"all", "covers", "not covers", "favorites"}) : QStringList());

    PlaylistSelectorBox box;
    RVRadioList rows;
    box.set_w_root(fx->tab.get());
    box.set_list(&rows);
    box.set_top_elements(top);
    box.set_elements(asked[0][1].toList());
    QCOMPARE(box.show_top(), dynamic);
    QCOMPARE(rows.count(), 2);
    const QStringList words = action.split(' ');
    if (words[0] == "top") {
        // A row is chosen first, so that the top button has a choice to override.
        rows.touch_row(1);
        for (const QVariant &entry : top)
            if (entry.toMap().value("name") == words[1])
                box.select(entry.toMap());
    } else if (words[0] == "rows") {
        // For "rows" with no numbers value(1) is an empty string, and skipping empty parts keeps
        // the loop from touching row 0 by mistake.
        for (const QString &row : words.value(1).split(',', Qt::SkipEmptyParts))
            rows.touch_row(row.toInt());
        box.ok();
    } else {
        box.cancel();
    }
    QVERIFY(box.closing());
    QCOMPARE(fx->names(), names);
    QCOMPARE(fx->tab->is_fav_playlist(), is_fav);
    // True for "cancel" and the bare "rows", the two actions that load nothing; the others stop
    // the song.
    QCOMPARE(fx->tab->play(), action.startsWith("cancel") || action == "rows");  // a load ends stopped
    box.close(true);
    box.close(true);  // a second close, as after a tab change, does nothing more
    QVERIFY(box.removed());
}

void TestConcertTab::pedal_table_acts_at_the_next_turn_data()
{
    QTest::addColumn<QString>("function_id");
    // "start" sends a press, "stop" a release and "tap" both. Expected values count from song two,
    // where a step in either direction shows.
    QTest::addColumn<QString>("state");  // as the dispatcher runs it: "start", "stop" or "tap"
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("playing");
    QTest::newRow("play pedal pressed") << "f_play"
                                        << "start"
                                        << "2/3" << true;
    // A release on its own does not start playing: play reacts to the press.
    QTest::newRow("play pedal released") << "f_play"
                                         << "stop"
                                         << "2/3" << false;
    QTest::newRow("plus pedal pressed") << "f_plus"
                                        << "start"
                                        << "3/3" << false;
    // Press and release together move one song on, so the release must not add a second step.
    QTest::newRow("plus control change") << "f_plus"
                                         << "tap"
                                         << "3/3" << false;
    QTest::newRow("plus pedal released") << "f_plus"
                                         << "stop"
                                         << "2/3" << false;
    QTest::newRow("minus pedal pressed") << "f_minus"
                                         << "start"
                                         << "1/3" << false;
    QTest::newRow("minus pedal released") << "f_minus"
                                          << "stop"
                                          << "2/3" << false;
    QTest::newRow("tap tempo has no entry") << "f_tap_tempo"
                                            << "start"
                                            << "2/3" << false;
}

void TestConcertTab::pedal_table_acts_at_the_next_turn()
{
    QFETCH(QString, function_id);
    QFETCH(QString, state);
    QFETCH(QString, counter);
    QFETCH(bool, playing);
    fx->load(
        fx->add_playlist("list", {fx->add({"one", 100, 100}), fx->add({"two", 110, 110}), fx->add({"three", 120, 120})}));
    // Begins in the middle of the list, since at either end one of the two step pedals would have
    // no effect to see.
    fx->tab->button_plus();
    const std::optional<PedalFunction> function = pedal_function_from_name(function_id);
    QVERIFY(function && fx->tab->has_command_mapping());
    bool taken = true;  // the dispatcher reports what the tab does not take
    if (state != "stop")
        taken = fx->tab->command_mapping(*function, PedalState::press);
    // Skipped when the press was not taken, so a refusal is not hidden by the answer to the
    // release.
    if (state != "start" && taken)
        taken = fx->tab->command_mapping(*function, PedalState::release);
    QCOMPARE(taken, function_id != "f_tap_tempo");
    QCOMPARE(fx->tab->label_counter(), QString("2/3"));  // nothing before the next turn
    // The commands wait in the event queue, and this call lets them run.
    QCoreApplication::processEvents();
    QCOMPARE(fx->tab->label_counter(), counter);
    QCOMPARE(fx->tab->play(), playing);
    // Locked, the pedals still work.
    fx->tab->lock_toggle();
    fx->tab->command_mapping(PedalFunction::minus, PedalState::press);
    // Two steps back reach the first song from any of the three places a row can end on; from 2/3
    // or 1/3 the surplus press stops at the start of the list.
    fx->tab->command_mapping(PedalFunction::minus, PedalState::press);
    QCoreApplication::processEvents();
    QCOMPARE(fx->tab->current_song_index(), 0);
    fx->tab->lock_toggle();
}

void TestConcertTab::diagnostic_lines_keep_their_wording()
{
    fx = std::make_unique<ConcertFixture>(/*debug*/ true);
    const qint64 one = fx->add({"one", 120, 125});
    StdoutCapture out;
    // A weak pointer does not keep the router alive, so expired() proves that the second init()
    // really let the old one go.
    const std::weak_ptr<VisualClicker> first = fx->app->visual_clicker;
    fx->tab->init();  // a later visit: a new router for the tab, the engine taken again
    QVERIFY(first.expired() && fx->app->visual_clicker);
    QCOMPARE(fx->app->visual_clicker->mode(), VisualClicker::Mode::concert);
    fx->tab->load_dynamic_playlist({one});
    fx->tab->play_pause();
    // contains() on a list compares whole lines, so these texts must match a full line and not
    // just a part.
    const QStringList lines = out.finish().split('\n');
    for (const char *expected : {"already initialized", "root to koncert", "play: True"})
        QVERIFY2(lines.contains(expected), expected);
    // indexOf() with an expression has to match the whole line, hence the ".*" at the end.
    QVERIFY(lines.indexOf(QRegularExpression("^self\\.current_song .*one.*")) >= 0);
}

// The tab in the program's window.
class TestConcertView : public QObject
{
    Q_OBJECT
private slots:
    // Takes the window down after each test or row; the next load() builds a new one.
    void cleanup() { library.reset(); }
    void layout_starts_empty_and_follows_the_song();
    void load_button_selector_and_tab_change();
    void adjust_opens_the_form_and_save_retunes();
    void screens_fit_while_playing_data();
    void screens_fit_while_playing();

private:
    ConcertTabbedPanelItem *load(QSize size = QSize(800, 360), const QString &language = "EN");
    // A real mouse click on the item with this object name, so layout and hit area are tested
    // along with the action.
    void press(const char *name) const { library->click(library->item<QQuickItem>(name)); }
    std::unique_ptr<LibraryWindow> library;
    std::shared_ptr<RecordingEngine> engine;
};

// Opens the window at the given size and goes to the concert tab by a click on its header. Returns
// null if the window is missing, does not reach its size or does not show the tab, so callers
// check the result before going on.
ConcertTabbedPanelItem *TestConcertView::load(QSize size, const QString &language)
{
    library = std::make_unique<LibraryWindow>(size);
    QQuickWindow *window = library->window();
    if (!window)
        return nullptr;
    library->app()->_init_translations(language);
    engine = std::make_shared<RecordingEngine>();
    // Set before the click on the header, so that the tab finds the recording engine when it is
    // opened.
    library->app()->clicker_host().use_engine(engine);
    // Clicks go to positions in the window, so its content must have its final size first; the
    // wait ends after two seconds.
    if (!QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 2000))
        return nullptr;
    library->click(library->item<QQuickItem>("header_tab_concert"));
    auto *tab = library->item<ConcertTabbedPanelItem>("tab_concert");
    return tab && library->app()->current_tab() == tab ? tab : nullptr;
}

void TestConcertView::layout_starts_empty_and_follows_the_song()
{
    // Any warning during this test fails it, which brings out QML errors that would otherwise just
    // be printed.
    QTest::failOnWarning(QRegularExpression(".+"));
    auto *tab = load();
    QVERIFY(tab);
    auto text = [this](const char *id) { return library->item<QQuickItem>(id)->property("text").toString(); };
    for (const char *id :
         {"layout_concert_mainlayout", "layout_concert_header", "layout_concert_flashing_point", "layout_concert_body",
          "layout_concert_footer", "button_concert_lock", "button_concert_load_playlist", "button_concert_toggle_tempo_type",
          "button_concert_quick_edit", "button_concert_play_pause"})
        QVERIFY2(library->item<QQuickItem>(id), id);
    QCOMPARE(text("label_concert_song_counter"), QString("0/0"));
    QCOMPARE(text("label_concert_current_tempo"), QString());
    QVERIFY(!library->item<QQuickItem>("button_concert_quick_edit")->isEnabled());

    const qint64 one = library->add_song("First", 111);
    const qint64 two = library->add_song("Second", 122);
    tab->load_dynamic_playlist({one, two});
    press("button_concert_plus");
    QCOMPARE(text("label_concert_song_counter"), QString("2/2"));
    QCOMPARE(text("label_concert_current_tempo"), QString("122"));
    QCOMPARE(text("label_concert_song_name"), QString("Second"));
    QVERIFY(library->item<QQuickItem>("button_concert_quick_edit")->isEnabled());
    auto *tempo_type = library->item<QQuickItem>("button_concert_toggle_tempo_type");
    press("button_concert_toggle_tempo_type");
    // The songs from add_song() have a concert tempo ten above the normal one here: 122 turns into
    // 132, and after the step back "First" shows 121 instead of 111.
    QCOMPARE(text("label_concert_current_tempo"), QString("132"));
    QCOMPARE(tempo_type->property("color").value<QColor>(), QColor(Qt::red));
    press("button_concert_minus");
    QCOMPARE(text("label_concert_current_tempo"), QString("121"));

    auto *play = library->item<QQuickItem>("button_concert_play_pause");
    engine->take();
    // Press and release are sent apart. A full click would pass even if the button waited for the
    // release.
    QTest::mousePress(library->window(), Qt::LeftButton, {},
                      play->mapToScene({play->width() / 2, play->height() / 2}).toPoint());  // acts on the press
    QVERIFY(tab->play());
    QCOMPARE(engine->take(), QStringList{"start 121 [2, 1, 1, 1] 4"});
    QCOMPARE(play->property("icon").toString(), QString(QChar(0xF04C)));
    // Lets the button go again, so the window does not go on treating the mouse as held down.
    QTest::mouseRelease(library->window(), Qt::LeftButton, {},
                        play->mapToScene({play->width() / 2, play->height() / 2}).toPoint());
    // The favourites list leaves nothing to adjust.
    tab->load_dynamic_playlist({one}, true);
    // There is a song on show, so it is the favourites flag and not an empty list that disables
    // the button.
    QVERIFY(!library->item<QQuickItem>("button_concert_quick_edit")->isEnabled());
    QCOMPARE(play->property("icon").toString(), QString(QChar(0xF04B)));
}

void TestConcertView::load_button_selector_and_tab_change()
{
    auto *tab = load();
    QVERIFY(tab);
    const qint64 one = library->add_song("Alpha", 101);
    const qint64 two = library->add_song("Beta", 102);
    library->add_playlist("First set", {one});
    library->add_playlist("second set", {two, one});
    press("button_concert_load_playlist");
    // A QPointer turns null when the box is deleted, which is how the checks below see that it is
    // gone.
    QPointer<PlaylistSelectorBox> box = tab->open_popup();
    QVERIFY(box);
    QCOMPARE(box->parentItem(), library->item<QQuickItem>("layout_concert_mainlayout"));
    // The rows are made by the list view some time after the box opens, so the test waits for the
    // second one.
    QTRY_VERIFY(LibraryWindow::item_in(box, "row_1"));
    QVERIFY(box->list()->height() >= 2 * 56);  // the top row and the buttons leave the rest to the list
    QCOMPARE(library->item<QQuickItem>("playlist_top_selector_box")->height(), 24.0);
    QStringList captions;
    // The box may hold children that are not buttons; those without a `w_data` property are passed
    // over.
    for (QQuickItem *button : library->item<QQuickItem>("playlist_top_selector_box")->childItems())
        if (button->property("w_data").isValid())
            captions << button->property("text").toString();
    QCOMPARE(captions, (QStringList{"all", "covers", "not covers", "favorites"}));
    // Row 1 is "second set", stored as Beta then Alpha, which is why Beta is expected as 1/2 after
    // Load.
    library->click(LibraryWindow::item_in(box, "row_1"));
    QCOMPARE(box->list()->selected_nodes(), QList<int>{1});
    press("playlist_selector_load");
    QCOMPARE(tab->label_counter(), QString("1/2"));
    QCOMPARE(tab->label_song_name(), QString("Beta"));
    QTRY_VERIFY(!box);  // faded out and gone

    // A tab change takes a selector away at once; the tab shows without it on return.
    press("button_concert_load_playlist");
    box = tab->open_popup();
    QVERIFY(box);
    press("header_tab_metronome");
    // The box may be deleted already or just hidden; the null check comes first because
    // isVisible() on a null pointer would crash.
    QVERIFY(!box || !box->isVisible());
    press("header_tab_concert");
    QTRY_VERIFY(!box);
    QCOMPARE(tab->label_song_name(), QString("Beta"));
}

void TestConcertView::adjust_opens_the_form_and_save_retunes()
{
    auto *tab = load();
    QVERIFY(tab);
    const qint64 one = library->add_song("Opener", 120);
    const qint64 two = library->add_song("Closer", 90);
    tab->load_dynamic_playlist({one, two});
    tab->play_pause();
    press("button_concert_quick_edit");
    QTRY_VERIFY(library->item<QQuickItem>("save_button"));
    auto *form = library->only<PopupSongQuickEditForm>();
    QVERIFY(form);
    QCOMPARE(form->title(), QString("adjust"));
    library->type_into("form_input__songs__tempo_normal", "144");
    // A pedal steps while the form is open; the save still belongs to the opener.
    tab->command_mapping(PedalFunction::plus, PedalState::press);
    QCoreApplication::processEvents();
    // Removes the calls of the pedal step, so that the check after the save sees the save alone.
    engine->take();
    press("save_button");
    QTRY_VERIFY(library->item<QQuickItem>("confirm_ok_button"));  // its own name is in use: "Overwrite?"
    // Answers the question directly with the same form object, which then saves over the song that
    // holds the name.
    form->confirm({{"force_update", true}});
    QTRY_VERIFY(!library->only<PopupSongQuickEditForm>());
    QCOMPARE(SongQueries().get_by_id(one).value("tempo_normal").toInt(), 144);
    QCOMPARE(tab->label_tempo(), QString("90"));
    // "Closer" is on show at 90, so the new tempo of "Opener" goes to the store and the list but
    // not to the running engine.
    QCOMPARE(engine->take(), QStringList{});
    tab->button_minus();
    QCOMPARE(tab->label_tempo(), QString("144"));
    QVERIFY(tab->play());
}

void TestConcertView::screens_fit_while_playing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("selector");
    // Two sizes, three languages and the selector shut or open make twelve rows, with names such
    // as "800x360 EN selector".
    for (const QSize size : {QSize(800, 360), QSize(480, 320)})
        for (const char *language : {"EN", "DE", "PL"})
            for (bool selector : {false, true})
                QTest::addRow("%dx%d %s%s", size.width(), size.height(), language, selector ? " selector" : "")
                    << size << QString(language) << selector;
}

void TestConcertView::screens_fit_while_playing()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    QFETCH(bool, selector);
    auto *tab = load(size, language);
    QVERIFY(tab);
    QList<qint64> ids;
    // The seventh song has the long title and a tempo of 100 + 6 * 17 = 202. The six steps below
    // end on it, so the widest name and three-digit numbers are on screen when the items are
    // measured.
    for (int i = 0; i < 11; ++i)
        ids << library->add_song(i == 6 ? QStringLiteral("Straßenbahn (Extended Live Version)")
                                        : QStringLiteral("Song %1").arg(i + 1),
                                 100 + i * 17);
    library->add_playlist(QStringLiteral("Saturday night at the harbour"), ids);
    library->add_playlist(QStringLiteral("Encores"), ids.mid(0, 3));
    tab->load_dynamic_playlist(ids);
    for (int i = 0; i < 6; ++i)
        tab->button_plus();
    tab->toggle_tempo_mode();
    tab->play_pause();
    QVERIFY(library->app()->visual_clicker);
    library->app()->visual_clicker->update(1, 3);
    if (selector) {
        tab->open_playlist_popup();
        // A row is chosen but not loaded, so the box stays open with a selection to be measured.
        QTRY_VERIFY(LibraryWindow::item_in(tab->open_popup(), "row_1"));
        library->click(LibraryWindow::item_in(tab->open_popup(), "row_1"));
    }
    QCoreApplication::processEvents();

    const QRectF screen(0, 0, size.width(), size.height());
    QStringList cut;
    for (QQuickItem *item : tab->findChildren<QQuickItem *>()) {
        // Items that are hidden, have no area or hang in no scene show nothing and would give
        // false alarms.
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0 || !item->parentItem())
            continue;
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Half a pixel of slack absorbs rounding. Items whose parent clips may reach past the
        // screen, as the rows of a scrolling list do.
        if (!screen.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown) && !item->parentItem()->clip())
            cut << QStringLiteral("%1 %2 outside").arg(item->metaObject()->className(), item->objectName());
        // Items without this property give an empty value, which reads as false.
        if (item->property("truncated").toBool())
            cut << QStringLiteral("'%1' truncated").arg(item->property("text").toString());
        // The content size is unscaled, so it is multiplied by the item's own scale before it is
        // held against the box, with one pixel to spare.
        if (item->inherits("QQuickText") && item->property("contentWidth").toDouble() * item->scale() > item->width() + 1)
            cut << QStringLiteral("'%1' wider than its box").arg(item->property("text").toString());
        if (item->inherits("QQuickText") && item->property("contentHeight").toDouble() * item->scale() > item->height() + 1)
            cut << QStringLiteral("'%1' higher than its box").arg(item->property("text").toString());
    }
    // Checked after the loop, so one failing run names each item that does not fit and not just
    // the first.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    const QByteArray folder = qgetenv("ZELTAMAR_SCREENSHOTS");
    if (!folder.isEmpty()) {
        library->app()->visual_clicker->update(1, 3);  // the dot lit by a strong beat, caught before it dims
        QCoreApplication::processEvents();
        const QImage picture = library->window()->grabWindow();
        // Names look like concert_800x360_EN_selector.png. save() fails if the folder does not
        // exist, and the test fails with it.
        QVERIFY(picture.save(QStringLiteral("%1/concert_%2x%3_%4%5.png")
                                 .arg(QString::fromLocal8Bit(folder))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(language, selector ? QStringLiteral("_selector") : QString())));
    }
}

// Runs both classes; a first argument naming one (e.g. TestConcertView) runs that one only.
int main(int argc, char **argv)
{
    QGuiApplication qt_app(argc, argv);
    // Tests open and close windows one after another, and closing the last would otherwise ask the
    // application to quit between them.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestConcertTab tab;
    TestConcertView view;
    QList<char *> args(argv, argv + argc);
    QByteArray only;
    // The class name is taken out of the arguments, since qExec() would read it as the name of a
    // test function.
    if (args.size() > 1 && QByteArray(args[1]).startsWith("Test"))
        only = args.takeAt(1);
    int failed = 0;
    // The failures of both classes are added up, so the exit code is 0 when every test that ran
    // has passed.
    for (QObject *test_class : QList<QObject *>{&tab, &view})
        if (only.isEmpty() || only == test_class->metaObject()->className())
            failed += QTest::qExec(test_class, int(args.size()), args.data());
    return failed;
}

#include "tst_concert.moc"
