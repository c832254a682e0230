// Songs, favourites, playlists, the virtual playlists and the restore of a backup.

#include "tests/appcode/queries/tst_store.h"

#include "appcode/queries/backup.h"

using namespace store_testing;

namespace {

// Keeps order and duplicates, so comparing the result checks the sorting as well as the selection.
QStringList names_of(const QList<SongRow> &rows)
{
    QStringList names;
    for (const SongRow &row : rows)
        names << row.name;
    return names;
}

// Field values for a valid song. The concert tempo is always 6 above the normal one, so the
// default 120 gives the 126 that the summaries in details_data() expect. No favorite flag is set.
QVariantMap song(const QString &name, bool cover = false, int tempo = 120)
{
    return {{"name", name},
            {"is_cover", cover},
            {"tempo_normal", tempo},
            {"tempo_concert", tempo + 6},
            {"count_to", 4},
            {"division", 4},
            {"click_order", QVariantList{2, 1, 1, 1}}};
}

// The name is built from the tempo and the pattern, so 96 gives "96\n[2, 1, 1, 1]", and two
// favourites of different tempo never clash. Division, favorite and is_cover are left out because
// create_favorites() fills them in.
QVariantMap favourite(int tempo)
{
    return {{"name", QStringLiteral("%1\n[2, 1, 1, 1]").arg(tempo)},
            {"tempo_normal", tempo},
            {"tempo_concert", tempo},
            {"count_to", 4},
            {"click_order", QVariantList{2, 1, 1, 1}}};
}

// Names equal but for case, ASCII or not, stored out of their order, so that ties in the
// case-free order show; summaries with missing and unknown values; a favourite.
void store_case_twins()
{
    const QStringList names{"abc", "Zoë",    "ABC",    "éclair", "Éclair", "zoë",
                            "Abc", "ÉCLAIR", "eclair", "aBC",    "Ärger",  "ärger"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The covers are numbers 0, 3, 6 and 9, and the tempos run from 90 to 101, so the
        // summaries differ from song to song.
        QVariantMap data = song(names[i], i % 3 == 0, 90 + int(i));
        // Numbers 1, 5 and 9 have no beat count.
        if (i % 4 == 1)
            data["count_to"] = QVariant();
        // Numbers 2 and 7 have no division. Of the others, the odd ones get 12 and the even ones
        // 5, which the summary cannot name.
        data["division"] = i % 5 == 2 ? QVariant() : QVariant(i % 2 ? 12 : 5);
        // Stored as an earlier version could leave it: the queries take no division 5 any more.
        Record record = models::Song().create(data);
        record.save();
        // Each name must really be stored, or the lists compared later would be too short to show
        // the ties.
        QVERIFY(record.has_id());
    }
    // A named variable, because create_favorites() writes the fields it fills in back into the map
    // it is given. Tempo 60 keeps the name apart from the favourite of 96 that init() stores.
    QVariantMap fav = favourite(60);
    SongQueries().create_favorites(fav);
}

QString library_state()
{
    return dump_database();
}

}  // namespace

// Gives each test and data row a new database with four songs, two of them covers, and one
// favourite: five rows in all, the number that later counts start from.
void TestLibrary::init()
{
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    dir = std::make_unique<QTemporaryDir>();
    start_store(dir->path());
    // Ids belong to one database, so those of the previous one must go.
    ids.clear();
    SongQueries songs;
    // Created in neither case-free nor case-sensitive name order, so a list that comes out sorted
    // owes it to the query and not to the order of insertion.
    for (const auto &[name, cover] : {std::pair{"beta", true}, {"Alpha", false}, {"Zulu", true}, {"gamma", false}})
        ids.insert(name, songs.create_song(song(QString::fromLatin1(name), cover)).id());
    QVariantMap fav = favourite(96);
    ids.insert("favourite", songs.create_favorites(fav).id());
}

void TestLibrary::song_lists_data()
{
    // Has three states: an invalid value means no filter, true the covers only, false the own
    // songs only.
    QTest::addColumn<QVariant>("covers");
    QTest::addColumn<bool>("without_favorites");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all, name order") << QVariant() << true << false << QStringList{"Alpha", "beta", "gamma", "Zulu"};
    // By character code the capitals come before all small letters, so "Zulu" precedes "beta".
    QTest::newRow("case-sensitive") << QVariant() << true << true << QStringList{"Alpha", "Zulu", "beta", "gamma"};
    QTest::newRow("covers") << QVariant(true) << true << false << QStringList{"beta", "Zulu"};
    QTest::newRow("own songs") << QVariant(false) << true << false << QStringList{"Alpha", "gamma"};
    QTest::newRow("with favourites") << QVariant() << false << false
                                     << QStringList{"96\n[2, 1, 1, 1]", "Alpha", "beta", "gamma", "Zulu"};
}

void TestLibrary::song_lists()
{
    QFETCH(QVariant, covers);
    QFETCH(bool, without_favorites);
    QFETCH(bool, case_sensitive);
    QFETCH(QStringList, expected);
    // The invalid state has to be mapped apart, since toBool() would turn it into false and ask
    // for the own songs.
    const std::optional<bool> filter = covers.isValid() ? std::optional<bool>(covers.toBool()) : std::nullopt;
    QCOMPARE(names_of(SongQueries().get_all_songs(filter, without_favorites, case_sensitive)), expected);
}

void TestLibrary::song_list_rows_match_full_rows_data()
{
    QTest::addColumn<QVariant>("covers");
    QTest::addColumn<bool>("without_favorites");
    QTest::addColumn<bool>("case_sensitive");
    QTest::newRow("all, name order") << QVariant() << true << false;
    QTest::newRow("case-sensitive") << QVariant() << true << true;
    QTest::newRow("covers") << QVariant(true) << true << false;
    QTest::newRow("own songs") << QVariant(false) << true << false;
    QTest::newRow("with favourites") << QVariant() << false << false;
}

// Takes get_all_songs() as the expected answer for the lighter get_song_list(), so the two queries
// must agree on filter, order, ties between names equal but for case, and summary text.
void TestLibrary::song_list_rows_match_full_rows()
{
    QFETCH(QVariant, covers);
    QFETCH(bool, without_favorites);
    QFETCH(bool, case_sensitive);
    SongQueries songs;
    store_case_twins();

    const std::optional<bool> filter = covers.isValid() ? std::optional<bool>(covers.toBool()) : std::nullopt;
    const QList<SongRow> full = songs.get_all_songs(filter, without_favorites, case_sensitive);
    QStringList expected;
    // The id is part of the line, so the same rows in another order cannot pass as equal.
    for (const SongRow &row : full)
        expected << QStringLiteral("%1 %2 %3").arg(row.id).arg(row.name, row.details);
    QStringList listed;
    for (const SongListRow &row : songs.get_song_list(filter, without_favorites, case_sensitive))
        listed << QStringLiteral("%1 %2 %3").arg(row.id).arg(row.name, row.details);
    // Shows that the case twins take part: init() alone gives at most four songs here without
    // favourites. The smallest filtered list, the covers, has 2 + 4 = 6 rows.
    QVERIFY(full.size() > 4);
    QCOMPARE(listed, expected);
}

void TestLibrary::song_list_in_parts_matches_the_whole_data()
{
    QTest::addColumn<int>("limit");
    // 16 songs listed: the fixture's and init's.
    for (int limit : {1, 2, 3, 15, 16, 17})
        QTest::newRow(qPrintable(QStringLiteral("%1 a part").arg(limit))) << limit;
}

// Reads the list part by part. Each call hands its rows to the callback and returns the place to
// go on from, or nothing once the list has ended.
void TestLibrary::song_list_in_parts_matches_the_whole()
{
    QFETCH(int, limit);
    SongQueries songs;
    store_case_twins();
    QStringList whole;
    for (const SongListRow &row : songs.get_song_list())
        whole << QStringLiteral("%1 %2 %3").arg(row.id).arg(row.name, row.details);
    // Twelve twins and four songs from init(); by default the two favourites are left out.
    QCOMPARE(whole.size(), 16);
    QStringList parts;
    std::optional<SongListPlace> place;
    int reads = 0;
    do {
        const qsizetype before = parts.size();
        // The place returned by the previous call is passed back in. It is empty the first time,
        // which starts at the top.
        place = songs.read_song_list_part(
            [&](qint64 id, const QString &name, const QString &details) {
                parts << QStringLiteral("%1 %2 %3").arg(id).arg(name, details);
            },
            place, limit);
        QVERIFY(parts.size() - before <= limit);
        // The smallest limit, 1, needs 16 reads, and one more is allowed to find out that nothing
        // follows. Beyond 17 the place is not moving forward, and the loop would otherwise run for
        // good.
        QVERIFY2(++reads <= 17, "the parts never end");
    } while (place);
    // Equality catches a row skipped at the edge of a part as well as one read twice.
    QCOMPARE(parts, whole);
}

void TestLibrary::list_of_ids_follows_play_order()
{
    SongQueries songs;
    // The list names gamma twice and holds an id that does not exist. Gamma comes back once, at
    // its first place, and 9999 is passed over without an error.
    const QList<qint64> order{ids["gamma"], ids["beta"], ids["gamma"], 9999, ids["favourite"]};
    QCOMPARE(names_of(songs.get_by_list_of_id(order)), (QStringList{"gamma", "beta", "96\n[2, 1, 1, 1]"}));
    QVERIFY(songs.get_by_list_of_id({}).isEmpty());

    // A deleted song keeps its place in a playlist and is skipped on reading.
    songs.remove_song_by_id(ids["beta"]);
    QCOMPARE(names_of(songs.get_by_list_of_id(order)), (QStringList{"gamma", "96\n[2, 1, 1, 1]"}));

    // The base gives plain rows: every field, no summary.
    const std::vector<Record> plain = songs.DBElementsBase::get_by_list_of_id({ids["Zulu"]});
    QCOMPARE(plain.size(), size_t(1));
    QVERIFY(plain[0].as_dict().contains("id") && !plain[0].as_dict().contains("details"));
}

void TestLibrary::names_are_exact_and_unique()
{
    SongQueries songs;
    // Lookup by name is case-sensitive, although lists sort without regard to case by default.
    QVERIFY(!songs.get_song_by_name("alpha"));
    QCOMPARE(songs.get_song_by_name("Alpha")->id(), ids["Alpha"]);
    QCOMPARE(songs.get_song_by_name("96\n[2, 1, 1, 1]")->id(), ids["favourite"]);

    // Every refused save writes one line to standard error. The capture spans the four refusals
    // that are counted below: two taken names, a rename and a taken id.
    OutputCapture err(2);
    Record duplicate = songs.create_song(song("Alpha"));
    QVERIFY(!duplicate.has_id());
    QVERIFY(duplicate.last_save_failed());
    // Favourites are rows of the song table too, so their names are taken for ordinary songs as
    // well.
    Record taken_by_favourite = songs.create_song(song("96\n[2, 1, 1, 1]"));
    QVERIFY(!taken_by_favourite.has_id());
    // A clash of names is reported through last_save_failed() on the returned record, not by an
    // exception.
    Record renamed = songs.update_song(ids["beta"], {{"name", "Zulu"}});
    QVERIFY(renamed.last_save_failed());
    // Creating always inserts: data that carries the id of a stored song must not overwrite it.
    QVariantMap with_taken_id = song("Omega");
    with_taken_id["id"] = ids["gamma"];
    QVERIFY(songs.create_song(with_taken_id).last_save_failed());
    QVERIFY(err.text().count(QStringLiteral("store: saving a song failed")) == 4);
    // Read afresh from the store, because the returned records could hold values that were never
    // saved.
    QCOMPARE(songs.get_by_id(ids["beta"]).value("name").toString(), QStringLiteral("beta"));
    QCOMPARE(songs.get_by_id(ids["gamma"]).value("name").toString(), QStringLiteral("gamma"));

    // A song and a playlist may share a name; two playlists may not.
    PlaylistQueries playlists;
    QVERIFY(playlists.create_playlist({{"name", "Alpha"}}).has_id());
    QVERIFY(!playlists.create_playlist({{"name", "Alpha"}}).has_id());
    QVERIFY(!playlists.get_playlist_by_name("alpha"));
    const qint64 set_id = playlists.get_playlist_by_name("Alpha")->id();
    // Creating a playlist inserts as well, so an id that is in use is refused instead of renaming
    // "Alpha".
    QVERIFY(playlists.create_playlist({{"id", set_id}, {"name", "Other"}}).last_save_failed());
    QCOMPARE(playlists.get_by_id(set_id).value("name").toString(), QStringLiteral("Alpha"));
}

void TestLibrary::refused_create_leaves_no_id_data()
{
    QTest::addColumn<bool>("playlist");
    QTest::addColumn<bool>("id_taken");  // else the name is taken and the id free
    QTest::newRow("song whose name is taken") << false << false;
    QTest::newRow("song whose id is taken") << false << true;
    QTest::newRow("playlist whose name is taken") << true << false;
    QTest::newRow("playlist whose id is taken") << true << true;
}

void TestLibrary::refused_create_leaves_no_id()
{
    QFETCH(bool, playlist);
    QFETCH(bool, id_taken);
    SongQueries songs;
    PlaylistQueries playlists;
    const qint64 set_id = playlists.create_playlist({{"name", "Set"}}).id();

    QVariantMap data = playlist ? QVariantMap{{"name", "Set"}} : song("Alpha");
    // This id is free, so in the rows with a taken name only the name can cause the refusal. The
    // refused record must not go on showing 7777 as if a row had been stored under it.
    data["id"] = 7777;
    if (id_taken) {
        // A free name here, so that the id is the only clash.
        data["name"] = "Fresh";
        data["id"] = playlist ? set_id : ids["gamma"];
    }
    OutputCapture err(2);
    const Record created = playlist ? playlists.create_playlist(data) : songs.create_song(data);
    QVERIFY(err.text().contains(QStringLiteral("failed")));
    QVERIFY(created.last_save_failed());
    QVERIFY(!created.has_id());
    // Both ways of asking for the id must agree that there is none.
    QVERIFY(created.value("id").isNull());
}

void TestLibrary::favourites()
{
    SongQueries songs;
    QVariantMap data = favourite(140);
    Record created = songs.create_favorites(data);
    QVERIFY(created.has_id());
    // Read from the caller's own map: create_favorites() adds the fields it decides, with 4 as the
    // division when none was given.
    QCOMPARE(data.value("favorite").toBool(), true);
    QCOMPARE(data.value("is_cover").toBool(), false);
    QCOMPARE(data.value("division").toInt(), 4);

    const QList<SongRow> listed = songs.get_favorites();
    // Favourites sort by name as text, so "140" comes before "96".
    QCOMPARE(names_of(listed), (QStringList{"140\n[2, 1, 1, 1]", "96\n[2, 1, 1, 1]"}));
    QCOMPARE(listed[0].division, std::optional<int>(4));
    QCOMPARE(songs.get_favorites_for_metronome().size(), 2);

    songs.remove_from_favorite("140\n[2, 1, 1, 1]");
    QCOMPARE(names_of(songs.get_favorites()), (QStringList{"96\n[2, 1, 1, 1]"}));
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, songs.remove_from_favorite("Alpha"));  // a song, not a favourite
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, songs.remove_from_favorite("nothing"));
    // The favourite's row is deleted, not merely unmarked: six rows less one leaves init()'s four
    // songs and its favourite.
    QCOMPARE(songs.count(), 5);
}

void TestLibrary::update_and_remove_need_an_existing_row()
{
    SongQueries songs;
    PlaylistQueries playlists;
    // Unlike a clash of names, a missing row is an exception in all four calls.
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, songs.update_song(9999, {{"tempo_normal", 100}}));
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, songs.remove_song_by_id(9999));
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, playlists.update_playlist(9999, {{"name", "x"}}));
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, playlists.remove_playlist_by_id(9999));

    const QString mdate = songs.get_by_id(ids["Alpha"]).value("mdate").toString();
    // The unknown field is ignored and the rest is saved. The modification date must stay as it
    // was, which is why it was read before this call.
    Record updated = songs.update_song(ids["Alpha"], {{"tempo_normal", 133}, {"not_a_field", 1}});
    QVERIFY(!updated.last_save_failed());
    const Record stored = songs.get_by_id(ids["Alpha"]);
    QCOMPARE(stored.value("tempo_normal").toInt(), 133);
    QCOMPARE(stored.value("mdate").toString(), mdate);

    songs.remove(9999);  // the base's remove: nothing to do, no error
    songs.remove(ids["Alpha"]);
    QCOMPARE(songs.count(), 4);
}

void TestLibrary::details_data()
{
    QTest::addColumn<QVariant>("count_to");
    QTest::addColumn<QVariant>("division");
    QTest::addColumn<QString>("expected");
    // The summary reads beats, division, normal tempo and concert tempo. The tempos 120 and 126
    // are those song() gives.
    QTest::newRow("ordinary") << QVariant(4) << QVariant(8) << "4 | 8 | 120 | 126";
    // Division 12 is shown as "8t".
    QTest::newRow("triplets") << QVariant(3) << QVariant(12) << "3 | 8t | 120 | 126";
    QTest::newRow("no division") << QVariant(4) << QVariant() << "4 | 4 | 120 | 126";
    // A stored zero reads like a missing division and is shown as 4, while an unknown one such as
    // 5 is shown as "None".
    QTest::newRow("zero division") << QVariant(4) << QVariant(0) << "4 | 4 | 120 | 126";
    QTest::newRow("unknown division") << QVariant(4) << QVariant(5) << "4 | None | 120 | 126";
    QTest::newRow("no beats") << QVariant() << QVariant(4) << "None | 4 | 120 | 126";
}

void TestLibrary::details()
{
    QFETCH(QVariant, count_to);
    QFETCH(QVariant, division);
    QFETCH(QString, expected);
    SongQueries songs;
    // Values as an earlier version could store them (0 and 5 the queries take no more).
    Record alpha = songs.get_by_id(ids["Alpha"]);
    // Set on the record and saved directly, which bypasses the value checks of update_song().
    alpha.set("count_to", count_to);
    alpha.set("division", division);
    alpha.save();
    // value(0) gives an empty row if nothing was found, so the comparison fails in an orderly way
    // instead of reading outside the list.
    QCOMPARE(songs.get_by_list_of_id({ids["Alpha"]}).value(0).details, expected);
}

void TestLibrary::virtual_playlists()
{
    QList<PlaylistRow> dynamic = PlaylistQueries().get_dynamic_playlists();
    QCOMPARE(dynamic.size(), 4);
    // The virtual playlists have fixed ids, so the order of this list is part of what is checked.
    const QList<qint64> expected_ids{10000, 10001, 10002, 10003};
    const QStringList expected_names{"all", "covers", "not covers", "favorites"};
    // Song orders follow the case-free name order. The favourite appears only in the last
    // playlist, so "all" means all songs that are not favourites.
    const QList<QList<qint64>> expected_orders{
        {ids["Alpha"], ids["beta"], ids["gamma"], ids["Zulu"]},
        {ids["beta"], ids["Zulu"]},
        {ids["Alpha"], ids["gamma"]},
        {ids["favourite"]},
    };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(dynamic[i].id, expected_ids[i]);
        QCOMPARE(dynamic[i].name, expected_names[i]);
        QCOMPARE(dynamic[i].song_order, expected_orders[i]);
        QCOMPARE(dynamic[i].details, QStringLiteral("Songs: %1").arg(expected_orders[i].size()));
        QVERIFY(dynamic[i].description.isEmpty() && dynamic[i].image.isEmpty());
    }
    QCOMPARE(PlaylistQueries().count(), 0);  // never stored

    // Clears the songs and the favourite alike, since they share a table. The playlists are worked
    // out from the current rows at every call, so the next one must show them empty.
    SongQueries().clear_table();
    for (const PlaylistRow &row : PlaylistQueries().get_dynamic_playlists()) {
        QVERIFY(row.song_order.isEmpty());
        QCOMPARE(row.details, QStringLiteral("Songs: 0"));
    }
}

void TestLibrary::playlists_order_and_usage()
{
    PlaylistQueries playlists;
    // Alpha is listed twice on purpose: the search for uses below must still name this playlist
    // once.
    const qint64 b =
        playlists.create_playlist({{"name", "b"}, {"song_order", QVariantList{ids["Alpha"], ids["Alpha"]}}}).id();
    playlists.create_playlist({{"name", "A"}, {"song_order", QVariantList{ids["Alpha"], ids["beta"], 9999}}});
    playlists.create_playlist({{"name", "c"}});
    playlists.create_playlist({{"name", "Z"}});

    const QList<PlaylistRow> rows = playlists.get_all_playlists();
    QStringList names;
    for (const PlaylistRow &row : rows)
        names << row.name;
    QCOMPARE(names, (QStringList{"A", "b", "c", "Z"}));
    QCOMPARE(rows[0].details, QStringLiteral("Songs: 3"));  // a deleted id still counts
    names.clear();
    // The argument asks for case-sensitive order, which puts both capitals first.
    for (const PlaylistRow &row : playlists.get_all_playlists(true))
        names << row.name;
    QCOMPARE(names, (QStringList{"A", "Z", "b", "c"}));

    // Stored forms of a playlist made from a name only.
    QCOMPARE(raw_row(QStringLiteral(
                 "SELECT description, typeof(image), length(image), song_order FROM playlist WHERE name = 'c'")),
             (QVariantList{"", "blob", 0, "[]"}));

    // Playlist "b" comes first because it was created first; the result is not sorted by name.
    QCOMPARE(playlists.is_song_used_in_any_playlist(ids["Alpha"]), (QStringList{"b", "A"}));
    QCOMPARE(playlists.is_song_used_in_any_playlist(ids["gamma"]), QStringList());
    playlists.remove_playlist_by_id(b);
    QCOMPARE(playlists.is_song_used_in_any_playlist(ids["Alpha"]), (QStringList{"A"}));
    QCOMPARE(SongQueries().count(), 5);  // songs stay

    Record changed = playlists.update_playlist(playlists.get_playlist_by_name("A")->id(),
                                               {{"song_order", QVariantList{ids["gamma"]}}});
    QVERIFY(!changed.last_save_failed());
    QCOMPARE(playlists.get_by_id(changed.id()).json("song_order"), ordered_json::array({ids["gamma"]}));
}

// The base's get_all() returns the favourite among the rest, hence five rows.
void TestLibrary::get_all_is_plain_rows_in_id_order()
{
    const std::vector<Record> all = SongQueries().get_all();
    QCOMPARE(all.size(), size_t(5));
    QVERIFY(all[0].id() < all[4].id());
    const nlohmann::ordered_json first = all[0].as_json();
    QStringList keys;
    for (const auto &[key, value] : first.items())
        keys << QString::fromStdString(key);
    // as_json() keeps the order of the model's fields, so a comparison of lists is enough to check
    // both the set of keys and their order.
    QCOMPARE(keys, models::Song().field_names());  // column order, no summary
    SongQueries().clear_table();
    QCOMPARE(SongQueries().count(), 0);
    QVERIFY(SongQueries().get_all().empty());
}

void TestLibrary::restore_data()
{
    QTest::addColumn<QVariantList>("songs");
    QTest::addColumn<QVariantList>("playlists");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("song_count");

    // A complete and valid row. Most refused cases below change a single value of it, so the
    // refusal can have only that cause.
    const QVariantMap full{{"id", 40},
                           {"name", "Restored"},
                           {"is_cover", false},
                           {"favorite", false},
                           {"tempo_normal", 100},
                           {"tempo_concert", 102},
                           {"count_to", 4},
                           {"division", 8},
                           {"click_order", QVariantList{2, 1, 1, 1}},
                           {"cdate", "2020-01-02 03:04:05.678901"},
                           {"mdate", "2020-01-02 03:04:05.678902"}};
    // Lacks three fields that a restore must fill in. restore() expects division 4, no cover and
    // some creation date. Its own id and name let it stand next to the full row.
    QVariantMap partial = full;
    partial.remove("division");
    partial.remove("cdate");
    partial.remove("is_cover");
    partial["id"] = 41;
    partial["name"] = "Partial";
    const QVariantMap playlist{
        {"id", 5}, {"name", "Set"}, {"description", ""}, {"image", ""}, {"song_order", QVariantList{40, 41}}};
    // Takes the row by value, so changing it leaves the shared one untouched for the next case.
    auto with = [](QVariantMap row, const QString &key, const QVariant &value) {
        row[key] = value;
        return row;
    };

    QTest::newRow("good") << QVariantList{full} << QVariantList{playlist} << true << 1;
    QTest::newRow("partial rows take defaults") << QVariantList{full, partial} << QVariantList{playlist} << true << 2;
    QTest::newRow("empty") << QVariantList{} << QVariantList{} << true << 0;
    // The key would end the quoted column name and add a statement of its own if it were pasted
    // into the SQL. It must be refused as unknown.
    QTest::newRow("unknown column") << QVariantList{with(full, "name\" TEXT); DROP TABLE song; --", 1)} << QVariantList{}
                                    << false << 0;
    QTest::newRow("tempo too high") << QVariantList{with(full, "tempo_normal", 3000)} << QVariantList{} << false << 0;
    // A number given as text is refused, not converted.
    QTest::newRow("tempo as text") << QVariantList{with(full, "tempo_concert", "120")} << QVariantList{} << false << 0;
    QTest::newRow("strength out of range")
        << QVariantList{with(full, "click_order", QVariantList{2, 7})} << QVariantList{} << false << 0;
    QTest::newRow("division not allowed") << QVariantList{with(full, "division", 5)} << QVariantList{} << false << 0;
    // 2^32 + 4 would pass as 4 if the check narrowed it first.
    QTest::newRow("division wider than an int")
        << QVariantList{with(full, "division", Q_INT64_C(4294967300))} << QVariantList{} << false << 0;
    QTest::newRow("beats out of range") << QVariantList{with(full, "count_to", 40)} << QVariantList{} << false << 0;
    // The faulty row comes second, so the good one before it must not remain either.
    QTest::newRow("missing tempo") << QVariantList{full, with(partial, "tempo_normal", QVariant())} << QVariantList{}
                                   << false << 0;
    QTest::newRow("same name twice") << QVariantList{full, with(partial, "name", "Restored")} << QVariantList{} << false
                                     << 0;
    QTest::newRow("not a mapping") << QVariantList{full, QVariant("x")} << QVariantList{} << false << 0;
    // The song order has to be a list, so the text is refused. By then the songs have been
    // restored within the same transaction and must disappear again.
    QTest::newRow("bad playlist spoils the songs too")
        << QVariantList{full} << QVariantList{with(playlist, "song_order", "1,2")} << false << 0;
    QTest::newRow("playlist with a foreign key")
        << QVariantList{full} << QVariantList{with(playlist, "owner", 1)} << false << 0;
}

void TestLibrary::restore()
{
    QFETCH(QVariantList, songs);
    QFETCH(QVariantList, playlists);
    QFETCH(bool, accepted);
    QFETCH(int, song_count);
    SongQueries song_queries;
    PlaylistQueries playlist_queries;
    // With init()'s songs and this playlist neither table is empty, so a clearing that was not
    // undone would show in the dump.
    playlist_queries.create_playlist({{"name", "Before"}});
    const QString before = library_state();

    // As the backups screen restores: empty both tables, then songs, then playlists.
    bool threw = false;
    try {
        // Both clearings and both restores share one transaction, so an exception leaving the
        // function undoes all of them, including the removal of the old rows.
        store_transaction([&] {
            playlist_queries.clear_table();
            song_queries.clear_table();
            song_queries.restore_from_backup(songs);
            playlist_queries.restore_from_backup(playlists);
        });
    } catch (const StoreError &) {
        threw = true;
    }
    QCOMPARE(!threw, accepted);
    if (!accepted) {
        // The dump covers the rows of all tables, so this also shows that nothing was half written
        // elsewhere.
        QCOMPARE(library_state(), before);
        return;
    }
    // The exact count shows that the former rows are gone and not merged with the restored ones.
    QCOMPARE(song_queries.count(), song_count);
    if (song_count == 0)
        return;
    const Record restored = song_queries.get_by_id(40);
    // Creation dates are taken from the backup to the last microsecond, not set anew.
    QCOMPARE(restored.value("cdate").toString(), QStringLiteral("2020-01-02 03:04:05.678901"));
    QCOMPARE(restored.value("division").toInt(), 8);
    if (song_count == 2) {
        const Record partial = song_queries.get_by_id(41);
        QCOMPARE(partial.value("division").toInt(), 4);
        QCOMPARE(partial.value("is_cover").toBool(), false);
        QVERIFY(!partial.value("cdate").toString().isEmpty());
    }
    const QList<qint64> order = PlaylistRow::from_record(playlist_queries.get_by_id(5)).song_order;
    // Playlist 5 lists songs 40 and 41. When only the full row was restored, 41 does not exist and
    // is skipped, so the number found equals the number of songs in either case.
    QCOMPARE(song_queries.get_by_list_of_id(order).size(), song_count);
}

void TestLibrary::whole_library_restore_is_all_or_nothing()
{
    const QString before = library_state();
    // Placed after a valid song, so the refusal comes when there is already a good row that must
    // not stay.
    QVariantMap hostile = song("Evil");
    hostile["tempo_normal"] = -1;
    QVERIFY_THROWS_EXCEPTION(StoreError, restore_library_from_backup({song("Fine"), hostile}, {}));
    QCOMPARE(library_state(), before);

    // Ids already taken inside the same document fail at the database and roll back as well.
    QVariantMap first = song("One"), second = song("Two");
    first["id"] = 1;
    second["id"] = 2;
    // Each playlist is valid by itself; only the id they share is refused. The two songs, which
    // have no fault, must be rolled back with them.
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             restore_library_from_backup({first, second}, {QVariantMap{{"id", 1}, {"name", "P"}},
                                                                           QVariantMap{{"id", 1}, {"name", "Q"}}}));
    QCOMPARE(library_state(), before);

    // Song 2 is listed before song 1. The counts below show that the restore replaced the whole
    // library instead of adding to it.
    restore_library_from_backup({first, second},
                                {QVariantMap{{"id", 7}, {"name", "P"}, {"song_order", QVariantList{2, 1}}}});
    QCOMPARE(names_of(SongQueries().get_by_list_of_id({2, 1})), (QStringList{"Two", "One"}));
    QCOMPARE(SongQueries().count(), 2);
    QCOMPARE(PlaylistQueries().count(), 1);
}

void TestLibrary::deeply_nested_backup_is_refused()
{
    const QString before = library_state();
    // Opens and closes 30000 arrays inside one field. The text is well formed, so the refusal must
    // come from its depth: a recursive walk over such a value could use up the stack.
    const QByteArray deep = R"({"songs": [{"name": "x", "click_order": )" + QByteArray(30000, '[') + QByteArray(30000, ']')
                            + R"(}], "playlists": []})";
    QVERIFY_THROWS_EXCEPTION(StoreError, read_backup_document(deep));

    // A value built as deep in memory is refused before any row is read.
    ordered_json nested = ordered_json::array();
    // Built from the inside out. Moving the inner value takes the same time at every step, whereas
    // copying it would walk through the whole nest each time.
    for (int i = 0; i < 30000; ++i) {
        ordered_json outer = ordered_json::array();
        outer.push_back(std::move(nested));
        nested = std::move(outer);
    }
    ordered_json songs = ordered_json::array();
    songs.push_back(std::move(nested));
    QVERIFY_THROWS_EXCEPTION(StoreError, restore_library_from_json(songs, ordered_json::array()));
    QCOMPARE(library_state(), before);

    // The counterpart to the refusals: an ordinary document passes both the reader and the
    // restore. The song leaves out its beat count and division, which the restore accepts.
    const ordered_json document = read_backup_document(
        R"({"songs": [{"id": 3, "name": "Kept", "tempo_normal": 90, "tempo_concert": 92, "click_order": [2, 1]}],
            "playlists": [{"id": 1, "name": "Set", "song_order": [3]}]})");
    restore_library_from_json(document.at("songs"), document.at("playlists"));
    QCOMPARE(names_of(SongQueries().get_by_list_of_id(PlaylistRow::from_record(PlaylistQueries().get_by_id(1)).song_order)),
             QStringList{"Kept"});
}

void TestLibrary::every_way_in_takes_the_same_values_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("name of 64 characters") << "name" << QVariant(QString(64, 'n')) << true;
    // Each of these characters takes two UTF-16 units, so the name is 128 units long. It is
    // accepted because the limit of 64 counts characters, not units.
    QTest::newRow("name of 64 characters beyond the BMP")
        << "name" << QVariant(QString::fromUtf8("\U0001F941").repeated(64)) << true;
    QTest::newRow("name of 65 characters") << "name" << QVariant(QString(65, 'n')) << false;
    // A very long name must be refused like one of 65 characters, with nothing stored.
    QTest::newRow("name of a million characters") << "name" << QVariant(QString(1000000, 'n')) << false;
    QTest::newRow("empty name") << "name" << QVariant(QString()) << false;
    QTest::newRow("division 3") << "division" << QVariant(3) << true;
    QTest::newRow("division 16") << "division" << QVariant(16) << true;
    QTest::newRow("division 2") << "division" << QVariant(2) << false;
    QTest::newRow("division 5") << "division" << QVariant(5) << false;
    // The highest tempo allowed; the next row is one beyond it.
    QTest::newRow("tempo 300") << "tempo_normal" << QVariant(300) << true;
    QTest::newRow("tempo 301") << "tempo_normal" << QVariant(301) << false;
    QTest::newRow("concert tempo 29") << "tempo_concert" << QVariant(29) << false;
    QTest::newRow("12 beats") << "count_to" << QVariant(12) << true;
    QTest::newRow("13 beats") << "count_to" << QVariant(13) << false;
    QTest::newRow("strength 4") << "click_order" << QVariant(QVariantList{2, 4}) << false;
}

// Sends one value through an update, a creation and a restore, and expects the same answer from
// each. All other fields are valid, so only the tested one can decide.
void TestLibrary::every_way_in_takes_the_same_values()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    SongQueries songs;
    const QVariantMap good{
        {"name", "Song"},       {"is_cover", false}, {"favorite", false}, {"tempo_normal", 120},
        {"tempo_concert", 120}, {"count_to", 4},     {"division", 4},     {"click_order", QVariantList{2, 1, 1, 1}}};
    QVariantMap row = good;
    row[field] = value;
    const qint64 kept = songs.create_song(QVariantMap(good)).id();
    const QString before = library_state();

    // A store call that updates...
    bool updated = true;
    // A refusal may arrive as a StoreError or as a failed save on the returned record, and either
    // one counts.
    try {
        updated = !songs.update_song(kept, {{field, value}}).last_save_failed();
    } catch (const StoreError &) {
        updated = false;
    }
    QCOMPARE(updated, accepted);
    if (!accepted)
        QCOMPARE(library_state(), before);
    // Must go before the creation below: unless the name is the tested field, both songs are
    // called "Song" and the taken name would be refused instead of the value.
    songs.remove_song_by_id(kept);
    // ...one that creates...
    bool created = true;
    try {
        created = !songs.create_song(row).last_save_failed();
    } catch (const StoreError &) {
        created = false;
    }
    QCOMPARE(created, accepted);
    // ...and a restore of a backup that carries the value.
    row["id"] = 999;
    const QVariantList backup{row};
    bool restored = true;
    try {
        // Replaces the whole library when accepted, so afterwards this song is the only one. When
        // refused, the songs from before are still there.
        restore_library_from_backup(backup, {});
    } catch (const StoreError &) {
        restored = false;
    }
    QCOMPARE(restored, accepted);

    // A value an earlier version stored stays while an edit leaves it as it is.
    QVariantMap earlier = good;
    // Another name keeps this song clear of the restored one, unless the name is itself the tested
    // field and is overwritten on the next line.
    earlier["name"] = "Earlier";
    earlier[field] = value;
    Record legacy = models::Song().create(earlier);
    legacy.save();
    // An accepted name is already held by the restored song, so this save can be refused by the
    // unique name. Without an id there is no row to edit, and the check is skipped.
    if (legacy.has_id())
        QVERIFY(!songs.update_song(legacy.id(), {{field, value}, {"is_cover", true}}).last_save_failed());
}

void TestLibrary::songs_are_checked_once_for_playing_data()
{
    QTest::addColumn<QVariant>("count_to");
    QTest::addColumn<QVariant>("division");
    QTest::addColumn<QList<int>>("click_order");
    QTest::addColumn<int>("played_count");
    QTest::addColumn<int>("played_division");
    QTest::addColumn<QList<int>>("played_pattern");
    QTest::addColumn<bool>("as_stored");
    // The pattern a song plays with when its own is empty, too long or holds a strength out of
    // range.
    const QList<int> initial{2, 1, 1, 1};
    QTest::newRow("whole") << QVariant(3) << QVariant(8) << QList<int>{2, 0, 1} << 3 << 8 << QList<int>{2, 0, 1} << true;
    // A missing division is filled with 4 and still counts as played as stored, while a missing
    // beat count in the next row does not.
    QTest::newRow("favourite without a division") << QVariant(4) << QVariant() << initial << 4 << 4 << initial << true;
    QTest::newRow("no count") << QVariant() << QVariant(4) << initial << 4 << 4 << initial << false;
    // A count that is too high is lowered to the limit, 20 becoming 12, whereas a division that is
    // not allowed falls back to 4.
    QTest::newRow("count above the range") << QVariant(20) << QVariant(4) << initial << 12 << 4 << initial << false;
    QTest::newRow("division not allowed") << QVariant(4) << QVariant(5) << initial << 4 << 4 << initial << false;
    // An empty pattern means none was chosen, so using the initial one does not count as a
    // departure from the stored song.
    QTest::newRow("empty pattern") << QVariant(4) << QVariant(4) << QList<int>{} << 4 << 4 << initial << true;
    QTest::newRow("strength out of range") << QVariant(4) << QVariant(4) << QList<int>{2, 7} << 4 << 4 << initial << false;
    // Thirteen valid strengths, one more than the largest beat count. The whole pattern is
    // replaced, not cut short.
    QTest::newRow("pattern too long") << QVariant(4) << QVariant(4) << QList<int>(13, 1) << 4 << 4 << initial << false;
}

void TestLibrary::songs_are_checked_once_for_playing()
{
    QFETCH(QVariant, count_to);
    QFETCH(QVariant, division);
    QFETCH(QList<int>, click_order);
    QFETCH(int, played_count);
    QFETCH(int, played_division);
    QFETCH(QList<int>, played_pattern);
    QFETCH(bool, as_stored);
    // Built in memory, because from_row() needs only the row; this way values that the queries
    // would refuse can be tried directly.
    SongRow row;
    row.id = 7;
    row.tempo_normal = 120;
    row.tempo_concert = 132;
    // Left unset when the value is invalid. Calling toInt() on it would store 0, which is a
    // different case from a missing count.
    if (count_to.isValid())
        row.count_to = count_to.toInt();
    if (division.isValid())
        row.division = division.toInt();
    row.click_order = click_order;
    const PlayableSong song = PlayableSong::from_row(row);
    QCOMPARE(song.count_to, played_count);
    QCOMPARE(song.division, played_division);
    QCOMPARE(song.pattern, played_pattern);
    // Tells whether the values played are those of the row, so a caller can notice a correction
    // without comparing the fields.
    QCOMPARE(song.playable_as_stored, as_stored);
    QCOMPARE(song.row, row);  // the stored values stay as they are
    // The argument chooses the concert tempo. The two differ here, 120 and 132, so a mix-up would
    // show.
    QCOMPARE(song.tempo(false), 120);
    QCOMPARE(song.tempo(true), 132);
}
