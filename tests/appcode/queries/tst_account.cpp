// The settings row's single-field access and the account row with its sealed token.

#include "tests/appcode/queries/tst_store.h"

#include <QFileInfo>

using namespace store_testing;

namespace {
// The store_plain_token.sql fixture holds these same digits without hyphens, so this value and the
// fixture must change together.
const QUuid token_a = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
const QUuid token_b = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));

// Reads the column with plain SQL instead of through UserQueries, whose get_data() would seal a
// plain token and so change what is being checked. A missing row or a NULL gives an empty string.
QString stored_token()
{
    return raw_row(QStringLiteral("SELECT token FROM user")).value(0).toString();
}
}  // namespace

// Runs before every test and every data row, so no key or database carries over. Starting the
// store is left to the tests, because some must write a fixture into the folder first.
void TestSettingsAndAccount::init()
{
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    dir = std::make_unique<QTemporaryDir>();
}

void TestSettingsAndAccount::update_settings_writes_only_declared_fields()
{
    start_store(dir->path());
    SettingQueries queries;
    const ordered_json before = queries.load_settings();
    // The second key would change the statement if keys were pasted in as column names. Undeclared
    // keys are skipped and the call still succeeds, writing the declared one.
    QVERIFY(queries.update_settings({{"lang", "DE"}, {"lang\" = 'x'; --", "EN"}, {"no_such_field", 1}}));
    QCOMPARE(queries.get_setting("lang"), ordered_json("DE"));
    QCOMPARE(before.at("lang"), ordered_json("PL"));  // handed-out copies stay as they were
    QCOMPARE(raw_row(QStringLiteral("SELECT COUNT(*) FROM setting")).value(0).toInt(), 1);

    const ordered_json preferences{{"show_labels_on_icons", false}, {"precise_tap_tempo", true}};
    QVERIFY(queries.update_settings({{"preferences", preferences}}));
    QCOMPARE(queries.get_setting("preferences"), preferences);
    // The preferences are reachable by name through get_setting() but are left out of the loaded
    // settings.
    QVERIFY(!queries.load_settings().contains("preferences"));
    QVERIFY_THROWS_EXCEPTION(StoreError, queries.get_setting("no_such_field"));

    store_exec(QStringLiteral("DELETE FROM setting"));
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, queries.load_settings());
    // An update needs the row to exist; it does not create one.
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, queries.update_settings({{"lang", "EN"}}));
}

void TestSettingsAndAccount::settings_keep_field_order_and_stored_key_order()
{
    QVERIFY(write_fixture(dir->path(), {QStringLiteral("store_older_schema.sql")}));
    OutputCapture out(1);
    start_store(dir->path());
    // text() also ends the capture, so failures reported from here on reach the real standard
    // output.
    out.text();
    // ordered_json iterates in insertion order, so comparing these lists checks the order of the
    // keys as well as their presence.
    const auto keys = [](const ordered_json &object) {
        QStringList names;
        for (auto it = object.begin(); it != object.end(); ++it)
            names << QString::fromStdString(it.key());
        return names;
    };
    // Returns the stored text itself, since comparing parsed values would hide a change of
    // spacing.
    const auto stored_footswitch = [] {
        return raw_row(QStringLiteral("SELECT footswitch_settings FROM setting")).value(0).toString();
    };
    const QString as_written = R"({"label": "FS-1", "connection": "midi", "address": "1", "midi_mapping": {"f_play": 60}})";

    SettingQueries queries;
    const ordered_json settings = queries.load_settings();
    QCOMPARE(keys(settings), SettingQueries::fields());
    QCOMPARE(keys(settings.at("footswitch_settings")), (QStringList{"label", "connection", "address", "midi_mapping"}));

    // Saving another field writes the whole row: the mapping's text must come back as it was.
    QVERIFY(queries.update_settings({{"lang", "DE"}}));
    QCOMPARE(stored_footswitch(), as_written);

    // Read, change one entry, write back: the entries keep their places.
    ordered_json footswitch = queries.get_setting("footswitch_settings");
    // Assigning to an existing key of an ordered_json keeps its position; erasing and adding it
    // again would move it to the end.
    footswitch["label"] = "FS-2";
    QVERIFY(queries.update_settings({{"footswitch_settings", footswitch}}));
    QCOMPARE(stored_footswitch(), QString(as_written).replace("FS-1", "FS-2"));
}

void TestSettingsAndAccount::sound_settings_repair_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("repaired");
    QTest::addColumn<bool>("message");
    QTest::newRow("known set kept") << QVariantMap{{"sample_name", "cowbell"}} << QVariantMap{{"sample_name", "cowbell"}}
                                    << false;
    QTest::newRow("empty mapping") << QVariantMap{} << QVariantMap{{"sample_name", "default"}} << true;
    QTest::newRow("unknown set, other entry kept") << QVariantMap{{"sample_name", "gong"}, {"volume", 3}}
                                                   << QVariantMap{{"sample_name", "default"}, {"volume", 3}} << true;
    QTest::newRow("name of the wrong type")
        << QVariantMap{{"sample_name", 5}} << QVariantMap{{"sample_name", "default"}} << true;
}

void TestSettingsAndAccount::sound_settings_repair()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, repaired);
    QFETCH(bool, message);
    // The first start creates the settings row that the update needs. The second start, inside the
    // capture, is the one that meets the stored value and repairs it.
    start_store(dir->path());
    QVERIFY(SettingQueries().update_settings({{"sound_settings", store_values::to_json(stored)}}));
    OutputCapture out(1);
    const ordered_json settings = start_store(dir->path());
    // Compared in both directions: a known set must also pass without the message.
    QCOMPARE(out.text().contains(QStringLiteral("fixing default click sound\n")), message);
    QCOMPARE(settings.at("sound_settings"), store_values::to_json(repaired));
}

void TestSettingsAndAccount::plain_token_is_read_then_sealed()
{
    QVERIFY(
        write_fixture(dir->path(), {QStringLiteral("store_current_schema.sql"), QStringLiteral("store_plain_token.sql")}));
    start_store(dir->path());
    // Start-up alone leaves the plain token as it is; the get_data() call below is what seals it.
    QCOMPARE(stored_token(), QStringLiteral("6ba7b8109dad11d180b400c04fd430c8"));

    const QVariantMap user = UserQueries::as_user_data(UserQueries().get_data());
    QCOMPARE(user.value("username").toString(), QStringLiteral("anna"));
    QCOMPARE(user.value("token").toString(), token_a.toString(QUuid::WithoutBraces));

    // Reading it moved it to the sealed form: neither spelling of the token is left in the file.
    QFile file(dir->filePath(QStringLiteral("zeltamar.db")));
    // The raw bytes are searched because SQLite can leave replaced content in unused parts of a
    // page, where no SELECT would show it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("6ba7b8109dad11d180b400c04fd430c8"));
    QVERIFY(!bytes.contains("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    QVERIFY(token_vault::is_sealed(stored_token()));
    QCOMPARE(UserQueries().get_data()->value("token").toUuid(), token_a);

    // The other settings of that installation came through untouched.
    QCOMPARE(SettingQueries().get_setting("sound_settings").at("sample_name"), ordered_json("wood"));
}

void TestSettingsAndAccount::token_key_falls_back_to_owner_only_file()
{
    auto keyring = std::make_shared<MemorySecretStore>(/*available*/ false);
    token_vault::set_secret_store(keyring);
    start_store(dir->path());
    UserQueries().update_token(QStringLiteral("anna"), token_a);

    const QFileInfo key(token_vault::key_file_path());
    QVERIFY(key.exists());
    // Qt reports the owner and the current user separately, so both pairs of bits are masked out.
    // Anything left over would be access for the group or others, or an execute bit.
    QCOMPARE(key.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
    token_vault::reset();  // a later start reads the key from the file again
    QCOMPARE(UserQueries().get_data()->value("token").toUuid(), token_a);

    // A damaged key file is replaced at the next login instead of blocking it for good.
    QFile damaged(token_vault::key_file_path());
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("short");
    damaged.close();
    token_vault::reset();
    // A different token than before, so a value left over from the first login could not pass the
    // check below.
    UserQueries().update_token(QStringLiteral("anna"), token_b);
    token_vault::reset();
    QCOMPARE(UserQueries().get_data()->value("token").toUuid(), token_b);

    // With a keyring present the key goes there instead, and no file is written.
    QTemporaryDir other;
    auto working = std::make_shared<MemorySecretStore>();
    token_vault::set_secret_store(working);
    start_store(other.path());
    UserQueries().update_token(QStringLiteral("anna"), token_a);
    QVERIFY(!QFileInfo::exists(token_vault::key_file_path()));
    QCOMPARE(working->secrets.size(), 1);

    // A key that is gone reads as logged out instead of failing.
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    OutputCapture err(2);
    QVERIFY(UserQueries().get_data()->value("token").isNull());
    QVERIFY(err.text().contains(QStringLiteral("login token")));
}

void TestSettingsAndAccount::login_and_logout_round_trip()
{
    start_store(dir->path());
    // The device id exists before the first login. It is kept here to show that logging in and out
    // leaves it alone.
    const QUuid device = UserQueries().get_data()->value("device_uuid").toUuid();
    QVERIFY(!device.isNull());

    Record row = UserQueries().update_token(QStringLiteral("anna"), token_a);
    QVERIFY(!row.last_save_failed());
    QVERIFY(stored_token() != store_values::uuid_hex(token_a));
    row = UserQueries().update_token(QStringLiteral("ben"), token_b);
    QVariantMap user = UserQueries::as_user_data(UserQueries().get_data());
    QCOMPARE(user.value("username").toString(), QStringLiteral("ben"));
    QCOMPARE(user.value("token").toString(), QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));

    UserQueries().logout();
    UserQueries().logout();  // twice: nothing changes
    user = UserQueries::as_user_data(UserQueries().get_data());
    QVERIFY(user.value("username").isNull() && user.value("token").isNull());
    QCOMPARE(user.value("device_uuid").toString(), device.toString(QUuid::WithoutBraces));
    // The column itself must be NULL, not a sealed form of an empty token.
    QVERIFY(raw_row(QStringLiteral("SELECT token FROM user")).value(0).isNull());
}

void TestSettingsAndAccount::missing_account_row_reads_as_logged_out()
{
    start_store(dir->path());
    store_exec(QStringLiteral("DELETE FROM user"));
    QVERIFY(!UserQueries().get_data());
    QCOMPARE(UserQueries::as_user_data(UserQueries().get_data()), QVariantMap());
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, UserQueries().logout());
    QVERIFY_THROWS_EXCEPTION(DoesNotExist, UserQueries().update_token(QStringLiteral("x"), token_a));
    // The refused update_token() must not have inserted a row on its way.
    QCOMPARE(models::User().count(), 0);

    // Even without the table, get_data() answers with no record instead of throwing.
    store_exec(QStringLiteral("DROP TABLE user"));
    QVERIFY(!UserQueries().get_data());
}
