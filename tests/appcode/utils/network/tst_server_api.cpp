// The web-service client against a local HTTPS stand-in: requests as sent, answers as handled,
// every failure ending the wait with its message and leaving the store as it was.

#include "appcode/log/log.h"
#include "appcode/modules/module_loader.h"
#include "appcode/queries/store_testing.h"
#include "appcode/utils/network/backup_document.h"
#include "appcode/utils/network/server_api.h"
#include "appcode/widgets/waiting_popup.h"
#include "kivy_translate/kvtranslate.h"
#include "support/https_stub.h"
#include "support/stdout_capture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

using nlohmann::ordered_json;
using namespace store_testing;

Q_DECLARE_METATYPE(HttpsStub::Answer)

namespace {

const QUuid token_a = QUuid::fromString(QStringLiteral("0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d"));

QByteArray login_answer(const QByteArray &owner, const QByteArray &token)
{
    return "{\"device\": {\"owner\": \"" + owner + "\", \"token\": \"" + token + "\"}}";
}

// A text as a JSON string: quoted, control characters escaped, everything else as UTF-8.
QByteArray json_string(const QString &text)
{
    return QByteArray::fromStdString(ordered_json(text.toStdString()).dump());
}

// A backups list of `count` entries "Backup i": "id-i", then `tail` (members with their commas).
QByteArray numbered_list(int count, const QByteArray &tail = {})
{
    QByteArray list = "{";
    for (int i = 0; i < count; ++i)
        list += (i ? ", \"Backup " : "\"Backup ") + QByteArray::number(i) + "\": \"id-" + QByteArray::number(i) + "\"";
    return list + tail + "}";
}

QVariantList numbered_rows(int count)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i)
        rows << QVariant(QVariantList{QStringLiteral("Backup %1").arg(i), QStringLiteral("id-%1").arg(i)});
    return rows;
}

// The message shown when the service names more backups than the list shows.
QString cut_message()
{
    return Trans::_("The list is too long: only its first 1000 backups are shown");
}

}  // namespace

class TestServerApi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void login_stores_the_answered_owner_and_token();
    void login_without_the_sealing_module_says_so();
    void later_requests_carry_the_account_headers_until_logout();
    void failures_end_the_wait_and_store_nothing_data();
    void failures_end_the_wait_and_store_nothing();
    void silent_refused_and_untrusted_servers_show_unknown_data();
    void silent_refused_and_untrusted_servers_show_unknown();
    void abort_while_waiting_runs_no_handler();
    void oversized_endless_and_slow_answers_end_as_unknown_data();
    void oversized_endless_and_slow_answers_end_as_unknown();
    void abort_while_a_large_answer_is_decoded_runs_no_handler();
    void login_answer_naming_unfit_values_stores_nothing_data();
    void login_answer_naming_unfit_values_stores_nothing();
    void backups_list_keeps_the_service_order();
    void backups_list_answers_become_rows_data();
    void backups_list_answers_become_rows();
    void names_from_outside_that_break_a_line_are_refused_data();
    void names_from_outside_that_break_a_line_are_refused();
    void upload_then_restore_into_an_empty_store_gives_the_same_library();
    void hostile_backup_leaves_the_library_unchanged();
    void backup_id_is_one_encoded_path_segment();
    void partners_are_cached_even_when_the_screen_has_gone();
    void header_with_a_line_break_is_never_sent();
    void password_and_token_never_reach_the_output();
    void printed_bytes_round_trip_data();
    void printed_bytes_round_trip();

private:
    void start_store_in(const QString &folder);
    ServerApi::Host host();
    bool wait_done(ServerApi &api, int timeout_ms = 10000);
    WaitForResponsePopup *last_popup() const { return popups.isEmpty() ? nullptr : popups.last().get(); }
    void watch(ServerApi &api);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<HttpsStub> stub;
    QList<std::shared_ptr<WaitForResponsePopup>> popups;
    CurrentRequest current;
    QVariantList cached_partners;
    bool debug = false;
};

void TestServerApi::start_store_in(const QString &folder)
{
    token_vault::reset();
    start_store(folder);
}

void TestServerApi::init()
{
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    dir = std::make_unique<QTemporaryDir>();
    start_store_in(dir->path());
    stub = std::make_unique<HttpsStub>();
    QVERIFY(stub->start());
    ServerApi::BASE_URL_PROD = stub->base_url();
    ServerApi::DEV = false;
    popups.clear();
    cached_partners.clear();
    debug = false;
}

void TestServerApi::cleanup()
{
    ServerApi::DEADLINE = 60;
    popups.clear();
    stub.reset();
    dir.reset();
}

ServerApi::Host TestServerApi::host()
{
    return ServerApi::Host{
        [] { return UserQueries::as_user_data(UserQueries().get_data()); },
        [] {},
        [this](const QVariantList &partners) { cached_partners = partners; },
        [this] { return cached_partners; },
        [] { return true; },
        [this] { return debug; },
        &current,
    };
}

void TestServerApi::watch(ServerApi &api)
{
    connect(&api, &ServerApi::popup_requested, this, [this](ServerRequest *request) {
        auto popup = std::make_shared<WaitForResponsePopup>();
        popups.append(popup);
        popup->set_request(request);
    });
}

bool TestServerApi::wait_done(ServerApi &api, int timeout_ms)
{
    return QTest::qWaitFor([&] { return api.pending() == 0; }, timeout_ms);
}

void TestServerApi::login_stores_the_answered_owner_and_token()
{
    const QString device = UserQueries::as_user_data(UserQueries().get_data()).value("device_uuid").toString();
    stub->respond([](const HttpsStub::Received &) {
        // Braced and upper-case: still a UUID, stored and sent on in the canonical form.
        return HttpsStub::Answer(200, login_answer("Anna", "{0F3C2A1E-5B7D-4C9A-8E21-3D4F5A6B7C8D}"));
    });
    ServerApi api(host());
    watch(api);
    QObject caller;
    int dismissed = 0;
    api.send_onboard_device(QStringLiteral("  anna "), QStringLiteral("pw\u00e9"), &caller, [&] { ++dismissed; });
    QCOMPARE(last_popup()->text(), Trans::_("Plase wait"));
    QVERIFY(wait_done(api));

    QCOMPARE(stub->received.size(), 1);
    const HttpsStub::Received &sent = stub->received.first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, QByteArray("/login/"));
    QCOMPARE(sent.body, QByteArray("{\"username\": \"  anna \", \"password\": \"pw\\u00e9\", \"device_uuid\": \"")
                            + device.toLatin1() + "\"}");
    QCOMPARE(sent.header("Content-type"), QByteArray("application/json"));
    QCOMPARE(sent.header("User-Agent"), QByteArray("Zeltamar_http"));
    QVERIFY(!sent.has_header("token") && !sent.has_header("device-uuid") && !sent.has_header("username"));

    QCOMPARE(UserQueries().get_data()->value("token").toUuid(), token_a);
    QCOMPARE(UserQueries().get_data()->value("username").toString(), QStringLiteral("Anna"));
    QCOMPARE(dismissed, 1);
    QCOMPARE(last_popup()->text(), Trans::_("Logged in as") + QStringLiteral(": Anna"));
    QCOMPARE(last_popup()->ok_text(), Trans::_("ok"));
    QVERIFY(!last_popup()->loader_shown());
}

void TestServerApi::login_without_the_sealing_module_says_so()
{
    QTemporaryDir empty_folder;  // the program's folder without zeltamar_crypto.so
    QVERIFY(empty_folder.isValid());
    program_modules::set_folder(empty_folder.path());
    const auto restore = qScopeGuard([] { program_modules::set_folder(QStringLiteral(ZELTAMAR_BINARY_DIR)); });
    stub->respond([](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, login_answer("Anna", "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d"));
    });
    ServerApi api(host());
    watch(api);
    QObject caller;
    int logged_in = 0;
    api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), &caller, [&] { ++logged_in; });
    QVERIFY(wait_done(api));
    QCOMPARE(last_popup()->text(), Trans::_("Not installed") + QStringLiteral(": zeltamar_crypto.so"));
    QCOMPARE(logged_in, 0);
    QVERIFY(UserQueries().get_data()->value("token").isNull());
}

void TestServerApi::later_requests_carry_the_account_headers_until_logout()
{
    UserQueries().update_token(QStringLiteral("Anna"), token_a);
    const QString device = UserQueries::as_user_data(UserQueries().get_data()).value("device_uuid").toString();
    stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer(200, "{}"); });
    ServerApi api(host());
    watch(api);
    api.send_list_backups(this, {});
    QVERIFY(wait_done(api));
    UserQueries().logout();
    api.send_list_backups(this, {});
    QVERIFY(wait_done(api));

    QCOMPARE(stub->received.size(), 2);
    const HttpsStub::Received &logged_in = stub->received[0];
    QCOMPARE(logged_in.method, QByteArray("GET"));
    QCOMPARE(logged_in.body, QByteArray("{}"));
    QCOMPARE(logged_in.header("device-uuid"), device.toLatin1());
    QCOMPARE(logged_in.header("token"), token_a.toString(QUuid::WithoutBraces).toLatin1());
    QCOMPARE(logged_in.header("username"), QByteArray("Anna"));
    const HttpsStub::Received &logged_out = stub->received[1];
    QVERIFY(!logged_out.has_header("token") && !logged_out.has_header("device-uuid") && !logged_out.has_header("username"));
    QCOMPARE(logged_out.header("Content-type"), QByteArray("application/json"));
}

void TestServerApi::failures_end_the_wait_and_store_nothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("content_type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    const QByteArray json = "application/json";
    const QByteArray good = login_answer("Anna", "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d");
    QTest::newRow("wrong password: the service's own words")
        << 403 << json << QByteArray("{\"msg\": \"Wrong <b>password</b>\"}") << "Wrong <b>password</b>";
    QTest::newRow("403 without msg") << 403 << json << QByteArray("{}") << "UNKNOWN";
    QTest::newRow("403 with a msg that is no text") << 403 << json << QByteArray("{\"msg\": [1]}") << "UNKNOWN";
    QTest::newRow("401") << 401 << json << good << "UNKNOWN";
    QTest::newRow("404") << 404 << json << good << "UNKNOWN";
    QTest::newRow("500") << 500 << json << good << "NO RESPONSE FROM SERVER";
    QTest::newRow("503 as text") << 503 << QByteArray("text/html") << QByteArray("<h1>down</h1>")
                                 << "NO RESPONSE FROM SERVER";
    QTest::newRow("599") << 599 << json << good << "NO RESPONSE FROM SERVER";
    QTest::newRow("malformed JSON") << 200 << json << QByteArray("{\"device\": {") << "UNKNOWN";
    QTest::newRow("JSON sent as text") << 200 << QByteArray("text/plain") << good << "UNKNOWN";
    QTest::newRow("no device") << 200 << json << QByteArray("{\"owner\": \"Anna\"}") << "UNKNOWN";
    QTest::newRow("owner is a number")
        << 200 << json << QByteArray("{\"device\": {\"owner\": 7, \"token\": \"0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d\"}}")
        << "UNKNOWN";
    QTest::newRow("token is no UUID") << 200 << json << login_answer("Anna", "not-a-uuid") << "UNKNOWN";
    QTest::newRow("answer is a list") << 200 << json << QByteArray("[1, 2]") << "UNKNOWN";
    QTest::newRow("redirect") << 302 << json << good << "UNKNOWN";
}

void TestServerApi::failures_end_the_wait_and_store_nothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, content_type);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    const QString other_base = stub->base_url();
    stub->respond([&](const HttpsStub::Received &) {
        HttpsStub::Answer answer(status, body, content_type);
        answer.headers.append({"Location", (other_base + "/elsewhere/").toLatin1()});
        return answer;
    });
    ServerApi api(host());
    watch(api);
    QObject caller;
    int dismissed = 0;
    api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), &caller, [&] { ++dismissed; });
    QVERIFY(wait_done(api));

    QCOMPARE(last_popup()->text(), shown);
    QCOMPARE(last_popup()->ok_text(), Trans::_("ok"));
    QVERIFY(!last_popup()->loader_shown());
    QCOMPARE(dismissed, 0);  // the login form stays open with its values
    QVERIFY(UserQueries().get_data()->value("token").isNull());
    QCOMPARE(stub->received.size(), 1);  // a redirect is not followed
}

void TestServerApi::silent_refused_and_untrusted_servers_show_unknown_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("never answers: time-out") << "silent";
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("untrusted certificate") << "untrusted";
}

void TestServerApi::silent_refused_and_untrusted_servers_show_unknown()
{
    QFETCH(QString, server);
    std::unique_ptr<HttpsStub> untrusted;
    if (server == QLatin1String("silent")) {
        stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer::never(); });
    } else if (server == QLatin1String("refused")) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        ServerApi::BASE_URL_PROD = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();  // the port is now closed
    } else {
        stub.reset();  // its trust goes with it
        untrusted = std::make_unique<HttpsStub>();
        QVERIFY(untrusted->start(/*trusted*/ false));
        ServerApi::BASE_URL_PROD = untrusted->base_url();
    }
    ServerApi api(host());
    watch(api);
    QSignalSpy done(&api, &ServerApi::finished);
    api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), this, {});
    // The time-out is the client's own two seconds; the bound is wide for a busy machine.
    QVERIFY(wait_done(api, 30000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
    QVERIFY(UserQueries().get_data()->value("token").isNull());
    if (untrusted)
        QVERIFY(untrusted->received.isEmpty());  // nothing was sent to a server the client does not trust
}

void TestServerApi::abort_while_waiting_runs_no_handler()
{
    stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer::never(); });
    ServerApi api(host());
    watch(api);
    QSignalSpy done(&api, &ServerApi::finished);
    int dismissed = 0;
    api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), this, [&] { ++dismissed; });
    QTRY_COMPARE(stub->received.size(), 1);
    current.cancel();  // what the popup's Abort does at the end of its fade
    QVERIFY(wait_done(api));
    QCOMPARE(done.count(), 1);
    QCOMPARE(last_popup()->text(), Trans::_("Plase wait"));  // no handler wrote to it
    QCOMPARE(dismissed, 0);
    QVERIFY(UserQueries().get_data()->value("token").isNull());
}

void TestServerApi::oversized_endless_and_slow_answers_end_as_unknown_data()
{
    QTest::addColumn<HttpsStub::Answer>("answer");
    QTest::addColumn<int>("deadline");
    // A good login answer, then blanks: only the size is wrong.
    const QByteArray good = login_answer("Anna", "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d");
    const QByteArray pad(64 * 1024, ' ');
    const qint64 limit = ServerApi::MAX_ANSWER_BYTES;
    QTest::newRow("endless body, no length") << HttpsStub::Answer::streamed(good, pad, -1) << 60;
    HttpsStub::Answer error_page = HttpsStub::Answer::streamed("<h1>", pad, -1);
    error_page.status = 500;
    error_page.content_type = "text/html";
    QTest::newRow("endless error page") << error_page << 60;
    QTest::newRow("one byte past the limit") << HttpsStub::Answer::streamed(good, pad, limit + 1 - good.size()) << 60;
    QTest::newRow("200 MB") << HttpsStub::Answer::streamed(good, pad, 200 * 1024 * 1024) << 60;
    // A byte well inside the idle time-out, for ever: only the deadline ends it.
    QTest::newRow("slow drip") << HttpsStub::Answer::streamed(good, " ", -1, 300) << 3;
}

void TestServerApi::oversized_endless_and_slow_answers_end_as_unknown()
{
    QFETCH(HttpsStub::Answer, answer);
    QFETCH(int, deadline);
    ServerApi::DEADLINE = deadline;
    stub->respond([&](const HttpsStub::Received &) { return answer; });
    ServerApi api(host());
    watch(api);
    int dismissed = 0;
    api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), this, [&] { ++dismissed; });
    QVERIFY(wait_done(api, 60000));
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
    QCOMPARE(last_popup()->ok_text(), Trans::_("ok"));
    QCOMPARE(dismissed, 0);
    QVERIFY(UserQueries().get_data()->value("token").isNull());
}

void TestServerApi::abort_while_a_large_answer_is_decoded_runs_no_handler()
{
    QByteArray list = "{";
    for (int i = 0; i < 100000; ++i)
        list += (i ? ", \"Backup " : "\"Backup ") + QByteArray::number(i) + "\": \"id-" + QByteArray::number(i) + "\"";
    list += "}";
    stub->respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, list); });
    ServerApi api(host());
    watch(api);
    int shown = 0;
    // The user presses Abort as soon as the window gets its turn after the answer came.
    connect(&api, &ServerApi::answer_read, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { current.cancel(); }, Qt::QueuedConnection);
    });
    api.send_list_backups(this, [&](const QVariantList &) { ++shown; });
    QVERIFY(wait_done(api, 60000));
    QCOMPARE(shown, 0);
    QCOMPARE(last_popup()->text(), Trans::_("Plase wait"));  // no handler wrote to it

    // Without the Abort the same answer is shown, in the service's order, as far as the list goes.
    disconnect(&api, &ServerApi::answer_read, this, nullptr);
    QVariantList rows;
    api.send_list_backups(this, [&](const QVariantList &got) { rows = got; });
    QVERIFY(wait_done(api, 60000));
    QCOMPARE(rows, numbered_rows(1000));
    QCOMPARE(last_popup()->text(), cut_message());
}

void TestServerApi::login_answer_naming_unfit_values_stores_nothing_data()
{
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<QByteArray>("token");
    const QByteArray token = "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d";
    // As the JSON text writes them: escaped, so the answer itself is well-formed.
    QTest::newRow("line break in the name") << QByteArray(R"(anna\nX-Evil: 1)") << token;
    QTest::newRow("carriage return") << QByteArray(R"(anna\r)") << token;
    QTest::newRow("tab") << QByteArray(R"(an\tna)") << token;
    QTest::newRow("NUL") << QByteArray(R"(anna\u0000)") << token;
    QTest::newRow("DEL") << QByteArray(R"(anna\u007f)") << token;
    QTest::newRow("C1 control") << QByteArray(R"(anna\u0085)") << token;
    QTest::newRow("empty name") << QByteArray("") << token;
    QTest::newRow("longer than the column") << QByteArray(256, 'a') << token;
    QTest::newRow("nil token") << QByteArray("anna") << QByteArray("00000000-0000-0000-0000-000000000000");
    QTest::newRow("token with a line break") << QByteArray("anna") << token + R"(\n)";
}

void TestServerApi::login_answer_naming_unfit_values_stores_nothing()
{
    QFETCH(QByteArray, owner);
    QFETCH(QByteArray, token);
    stub->respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, login_answer(owner, token)); });
    debug = true;
    app_log::set_debug(true);
    app_log::set_running(true);
    QString out;
    {
        StdoutCapture capture;
        ServerApi api(host());
        watch(api);
        int dismissed = 0;
        api.send_onboard_device(QStringLiteral("anna"), QStringLiteral("pw"), this, [&] { ++dismissed; });
        QVERIFY(wait_done(api));
        QCOMPARE(dismissed, 0);
        // Nothing was stored, so the next request goes out as before the login.
        api.send_list_backups(this, {});
        QVERIFY(wait_done(api));
        out = capture.finish();
    }
    app_log::set_debug(false);
    QCOMPARE(popups[0]->text(), QStringLiteral("UNKNOWN"));
    QVERIFY(UserQueries().get_data()->value("token").isNull());
    QVERIFY(UserQueries().get_data()->value("username").isNull());
    QCOMPARE(stub->received.size(), 2);
    QVERIFY(!stub->received[1].has_header("username") && !stub->received[1].has_header("token"));
    QVERIFY2(!out.contains(QStringLiteral("X-Evil")), qPrintable(out));
}

void TestServerApi::backups_list_keeps_the_service_order()
{
    stub->respond([](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, "{\"zeta\": \"id-3\", \"alpha\": \"id-1\", \"<b>mid</b>\": \"id-2\"}");
    });
    ServerApi api(host());
    watch(api);
    QVariantList shown;
    api.send_list_backups(this, [&](const QVariantList &rows) { shown = rows; });
    QVERIFY(wait_done(api));
    QCOMPARE(stub->received.first().path, QByteArray("/backups/list/"));
    const QVariantList expected{QVariantList{"zeta", "id-3"}, QVariantList{"alpha", "id-1"},
                                QVariantList{"<b>mid</b>", "id-2"}};
    QCOMPARE(shown, expected);

    stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer(200, "{\"a\": 5}"); });
    shown.clear();
    api.send_list_backups(this, [&](const QVariantList &rows) { shown = rows; });
    QVERIFY(wait_done(api));
    QVERIFY(shown.isEmpty());
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
}

void TestServerApi::backups_list_answers_become_rows_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QVariantList>("rows");
    QTest::addColumn<QString>("message");  // empty: the popup closes without one
    const QVariantList none;
    QTest::newRow("empty list") << QByteArray("{}") << none << QString();
    QTest::newRow("a label given twice keeps its first place and its last id")
        << QByteArray(R"({"a": "1", "b": "2", "a": "3"})") << QVariantList{QVariantList{"a", "3"}, QVariantList{"b", "2"}}
        << QString();
    // Scripts and emoji need these; they neither break a line nor turn the text around.
    QTest::newRow("zero-width space, joiner and direction mark stay")
        << QByteArray(R"({"a​b": "id‍‎"})")
        << QVariantList{QVariantList{QStringLiteral("a​b"), QStringLiteral("id‍‎")}} << QString();
    QTest::newRow("exactly as many as are shown") << numbered_list(1000) << numbered_rows(1000) << QString();
    QTest::newRow("one more than are shown") << numbered_list(1001) << numbered_rows(1000) << cut_message();
    QTest::newRow("30,000 backups") << numbered_list(30000) << numbered_rows(1000) << cut_message();
    QVariantList renamed = numbered_rows(1000);
    renamed[0] = QVariantList{"Backup 0", "id-new"};
    QTest::newRow("a shown label given again past the last row takes the new id")
        << numbered_list(1000, R"(, "Backup 0": "id-new")") << renamed << QString();
    const QString unknown = QStringLiteral("UNKNOWN");
    QTest::newRow("an id that is no text") << QByteArray(R"({"a": 5})") << none << unknown;
    QTest::newRow("an object inside") << QByteArray(R"({"a": {"b": "c"}})") << none << unknown;
    QTest::newRow("empty arrays") << QByteArray("[[], [], []]") << none << unknown;
    QTest::newRow("text after the object") << QByteArray(R"({"a": "1"} {})") << none << unknown;
    QTest::newRow("a refused label past the last row shown")
        << numbered_list(1000, R"(, "late X-Injected: yes": "id")") << none << unknown;
}

void TestServerApi::backups_list_answers_become_rows()
{
    QFETCH(QByteArray, answer);
    QFETCH(QVariantList, rows);
    QFETCH(QString, message);
    stub->respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, answer); });
    ServerApi api(host());
    watch(api);
    int shown = 0;
    QVariantList got;
    api.send_list_backups(this, [&](const QVariantList &list) {
        ++shown;
        got = list;
    });
    int dismissed = 0;
    connect(last_popup()->request(), &ServerRequest::dismiss_requested, this, [&] { ++dismissed; });
    QVERIFY(wait_done(api, 60000));
    QCOMPARE(got, rows);
    QCOMPARE(shown, message == QLatin1String("UNKNOWN") ? 0 : 1);
    QCOMPARE(dismissed, message.isEmpty() ? 1 : 0);
    if (!message.isEmpty()) {
        QCOMPARE(last_popup()->text(), message);
        QCOMPARE(last_popup()->ok_text(), Trans::_("ok"));
    }
}

void TestServerApi::names_from_outside_that_break_a_line_are_refused_data()
{
    QTest::addColumn<QString>("path");  // where the name comes in
    QTest::addColumn<QString>("name");
    const struct
    {
        const char *what;
        char16_t code;
    } refused[] = {{"NUL", 0x0000},
                   {"line feed", 0x000a},
                   {"carriage return", 0x000d},
                   {"tab", 0x0009},
                   {"DEL", 0x007f},
                   {"next line (C1)", 0x0085},
                   {"line separator", 0x2028},
                   {"paragraph separator", 0x2029},
                   {"left-to-right embedding", 0x202a},
                   {"right-to-left override", 0x202e},
                   {"left-to-right isolate", 0x2066},
                   {"pop directional isolate", 0x2069}};
    for (const auto &[what, code] : refused) {
        const QString name = QStringLiteral("alice") + QChar(code) + QStringLiteral("X-Injected: yes");
        // The service's values already refused the C0 and C1 controls; the rest is new there.
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
        if (!control) {
            QTest::addRow("owner, %s", what) << "owner" << name;
            QTest::addRow("backup label, %s", what) << "label" << name;
            QTest::addRow("backup id, %s", what) << "id" << name;
        }
        QTest::addRow("restored song name, %s", what) << "song" << name;
        QTest::addRow("restored playlist name, %s", what) << "playlist" << name;
    }
}

void TestServerApi::names_from_outside_that_break_a_line_are_refused()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    const auto answer_naming = [&](const QString &named) -> QByteArray {
        const QByteArray text = json_string(named);
        if (path == QLatin1String("owner"))
            return R"({"device": {"owner": )" + text + R"(, "token": "0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d"}})";
        if (path == QLatin1String("label"))
            return R"({"fine": "id-1", )" + text + R"(: "id-2"})";
        if (path == QLatin1String("id"))
            return R"({"fine": "id-1", "other": )" + text + "}";
        if (path == QLatin1String("song"))
            return R"({"backup": {"songs": [{"id": 1, "name": )" + text
                   + R"(, "tempo_normal": 100, "tempo_concert": 100, "count_to": 4, "division": 4,)"
                     R"( "click_order": [3, 1, 1, 1]}], "playlists": []}})";
        return R"({"backup": {"songs": [], "playlists": [{"id": 1, "name": )" + text
               + R"(, "description": "", "image": "b''", "song_order": []}]}})";
    };
    const bool restore = path == QLatin1String("song") || path == QLatin1String("playlist");
    QByteArray answer;
    stub->respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, answer); });
    ServerApi api(host());
    watch(api);
    QSignalSpy restored(&api, &ServerApi::library_restored);
    int reached_caller = 0;
    const auto send = [&] {
        if (path == QLatin1String("owner"))
            api.send_onboard_device(QStringLiteral("alice"), QStringLiteral("pw"), this, [&] { ++reached_caller; });
        else if (!restore)
            api.send_list_backups(this, [&](const QVariantList &) { ++reached_caller; });
        else
            api.send_get_backup(QStringLiteral("id-1"), this);
    };

    // The same answer with a blank in place of the character is taken: only the character is wrong.
    answer = answer_naming(QString(name).replace(5, 1, QLatin1Char(' ')));
    send();
    QVERIFY(wait_done(api));
    QCOMPARE(reached_caller + restored.count(), 1);
    const ordered_json library_before = backup_document::build();
    const QVariantMap account_before = UserQueries::as_user_data(UserQueries().get_data());

    answer = answer_naming(name);
    send();
    QVERIFY(wait_done(api));
    QCOMPARE(reached_caller + restored.count(), 1);
    QCOMPARE(last_popup()->text(),
             restore ? Trans::_("Cannot restore backup, something went wrong") : QStringLiteral("UNKNOWN"));
    QCOMPARE(backup_document::build(), library_before);
    QCOMPARE(UserQueries::as_user_data(UserQueries().get_data()), account_before);
}

void TestServerApi::upload_then_restore_into_an_empty_store_gives_the_same_library()
{
    SongQueries songs;
    PlaylistQueries playlists;
    const Record first = songs.create_song({{"name", "Zażółć \U0001F3B5"},
                                            {"tempo_normal", 120},
                                            {"tempo_concert", 124},
                                            {"count_to", 4},
                                            {"division", 4},
                                            {"click_order", QVariantList{3, 1, 1, 1}}});
    const Record second = songs.create_song({{"name", "Second"},
                                             {"tempo_normal", 90},
                                             {"tempo_concert", 92},
                                             {"count_to", 3},
                                             {"division", 8},
                                             {"click_order", QVariantList{3, 1, 1}}});
    QVERIFY(first.has_id() && second.has_id());
    Record list = playlists.create_playlist(
        {{"name", "Set"}, {"description", "Friday"}, {"song_order", QVariantList{second.id(), first.id()}}});
    QVERIFY(list.has_id());
    // An image with every kind of byte, as only a restore can set it.
    QByteArray image;
    for (int b = 0; b < 256; ++b)
        image += char(b);
    list.set("image", image);
    list.save();
    const ordered_json songs_before = backup_document::build()["backup"]["songs"];

    stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer(200, "{\"saved\": true}"); });
    ServerApi api(host());
    watch(api);
    api.send_save_backup(backup_document::build(), this);
    QVERIFY(wait_done(api));
    QCOMPARE(last_popup()->text(), Trans::_("Backup saved"));
    const QByteArray uploaded = stub->received.first().body;
    QCOMPARE(stub->received.first().path, QByteArray("/backups/save/"));
    for (const char ch : uploaded)
        QVERIFY2(static_cast<unsigned char>(ch) < 0x80, "the body is pure ASCII");
    const ordered_json document = ordered_json::parse(uploaded.toStdString());
    QCOMPARE(document["backup"]["playlists"][0]["image"].get<std::string>().substr(0, 6), std::string("b'\\x00"));

    // A new, empty store: the download restores what was uploaded.
    QTemporaryDir empty;
    start_store_in(empty.path());
    QCOMPARE(songs.count(), 0);
    stub->respond([&](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, "{\"backup\": " + QByteArray::fromStdString(document["backup"].dump()) + "}");
    });
    QSignalSpy announced(&api, &ServerApi::library_restored);
    api.send_get_backup(QStringLiteral("id-1"), this);
    QVERIFY(wait_done(api));
    QCOMPARE(last_popup()->text(), Trans::_("Songs and playlists restored"));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(backup_document::build()["backup"]["songs"], songs_before);
    const Record restored = playlists.get_by_id(list.id());
    QCOMPARE(restored.value("image").toByteArray(), image);  // the same bytes, not their printed text
    QCOMPARE(restored.json("song_order"), (ordered_json{second.id(), first.id()}));
}

void TestServerApi::hostile_backup_leaves_the_library_unchanged()
{
    SongQueries().create_song({{"name", "Keep"},
                               {"tempo_normal", 100},
                               {"tempo_concert", 100},
                               {"count_to", 4},
                               {"division", 4},
                               {"click_order", QVariantList{3, 1, 1, 1}}});
    const ordered_json before = backup_document::build();
    stub->respond([](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, "{\"backup\": {\"songs\": [{\"id\": 1, \"name\": \"A\", \"tempo_normal\": 100,"
                                      " \"tempo_concert\": 100}, {\"id\": 2, \"name\": \"A\", \"tempo_normal\": 100,"
                                      " \"tempo_concert\": 100}], \"playlists\": [{\"id\": 1, \"name\": \"x\","
                                      " \"evil\\\"; DROP TABLE song; --\": 1}]}}");
    });
    ServerApi api(host());
    watch(api);
    QSignalSpy restored(&api, &ServerApi::library_restored);
    api.send_get_backup(QStringLiteral("x"), this);
    QVERIFY(wait_done(api));
    QCOMPARE(last_popup()->text(), Trans::_("Cannot restore backup, something went wrong"));
    QCOMPARE(backup_document::build(), before);
    QCOMPARE(restored.count(), 0);  // nothing changed, nothing to follow
}

void TestServerApi::backup_id_is_one_encoded_path_segment()
{
    ServerApi api(host());
    watch(api);
    api.send_get_backup(QStringLiteral("../a b/?c#d"), this);
    QVERIFY(wait_done(api));
    QCOMPARE(stub->received.first().path, QByteArray("/backups/get/..%2Fa%20b%2F%3Fc%23d/"));
    // A bare dot segment would climb out of the path: it is never sent.
    api.send_get_backup(QStringLiteral(".."), this);
    QVERIFY(wait_done(api));
    QCOMPARE(stub->received.size(), 1);
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
}

void TestServerApi::partners_are_cached_even_when_the_screen_has_gone()
{
    stub->respond([](const HttpsStub::Received &) {
        return HttpsStub::Answer(200, "{\"result\": {\"Zed\": {\"langs\": [\"PL\"], \"img\": \"AAEC\", \"ext\": \"png\","
                                      " \"link\": \"https://zed.example\"}, \"Abe\": {\"langs\": [\"EN\"]}}}");
    });
    ServerApi api(host());
    watch(api);
    auto screen = std::make_unique<QObject>();
    int shown = 0;
    api.send_list_partners(screen.get(), [&](const QVariantList &) { ++shown; });
    screen.reset();  // the user left before the answer came
    QVERIFY(wait_done(api));
    QCOMPARE(shown, 0);
    QCOMPARE(cached_partners.size(), 2);
    QCOMPARE(cached_partners[0].toMap().value("name").toString(), QStringLiteral("Zed"));
    QCOMPARE(cached_partners[0].toMap().value("link").toString(), QStringLiteral("https://zed.example"));
    QCOMPARE(cached_partners[1].toMap().value("name").toString(), QStringLiteral("Abe"));

    stub->respond([](const HttpsStub::Received &) { return HttpsStub::Answer(200, "{\"result\": [1]}"); });
    cached_partners.clear();
    api.send_list_partners(this, [&](const QVariantList &) { ++shown; });
    QVERIFY(wait_done(api));
    QCOMPARE(shown, 0);
    QVERIFY(cached_partners.isEmpty());
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
}

void TestServerApi::header_with_a_line_break_is_never_sent()
{
    UserQueries().update_token(QStringLiteral("anna\r\nX-Evil: 1"), token_a);
    ServerApi api(host());
    watch(api);
    QSignalSpy done(&api, &ServerApi::finished);
    api.send_list_backups(this, {});
    QCOMPARE(done.count(), 1);
    QCOMPARE(last_popup()->text(), QStringLiteral("UNKNOWN"));
    QTest::qWait(200);
    QVERIFY(stub->received.isEmpty());
}

void TestServerApi::password_and_token_never_reach_the_output()
{
    const QString password = QStringLiteral("Secret-Pass-93");
    const QString token = QStringLiteral("0f3c2a1e-5b7d-4c9a-8e21-3d4f5a6b7c8d");
    stub->respond(
        [&](const HttpsStub::Received &) { return HttpsStub::Answer(200, login_answer("anna", token.toLatin1())); });
    debug = true;
    app_log::set_debug(true);
    app_log::set_running(true);
    std::fflush(stderr);
    const int saved_err = ::dup(STDERR_FILENO);
    FILE *err_file = std::tmpfile();
    ::dup2(::fileno(err_file), STDERR_FILENO);
    QString out;
    {
        StdoutCapture capture;
        ServerApi api(host());
        watch(api);
        api.send_onboard_device(QStringLiteral("anna"), password, this, {});
        QVERIFY(wait_done(api));
        api.send_list_backups(this, {});
        QVERIFY(wait_done(api));
        out = capture.finish();
    }
    std::fflush(stderr);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_err);
    std::rewind(err_file);
    QByteArray err;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, err_file)) > 0)
        err.append(buffer, qsizetype(got));
    std::fclose(err_file);
    app_log::set_debug(false);

    QVERIFY2(out.contains(QStringLiteral("url https://127.0.0.1")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("\"username\": \"anna\"")));
    QCOMPARE(stub->received.size(), 2);
    QCOMPARE(stub->received[1].header("token"), token.toLatin1());  // the token did travel
    for (const QString &secret : {password, token, token.toUpper(), QString(token).remove(QLatin1Char('-'))}) {
        QVERIFY2(!out.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        QVERIFY2(!QString::fromUtf8(err).contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
}

void TestServerApi::printed_bytes_round_trip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("printed");
    QTest::newRow("empty") << QByteArray() << "b''";
    QTest::newRow("apostrophe only: double quotes") << QByteArray("it's") << "b\"it's\"";
    QTest::newRow("both quotes") << QByteArray("'\"") << "b'\\'\"'";
    QTest::newRow("escapes") << QByteArray("a\\\t\n\r\x01\x7f\xff", 8) << "b'a\\\\\\t\\n\\r\\x01\\x7f\\xff'";
}

void TestServerApi::printed_bytes_round_trip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, printed);
    QCOMPARE(backup_document::printed_bytes(bytes), printed);
    QCOMPARE(backup_document::parse_printed_bytes(printed), std::optional<QByteArray>(bytes));
    for (const char *bad : {"b'", "b'\\q'", "b'\\x0'", "'abc'", "b'a'b'", "B''"})
        QVERIFY2(!backup_document::parse_printed_bytes(QString::fromLatin1(bad)), bad);
}

QTEST_MAIN(TestServerApi)
#include "tst_server_api.moc"
