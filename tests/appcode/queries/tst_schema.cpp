// Opening, creating, upgrading and repairing the database file.

#include "tests/appcode/queries/tst_store.h"

#include "support/small_disk.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace store_testing;

// Qt Test calls init() before each test function and again before each data row, so every case
// starts with its own new MemorySecretStore and finds no secret that an earlier case put there.
void TestSchema::init()
{
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
}

// Checks the new library through plain SQL as well as through the settings object that start_store
// returns, so a mistake shared by the writing and the reading code can't hide itself.
void TestSchema::first_start_creates_private_file_with_default_rows()
{
    QTemporaryDir dir;
    const ordered_json settings = start_store(dir.path());

    const QFileInfo file(dir.filePath(QStringLiteral("zeltamar.db")));
    QVERIFY(file.exists());
    // The mask keeps just the group and other bits: a file with mode 0600 leaves nothing and
    // passes, while 0640 leaves ReadGroup and fails.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    // QStringList comparison is ordered, so these checks pin the position of the columns too. The
    // SELECT * checks below rely on those positions.
    QCOMPARE(column_names(QStringLiteral("user")), (QStringList{"id", "username", "device_uuid", "token"}));
    QCOMPARE(column_names(QStringLiteral("setting")), (QStringList{"id", "first_run", "auto_sync", "lang", "version",
                                                                   "footswitch_settings", "sound_settings", "preferences"}));
    QCOMPARE(column_names(QStringLiteral("song")),
             (QStringList{"id", "name", "is_cover", "favorite", "tempo_normal", "tempo_concert", "count_to", "division",
                          "click_order", "cdate", "mdate"}));
    QCOMPARE(column_names(QStringLiteral("playlist")), (QStringList{"id", "name", "description", "image", "song_order"}));
    // SQLite keeps the text of the CREATE statement, so the quotes around the names are part of
    // what is compared.
    QCOMPARE(raw_row(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'song_name'")).value(0).toString(),
             QStringLiteral("CREATE UNIQUE INDEX \"song_name\" ON \"song\" (\"name\")"));
    QVERIFY(!raw_row(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'playlist_name'")).isEmpty());

    // Stored forms of the default row: 0/1 booleans, "1" as text, JSON texts.
    QCOMPARE(raw_row(QStringLiteral("SELECT * FROM setting")),
             (QVariantList{1, 1, 0, "PL", "1", "{}", "{\"sample_name\": \"default\"}", "{}"}));
    // The table has eight columns, the returned object six entries. The preferences column is
    // among those left out, and the other tests read it through get_setting.
    QCOMPARE(settings.size(), size_t(6));
    QCOMPARE(settings.at("lang"), ordered_json("PL"));
    QCOMPARE(settings.at("first_run"), ordered_json(true));
    QCOMPARE(settings.at("sound_settings"), (ordered_json{{"sample_name", "default"}}));
    QVERIFY(!settings.contains("preferences"));

    const QVariantList user = raw_row(QStringLiteral("SELECT * FROM user"));
    QCOMPARE(user.size(), 4);
    QCOMPARE(user[0].toInt(), 1);
    // By the column order checked above, index 1 is username and 3 is token. Both must be NULL,
    // not empty text.
    QVERIFY(user[1].isNull() && user[3].isNull());
    // The identifier of a new library is 32 lowercase hex digits without hyphens; the usual
    // 36-character form with hyphens would fail here.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(user[2].toString()).hasMatch());
}

// A start on a library that is already complete must be idempotent. The capture begins after the
// first start, so only what the second one prints counts, and that must be nothing.
void TestSchema::second_start_changes_nothing()
{
    QTemporaryDir dir;
    start_store(dir.path());
    const QString before = dump_database();
    OutputCapture out(1);
    start_store(dir.path());
    QCOMPARE(dump_database(), before);
    QCOMPARE(out.text(), QString());
}

// Upgrades a file with an older layout and checks that structure is added around the rows without
// altering what they hold.
void TestSchema::older_file_gains_columns_and_keeps_rows()
{
    QTemporaryDir dir;
    QVERIFY(write_fixture(dir.path(), {QStringLiteral("store_older_schema.sql")}));
    OutputCapture out(1);
    const ordered_json settings = start_store(dir.path());
    const QString printed = out.text();

    // Added columns land at the end: division and click_order follow notes here, but stand before
    // cdate in a new file. Code that reads songs by column position would therefore break on
    // upgraded libraries.
    QCOMPARE(column_names(QStringLiteral("song")),
             (QStringList{"id", "name", "is_cover", "favorite", "tempo_normal", "tempo_concert", "count_to", "cdate",
                          "mdate", "notes", "division", "click_order"}));
    QVERIFY(column_names(QStringLiteral("setting")).contains(QStringLiteral("preferences")));
    QVERIFY(column_names(QStringLiteral("user")).contains(QStringLiteral("token")));

    // The rebuilt columns are NOT NULL, the unique index came back, the undeclared column stayed.
    const QVariantList notnull = raw_row(
        QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('song') WHERE name = 'click_order'"));
    // Reading the flag back matters because a column could be added with the right values and
    // still accept NULL later.
    QCOMPARE(notnull.value(0).toInt(), 1);
    QVERIFY(!raw_row(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'song_name'")).isEmpty());
    // The song lists' case-free order is kept as an index, so reading a list sorts nothing.
    const QVariantList plan = raw_row(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT \"id\" FROM \"song\" WHERE \"favorite\" = 0 ORDER BY LOWER(\"name\")"));
    // The fourth column of EXPLAIN QUERY PLAN is the readable detail. It names song_name_order
    // only if SQLite picks that index for this query, so an index on "name" instead of
    // LOWER("name") would not do.
    QVERIFY2(plan.value(3).toString().contains(QStringLiteral("song_name_order")), qPrintable(plan.value(3).toString()));

    // The two times differ by one microsecond (.123456 and .123457), which shows that the upgrade
    // neither rounds them nor stamps a new mdate. The 4 and "[]" are the values the old row gets
    // for the columns it lacked.
    QCOMPARE(raw_row(QStringLiteral("SELECT name, cdate, mdate, notes, division, click_order FROM song WHERE id = 7")),
             (QVariantList{QStringLiteral("Żółta łódź"), "2021-03-04 05:06:07.123456", "2021-03-04 05:06:07.123457", "kept",
                           4, "[]"}));
    QCOMPARE(settings.at("lang"), ordered_json("PL"));
    QCOMPARE(settings.at("footswitch_settings").at("midi_mapping").at("f_play"), ordered_json(60));
    QCOMPARE(settings.at("sound_settings"), (ordered_json{{"sample_name", "default"}}));
    QCOMPARE(SettingQueries().get_setting("preferences"), ordered_json::object());
    QVERIFY(printed.contains(QStringLiteral("fixing default click sound\n")));
    QVERIFY(printed.contains(QStringLiteral("fixing missing songs 'division' field\n")));

    // An existing identifier keeps its hyphens; it is not rewritten to the 32-digit form that a
    // new library gets. The token column was added by the upgrade, so it reads as null.
    const QVariantMap user = UserQueries::as_user_data(UserQueries().get_data());
    QCOMPARE(user.value("device_uuid").toString(), QStringLiteral("0f1e2d3c-4b5a-11ee-b123-0242ac120002"));
    QVERIFY(user.value("token").isNull());
}

// SQLite refuses to add a NOT NULL column without a default to an existing table, and no value
// could be made up for the old songs. The start must stop with an error that names the file and
// the column.
void TestSchema::column_without_default_stops_start_up()
{
    QTemporaryDir dir;
    QVERIFY(write_fixture(dir.path(), {QStringLiteral("store_current_schema.sql")}));
    {
        // The connection has its own name, so the default connection is left alone. The inner
        // block destroys the handle before removeDatabase, because Qt warns about a connection
        // that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(dir.filePath(QStringLiteral("zeltamar.db")));
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("ALTER TABLE song DROP COLUMN tempo_concert"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    try {
        start_store(dir.path());
        QFAIL("the start-up went on");
    } catch (const StoreError &error) {
        QCOMPARE(error.text(),
                 dir.filePath(QStringLiteral("zeltamar.db")) + ": tempo_concert is not null but has no default");
    }
}

// SQLite can create a missing file but not a missing folder, so opening fails. Only the start of
// the message is compared, since the rest is the reason given for the failure.
void TestSchema::file_that_cannot_open_is_named()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("removed"));  // no folder, so no file can be made
    try {
        initialize_connection_to_db(folder);
        QFAIL("a file that cannot exist was opened");
    } catch (const SqlError &error) {
        QVERIFY2(error.text().startsWith(folder + QStringLiteral("/zeltamar.db: ")), qPrintable(error.text()));
    }
}

void TestSchema::unwritable_library_starts_with_repairs_in_memory_data()
{
    // An empty list makes the test build the library with start_store instead of loading fixtures.
    QTest::addColumn<QStringList>("fixtures");  // none: a library made by an earlier start
    // The place of refusal travels as an int and is cast back to WriteRefusal::Where in the test.
    QTest::addColumn<int>("where");
    QTest::addColumn<QStringList>("printed");
    const QStringList damaged{"store_current_schema.sql", "store_damaged_rows.sql"};
    const QStringList repairs{"fixing damaged 'footswitch_settings' field", "fixing damaged 'preferences' field",
                              "fixing default click sound"};
    QTest::newRow("damaged rows, read-only file") << damaged << int(WriteRefusal::File) << repairs;
    QTest::newRow("damaged rows, folder without room for the journal") << damaged << int(WriteRefusal::Folder) << repairs;
    QTest::newRow("no settings row, read-only file") << QStringList{"store_current_schema.sql"} << int(WriteRefusal::File)
                                                     << QStringList{"looks like first run, recreating setting row"};
    QTest::newRow("nothing to repair, read-only file") << QStringList() << int(WriteRefusal::File) << QStringList();
}

void TestSchema::unwritable_library_starts_with_repairs_in_memory()
{
    QFETCH(QStringList, fixtures);
    QFETCH(int, where);
    QFETCH(QStringList, printed);
    QTemporaryDir dir;
    if (fixtures.isEmpty())
        start_store(dir.path());
    else
        QVERIFY(write_fixture(dir.path(), fixtures));
    const QString file = dir.filePath(QStringLiteral("zeltamar.db"));
    // Taken before the refusal is set up and before the start under test, so it is the reference
    // for the byte comparison at the end.
    const QByteArray before = file_bytes(file);

    // If the refusal doesn't take hold, the start could write its repairs and the unchanged-file
    // check would fail for the wrong reason, so the case is skipped.
    WriteRefusal refusal(dir.path(), WriteRefusal::Where(where));
    if (!refusal.active())
        QSKIP("this machine writes the file all the same");
    OutputCapture out(1);
    OutputCapture err(2);
    const ordered_json settings = start_store(dir.path());
    SettingQueries queries;
    // This update gives every row a write to refuse, including the one with nothing to repair. The
    // captured texts are read after it, so the complaint may stem from the start or from this
    // call.
    QVERIFY(!queries.update_settings({{"lang", "DE"}}));
    const QString written = out.text();
    const QString complaints = err.text();

    QVERIFY(store_read_only());
    QVERIFY2(complaints.contains("store: writing to " + file + " failed: " + store_write_problem()), qPrintable(complaints));
    for (const QString &line : printed)
        QVERIFY2(written.contains(line + QLatin1Char('\n')), qPrintable(written));
    // With an empty list the loop above checks nothing, so silence has to be checked separately.
    if (printed.isEmpty())
        QCOMPARE(written, QString());
    // Every reader sees the repaired row, while the file stays exactly as it was.
    QCOMPARE(settings.at("footswitch_settings"), ordered_json::object());
    QCOMPARE(settings.at("sound_settings"), (ordered_json{{"sample_name", "default"}}));
    QCOMPARE(queries.get_setting("preferences"), ordered_json::object());
    QCOMPARE(queries.get_setting("sound_settings"), settings.at("sound_settings"));
    // Comparing bytes is stricter than comparing rows: it also catches a write that changes the
    // file but leaves its rows alike.
    QCOMPARE(file_bytes(file), before);
}

// The counterpart to the unwritable library: here the file accepts writes, so the repairs must
// show in the stored texts read by raw_row and not only in the values handed to the program.
void TestSchema::damaged_rows_are_repaired_and_program_starts()
{
    QTemporaryDir dir;
    QVERIFY(
        write_fixture(dir.path(), {QStringLiteral("store_current_schema.sql"), QStringLiteral("store_damaged_rows.sql")}));
    OutputCapture out(1);
    const ordered_json settings = start_store(dir.path());
    const QString printed = out.text();

    QCOMPARE(settings.at("footswitch_settings"), ordered_json::object());
    QCOMPARE(settings.at("sound_settings"), (ordered_json{{"sample_name", "default"}}));
    QCOMPARE(SettingQueries().get_setting("preferences"), ordered_json::object());
    QCOMPARE(raw_row(QStringLiteral("SELECT footswitch_settings, sound_settings, preferences FROM setting")),
             (QVariantList{"{}", "{\"sample_name\": \"default\"}", "{}"}));
    // The line must appear exactly once although three songs end up with division 4, so it can't
    // be printed for each song.
    QCOMPARE(printed.count(QStringLiteral("fixing missing songs 'division' field")), 1);
    QCOMPARE(raw_row(QStringLiteral("SELECT COUNT(*) FROM song WHERE division = 4")).value(0).toInt(), 3);
    QCOMPARE(models::User().count(), 1);  // the empty account table got its row
}

// The fixture has the tables but no settings row. Comparing the whole output, not just searching
// it, also fails the test if any further repair is reported.
void TestSchema::missing_settings_row_is_recreated()
{
    QTemporaryDir dir;
    QVERIFY(write_fixture(dir.path(), {QStringLiteral("store_current_schema.sql")}));
    OutputCapture out(1);
    start_store(dir.path());
    QCOMPARE(out.text(), QStringLiteral("looks like first run, recreating setting row\n"));
    QCOMPARE(SettingQueries().get_setting("version"), ordered_json("1"));
}

void TestSchema::save_adds_a_missing_column_on_insert()
{
    QTemporaryDir dir;
    QVERIFY(write_fixture(dir.path(), {QStringLiteral("store_current_schema.sql")}));
    // The column is dropped after the connection is set up, so nothing done while connecting can
    // put it back and save() itself has to deal with it.
    initialize_connection_to_db(dir.path());
    store_exec(QStringLiteral("ALTER TABLE song DROP COLUMN click_order"));

    Record song = models::Song().create(
        {{"name", "Riff"}, {"tempo_normal", 100}, {"tempo_concert", 104}, {"click_order", QVariantList{2, 1, 0}}});
    // A successful save returns a filled optional, here holding 1, while a refused one returns an
    // empty optional, as refused_saves_are_reported checks.
    QCOMPARE(song.save(), std::optional<int>(1));
    QVERIFY(song.has_id());
    QCOMPARE(raw_row(QStringLiteral("SELECT click_order FROM song")).value(0).toString(), QStringLiteral("[2, 1, 0]"));

    // Two columns missing: the first is added, the retry fails loudly on the second.
    store_exec(QStringLiteral("ALTER TABLE song DROP COLUMN click_order"));
    store_exec(QStringLiteral("ALTER TABLE song DROP COLUMN division"));
    Record second = models::Song().create(
        {{"name", "Other"}, {"tempo_normal", 100}, {"tempo_concert", 104}, {"division", 8}});
    // The insert names both columns, so putting one back is not enough. The second failure must
    // surface as a StoreError with SQLite's own message, and the count of 1 below shows that no
    // partial song was stored.
    OutputCapture err(2);
    QVERIFY_THROWS_EXCEPTION(StoreError, second.save());
    QVERIFY(err.text().contains(QStringLiteral("has no column named")));
    QCOMPARE(models::Song().count(), 1);
}

void TestSchema::refused_saves_are_reported_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::newRow("duplicate name") << QStringLiteral("duplicate");
    QTest::newRow("update against a missing column") << QStringLiteral("missing column");
    QTest::newRow("value the field cannot store") << QStringLiteral("bad value");
}

void TestSchema::refused_saves_are_reported()
{
    QFETCH(QString, case_name);
    QTemporaryDir dir;
    start_store(dir.path());
    Record existing = SongQueries().create_song({{"name", "Riff"}, {"tempo_normal", 100}, {"tempo_concert", 100}});
    QVERIFY(existing.has_id());

    // As built here, the attempt is the duplicate case: "Riff" is already taken and the unique
    // index on name refuses it. The branches below turn it into the other two cases.
    Record attempt = models::Song().create({{"name", "Riff"}, {"tempo_normal", 100}, {"tempo_concert", 100}});
    if (case_name == QLatin1String("missing column")) {
        // Dropped before the song is loaded, so the record must still be readable without mdate.
        // Unlike the insert in save_adds_a_missing_column_on_insert, this update is expected to
        // fail and not to add the column.
        store_exec(QStringLiteral("ALTER TABLE song DROP COLUMN mdate"));
        attempt = SongQueries().get_by_id(existing.id());
        attempt.set("tempo_normal", 200);
    } else if (case_name == QLatin1String("bad value")) {
        // A free name removes the clash, which leaves the text "fast" in a number field as the
        // only reason for refusal.
        attempt.set("name", "Fresh");
        attempt.set("tempo_normal", "fast");
    }
    OutputCapture err(2);
    QCOMPARE(attempt.save(), std::optional<int>());
    QVERIFY(attempt.last_save_failed());
    QVERIFY(err.text().startsWith(QStringLiteral("store: saving a song failed: ")));
    // One row with a highest tempo of 100 shows that neither a second song nor the tempo of 200
    // from the update got through.
    QCOMPARE(raw_row(QStringLiteral("SELECT COUNT(*), MAX(tempo_normal) FROM song")), (QVariantList{1, 100}));
}

// Pairs of a given cdate and the text expected in the database: a real date-time is brought to one
// shape, anything else is kept unchanged.
void TestSchema::stored_forms_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");
    QTest::newRow("microseconds kept") << "2024-05-06 07:08:09.000123"
                                       << "2024-05-06 07:08:09.000123";
    QTest::newRow("zero fraction dropped") << "2024-05-06 07:08:09.000000"
                                           << "2024-05-06 07:08:09";
    // The fraction is filled up on the right to six digits, so .5 means 500000 microseconds, not
    // 5.
    QTest::newRow("short fraction padded") << "2024-05-06 07:08:09.5"
                                           << "2024-05-06 07:08:09.500000";
    QTest::newRow("date alone") << "2024-05-06"
                                << "2024-05-06 00:00:00";
    QTest::newRow("no date-time kept as it stands") << "yesterday"
                                                    << "yesterday";
    QTest::newRow("impossible date kept") << "2024-02-30"
                                          << "2024-02-30";
    QTest::newRow("last day of a month") << "2024-01-31 23:59:59.000000"
                                         << "2024-01-31 23:59:59";
    // The shape alone must not decide. Code that only looked for a trailing .000000 would cut it
    // off here, but 30 February at 24:61 is no real time, so the text stays whole.
    QTest::newRow("impossible date-time in the stored shape kept") << "2024-02-30 24:61:00.000000"
                                                                   << "2024-02-30 24:61:00.000000";
}

void TestSchema::stored_forms()
{
    QFETCH(QString, input);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    start_store(dir.path());
    Record song = SongQueries().create_song(
        {{"name", "x"}, {"tempo_normal", 100}, {"tempo_concert", 100}, {"cdate", input}});
    QVERIFY(song.has_id());
    // The raw text is checked first, then the value read through SongQueries, so a conversion on
    // reading can't make up for a wrong stored form.
    QCOMPARE(raw_row(QStringLiteral("SELECT cdate FROM song")).value(0).toString(), stored);
    QCOMPARE(SongQueries().get_by_id(song.id()).value("cdate").toString(), stored);
}

void TestSchema::json_texts_match_the_earlier_program()
{
    using store_values::dump_json;
    QCOMPARE(dump_json(QVariantList{2, 1, 1, 1}), QStringLiteral("[2, 1, 1, 1]"));
    // QVariantMap sorts by key, so "a" comes out before "b" although it is listed second. An
    // invalid QVariant becomes null.
    QCOMPARE(dump_json(QVariantMap{{"b", true}, {"a", QVariant()}, {"c", 0.5}}),
             QStringLiteral("{\"a\": null, \"b\": true, \"c\": 0.5}"));
    QCOMPARE(dump_json(QStringLiteral("Zażółć \"x\"\n")), QStringLiteral("\"Za\\u017c\\u00f3\\u0142\\u0107 \\\"x\\\"\\n\""));
    QCOMPARE(store_values::load_json(QStringLiteral("{\"a\": [1, 2.5, \"x\"]}")), (ordered_json{{"a", {1, 2.5, "x"}}}));
    // load_json gives back unparsable text as a JSON string instead of failing. read_json returns
    // an empty optional for the same text, as the "no JSON" row below expects.
    QCOMPARE(store_values::load_json(QStringLiteral("{broken")), ordered_json("{broken"));
}

namespace {
// A mapping nested `depth` levels deep: {"a": {"a": ... 1}}.
std::string nested_mapping(int depth)
{
    // Depth 2 gives {"a": {"a": 1}}. The space after the colon matches the form dump_json writes,
    // which lets deeply_nested_setting_counts_as_damaged compare this text with a value that was
    // read and dumped again.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\": ";
    return text + "1" + std::string(size_t(depth), '}');
}
}  // namespace

void TestSchema::json_nesting_limit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    // Taken from the code under test, so the two boundary rows move along when the limit changes.
    const int limit = store_values::max_json_depth;
    const QByteArray deep_text = QByteArray(100, '[');
    QTest::newRow("at the limit") << QByteArray::fromStdString(nested_mapping(limit)) << true;
    QTest::newRow("one level past it") << QByteArray::fromStdString(nested_mapping(limit + 1)) << false;
    QTest::newRow("30,000 levels of lists") << QByteArray(30000, '[') + QByteArray(30000, ']') << false;
    // Brackets inside a JSON string are plain characters. The real depth is one mapping, however
    // many of them the text holds.
    QTest::newRow("brackets inside a text") << "{\"a\": \"" + deep_text + "\"}" << true;
    // The JSON text begins with [", then an escaped quote, then the 100 brackets. A scan that took
    // the escaped quote for the end of the string would count those brackets as levels.
    QTest::newRow("escaped quote keeps the text open") << "[\"\\\"" + deep_text + "\"]" << true;
    // The closing bracket comes while nothing is open, so a depth counter would drop below zero
    // before it rises again.
    QTest::newRow("closes before it opens") << QByteArray("][") << false;
    QTest::newRow("no JSON") << QByteArray("{broken") << false;
}

void TestSchema::json_nesting_limit()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    const std::optional<ordered_json> read = store_values::read_json(text.toStdString());
    QCOMPARE(read.has_value(), accepted);
    // The depth measured on the parsed value must agree with the limit applied to the text.
    if (read)
        QVERIFY(store_values::json_depth(*read) <= store_values::max_json_depth);
}

void TestSchema::deeply_nested_setting_counts_as_damaged_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("repair");  // the line printed; none when the value is kept
    QTest::addColumn<QString>("stored");  // the field's text after the start
    const int limit = store_values::max_json_depth;
    // An empty repair text means that the start must print nothing and leave the stored value as
    // it was.
    QTest::newRow("footswitch mapping at the limit is kept")
        << "footswitch_settings" << limit << QString() << QString::fromStdString(nested_mapping(limit));
    QTest::newRow("footswitch mapping past the limit")
        << "footswitch_settings" << limit + 1 << "fixing damaged 'footswitch_settings' field"
        << "{}";
    QTest::newRow("footswitch mapping 30,000 levels deep")
        << "footswitch_settings" << 30000 << "fixing damaged 'footswitch_settings' field"
        << "{}";
    QTest::newRow("preferences 30,000 levels deep") << "preferences" << 30000 << "fixing damaged 'preferences' field"
                                                    << "{}";
    // The replacement differs by field: sound settings fall back to the default sample, the other
    // two to an empty mapping.
    QTest::newRow("sound settings 30,000 levels deep") << "sound_settings" << 30000 << "fixing default click sound"
                                                       << "{\"sample_name\": \"default\"}";
}

void TestSchema::deeply_nested_setting_counts_as_damaged()
{
    QFETCH(QString, field);
    QFETCH(int, depth);
    QFETCH(QString, repair);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    // The first start builds a sound library; the deep value is then written by plain SQL, past
    // the settings code, so the second start is the first to judge it.
    start_store(dir.path());
    // The name comes from the table above, never from outside.
    store_exec(QStringLiteral("UPDATE setting SET %1 = ?").arg(quoted(field)),
               {QString::fromStdString(nested_mapping(depth))});

    OutputCapture out(1);
    start_store(dir.path());
    const QString written = out.text();
    // The whole output is compared, so exactly one repair may be reported and the untouched fields
    // must stay silent.
    QCOMPARE(written, repair.isEmpty() ? QString() : repair + QLatin1Char('\n'));
    QCOMPARE(raw_row(QStringLiteral("SELECT %1 FROM setting").arg(quoted(field))).value(0).toString(), stored);
    // Reading the value and dumping it again must give the same text, which shows that the reader
    // handles a mapping right at the limit as well.
    QCOMPARE(store_values::dump_json(SettingQueries().get_setting(field)), stored);
}

void TestSchema::device_uuid_is_version_one_without_hardware_address()
{
    const QUuid first = store_values::new_device_uuid();
    const QUuid second = store_values::new_device_uuid();
    QCOMPARE(first.version(), QUuid::Time);
    QCOMPARE(first.variant(), QUuid::DCE);
    QVERIFY(first != second);
    // In the RFC 4122 byte order the last six bytes, from index 10 on, are the node; the bytes
    // before them hold the time and the clock sequence.
    const QByteArray a = first.toRfc4122(), b = second.toRfc4122();
    QVERIFY(a.mid(10) != b.mid(10));  // a fresh random node each time, not a network card's
    QVERIFY(quint8(a[10]) & 0x01);    // marked as not an IEEE address
}

void TestSchema::first_start_on_a_full_disk_leaves_a_whole_library_or_none_data()
{
    QTest::addColumn<qint64>("spare");
    // From no room at all to nearly enough: every start either makes the whole library or none.
    for (const qint64 spare : {0, 4096, 8192, 16384, 24576, 32768})
        QTest::addRow("%lld bytes free", spare) << spare;
}

void TestSchema::first_start_on_a_full_disk_leaves_a_whole_library_or_none()
{
    QFETCH(qint64, spare);
    QTemporaryDir dir;
    // The mount point lies inside dir. Being declared later, disk is destroyed first, and the
    // temporary folder is removed only after that.
    SmallDisk disk(dir.filePath(QStringLiteral("disk")));
    if (!disk.mounted())
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    const QString folder = dir.filePath(QStringLiteral("disk"));
    QVERIFY(disk.fill(spare));

    bool started = true;
    // Either outcome is accepted, because how much room a library needs isn't fixed here. What is
    // checked is that each outcome leaves the folder in the matching state.
    try {
        start_store(folder);
    } catch (const StoreError &error) {
        started = false;
        QVERIFY2(error.text().startsWith(folder + QStringLiteral("/zeltamar.db: ")), qPrintable(error.text()));
    }
    // Hidden files are included because .filler starts with a dot. A leftover journal would be
    // listed too and fail both comparisons; entryList sorts by name, which puts .filler first.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (started) {
        QCOMPARE(left, (QStringList{QStringLiteral(".filler"), QStringLiteral("zeltamar.db")}));
        QCOMPARE(SettingQueries().get_setting(QStringLiteral("lang")), ordered_json("PL"));
        QCOMPARE(UserQueries::as_user_data(UserQueries().get_data()).value(QStringLiteral("id")).toInt(), 1);
        return;
    }
    // Nothing that a later start would take for an empty library.
    QCOMPARE(left, QStringList{QStringLiteral(".filler")});

    // The same folder is started again in the same process, so the failed attempt must leave
    // neither files nor connection state that hinder the next one.
    disk.empty();
    const ordered_json settings = start_store(folder);
    QCOMPARE(settings.at("lang"), ordered_json("PL"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("zeltamar.db")});
}

void TestSchema::save_on_a_full_disk_is_a_failed_write()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("disk")));
    if (!disk.mounted())
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    start_store(dir.filePath(QStringLiteral("disk")));
    // Filled only after the start, so the library is complete and the save is the step that runs
    // out of room.
    QVERIFY(disk.fill());
    Record song = models::Song().create({{"name", "Full"}, {"tempo_normal", 120}, {"tempo_concert", 120}});
    song.save();
    QVERIFY(song.last_save_failed());
    QVERIFY(song.last_save_unwritten());
    // SQLite words this failure as "database or disk is full", and that reason must reach the
    // caller.
    QVERIFY2(song.last_save_problem().contains(QStringLiteral("full")), qPrintable(song.last_save_problem()));

    Record taken = models::Song().create({{"name", "Full"}, {"tempo_normal", 120}, {"tempo_concert", 120}});
    disk.empty();
    // With room again, another record takes the name first. The save of taken then breaks the
    // unique index, so both records report a failed save but only the full disk counts as
    // unwritten.
    QVERIFY(models::Song().create({{"name", "Full"}, {"tempo_normal", 120}, {"tempo_concert", 120}}).save());
    taken.save();  // a refused value is no failed write
    QVERIFY(taken.last_save_failed());
    QVERIFY(!taken.last_save_unwritten());
}
