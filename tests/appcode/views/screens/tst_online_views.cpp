// The screens and popups of the online account: the login form's checks and request, the account
// popup's logout, the backups list and its selection, and the partners strip.

#include "appcode/forms/popups/account.h"
#include "appcode/queries/store_testing.h"
#include "appcode/views/helpers.h"
#include "appcode/views/screens/online.h"
#include "appcode/widgets/waiting_popup.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "online_scene.h"
#include "support/https_stub.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QSignalSpy>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

using namespace store_testing;

namespace {
// One red pixel, as a PNG.
const char *const pixel_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

QVariantMap partner(const QString &name, const QVariantList &langs, const QString &img = QString::fromLatin1(pixel_png))
{
    return {{"name", name}, {"langs", langs}, {"img", img}, {"ext", "png"}, {"link", "https://" + name + ".example"}};
}

// A backups list answer: "Backup 0" to "Backup <entries - 1>", with ids "id-0" and on.
QByteArray numbered_list(int entries)
{
    QByteArray answer = "{";
    for (int i = 0; i < entries; ++i)
        answer += (i ? ", \"Backup " : "\"Backup ") + QByteArray::number(i) + "\": \"id-" + QByteArray::number(i) + "\"";
    return answer + "}";
}

// The program's window on the backups screen, reached as a finger reaches it, and the waiting
// popup of the latest request with every message it showed.
struct BackupsWindow
{
    explicit BackupsWindow(ServerApi &server_api) : api(server_api)
    {
        QObject::connect(&api, &ServerApi::popup_requested, &watcher, [this](ServerRequest *made) {
            shown = nullptr;
            // By then the window has made the request's popup; it is kept here, as the request
            // may end and go while its popup still shows the outcome.
            QObject::connect(made, &ServerRequest::open_requested, &watcher, [this, made] {
                for (auto *popup : window->findChildren<WaitForResponsePopup *>())
                    if (popup->request() == made)
                        shown = popup;
            });
            QObject::connect(made, &ServerRequest::shown_changed, &watcher, [this, made] {
                if (!made->busy())
                    messages << made->text();
            });
        });
    }

    // The screen has faded in and laid out its buttons where a finger finds them.
    bool open()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        ScreenHelper::instance()->reset();
        window = load_main_window(engine);
        if (!window)
            return false;
        ScreenHelper::instance()->open(QStringLiteral("screen_backups"));
        if (!QTest::qWaitFor([] { return ScreenHelper::instance()->opened_screen() != nullptr; }, 30000))
            return false;
        screen = qobject_cast<ScreenBackups *>(ScreenHelper::instance()->opened_screen());
        list = scene_item<QQuickItem>(window->contentItem(), QStringLiteral("backups_scroll"));
        refresh = scene_item<QQuickItem>(window->contentItem(), QStringLiteral("button_refresh"));
        return screen && list && refresh
               && QTest::qWaitFor(
                   [this] {
                       return screen->opacity() == 1.0 && refresh->mapToScene({0, 0}).x() > window->width() / 2;
                   },
                   30000);
    }

    bool press(QQuickItem *item) const
    {
        if (!item || !item->isVisible())
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        return true;
    }

    // The latest request's popup, until it is gone.
    WaitForResponsePopup *popup() const { return shown; }
    QQuickItem *popup_button() const
    {
        return shown ? shown->findChild<QQuickItem *>(QStringLiteral("popup_button")) : nullptr;
    }
    // The popup is open and shows `text`.
    bool popup_shows(const QString &text) const
    {
        auto *message = shown ? shown->findChild<QQuickItem *>(QStringLiteral("waiting_message")) : nullptr;
        auto *frame = shown ? shown->findChild<QObject *>(QStringLiteral("waiting_popup")) : nullptr;
        return message && frame && frame->property("opened").toBool() && message->isVisible()
               && message->property("text").toString() == text;
    }

    ServerApi &api;
    QObject watcher;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    ScreenBackups *screen = nullptr;
    QQuickItem *list = nullptr;
    QQuickItem *refresh = nullptr;
    QPointer<WaitForResponsePopup> shown;
    QStringList messages;  // the outcomes shown, in order
};
}  // namespace

class TestOnlineViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void login_form_refuses_empty_fields_data();
    void login_form_refuses_empty_fields();
    void login_form_sends_the_values_as_typed();
    void account_popup_logs_out_locally();
    void backups_rows_select_and_scroll();
    void long_backups_list_is_cut_with_a_message();
    void abort_while_a_long_list_is_read_keeps_the_screen();
    void partners_follow_language_and_toggle();

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainApp> app;
    const qint64 answer_limit = ServerApi::MAX_ANSWER_BYTES;
};

void TestOnlineViews::init()
{
    token_vault::set_secret_store(std::make_shared<MemorySecretStore>());
    token_vault::reset();
    dir = std::make_unique<QTemporaryDir>();
    start_store(dir->path());
    app = std::make_unique<MainApp>(false);
    app->_init_translations(QStringLiteral("EN"));
    app->_init_online_account();
}

void TestOnlineViews::cleanup()
{
    ServerApi::MAX_ANSWER_BYTES = answer_limit;
    app.reset();
    dir.reset();
}

void TestOnlineViews::login_form_refuses_empty_fields_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("both empty") << ""
                                << "" << QStringList{"username", "password"};
    QTest::newRow("password empty") << "anna"
                                    << "" << QStringList{"password"};
}

void TestOnlineViews::login_form_refuses_empty_fields()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QStringList, refused);
    OnlineScene scene("PopupLoginForm { objectName: \"form\"; title: \"Online account\" }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *form = scene.item<PopupLoginForm>("form");
    QVERIFY(form);
    form->open();
    auto *user_input = scene.item("form_input__online_account_login__username");
    auto *password_input = scene.item("form_input__online_account_login__password");
    QVERIFY(user_input && password_input);
    user_input->setProperty("text", username);
    password_input->setProperty("text", password);
    QSignalSpy errors(form, &PopupFormMixin::errors_requested);
    QSignalSpy sent(app->server_api_object(), &ServerApi::popup_requested);
    form->save_form();
    QCOMPARE(errors.count(), 1);
    QStringList fields;
    for (const QVariant &entry : errors.first().at(1).toList())
        fields << entry.toList().value(0).toString();
    QCOMPARE(fields, refused);
    QCOMPARE(sent.count(), 0);
    QVERIFY(form->opened());
}

void TestOnlineViews::login_form_sends_the_values_as_typed()
{
    HttpsStub stub;
    QVERIFY(stub.start());
    ServerApi::BASE_URL_PROD = stub.base_url();
    stub.respond([](const HttpsStub::Received &) { return HttpsStub::Answer(403, "{\"msg\": \"Bad password\"}"); });
    OnlineScene scene("PopupLoginForm { objectName: \"form\"; title: \"Online account\" }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *form = scene.item<PopupLoginForm>("form");
    form->open();
    auto *password_input = scene.item("form_input__online_account_login__password");
    scene.item("form_input__online_account_login__username")->setProperty("text", QStringLiteral("  Anna "));
    password_input->setProperty("text", QStringLiteral("hunter2"));
    // The password never shows: its field draws a mask.
    QQuickItem *field = password_input->findChild<QQuickItem *>(QStringLiteral("text_field"));
    if (!field)
        for (QQuickItem *child : password_input->childItems())
            if (child->property("echoMode").isValid())
                field = child;
    QVERIFY(field);
    QCOMPARE(field->property("echoMode").toInt(), 2);  // TextInput.Password
    QVERIFY(field->property("displayText").toString() != QStringLiteral("hunter2"));

    form->save_form();
    QTRY_COMPARE(stub.received.size(), 1);
    QVERIFY(stub.received.first().body.startsWith("{\"username\": \"  Anna \", \"password\": \"hunter2\""));
    QTRY_COMPARE(app->server_api().pending(), 0);
    QVERIFY(form->opened());  // a refused login leaves the form with its values
}

void TestOnlineViews::account_popup_logs_out_locally()
{
    const QUuid token = QUuid::createUuid();
    UserQueries().update_token(QStringLiteral("Anna"), token);
    app->_init_online_account();
    const QString device = app->user_data.value("device_uuid").toString();
    OnlineScene scene("PopupOnlineAccount { objectName: \"account\"; title: \"Online account\" }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    QPointer<PopupOnlineAccount> popup = scene.item<PopupOnlineAccount>("account");
    popup->open();
    QTRY_VERIFY(scene.item("account_line") && scene.item("account_line")->isVisible());
    QCOMPARE(scene.item("account_line")->property("text").toString(), Trans::_("logged in as") + ": Anna");
    scene.click(scene.item("logout_button"));
    QVERIFY(app->user_data.value("token").isNull());
    QVERIFY(app->user_data.value("username").isNull());
    QCOMPARE(app->user_data.value("device_uuid").toString(), device);  // the next login sends the same id
    QTRY_VERIFY(!popup || !popup->opened());
}

void TestOnlineViews::backups_rows_select_and_scroll()
{
    OnlineScene scene("ScreenBackups { objectName: \"screen\"; anchors.fill: parent }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *screen = scene.item<ScreenBackups>("screen");
    QVERIFY(screen);
    QVERIFY(!scene.item("button_download")->isEnabled());
    QVariantList rows;
    for (int i = 1; i <= 12; ++i)
        rows << QVariant(QVariantList{QStringLiteral("2026-12-%1 <i>label</i>").arg(i), QStringLiteral("id-%1").arg(i)});
    screen->set_backups_list(rows);
    auto *flick = scene.item("backups_scroll");
    QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height());
    QVERIFY(flick->property("interactive").toBool());
    const QList<QQuickItem *> shown = scene.item("popup_online_backups_list")->childItems();
    QVERIFY(shown.size() >= 2 && shown.size() < 12);  // only the rows near sight are made
    scene.click(shown[1]);
    QCOMPARE(screen->selected_key(), QStringLiteral("id-2"));
    QVERIFY(scene.item("button_download")->isEnabled());

    // The same list again keeps the rows and the highlighted one.
    screen->set_backups_list(rows);
    QVERIFY(shown[1]->property("selected").toBool());
    // A changed list replaces every row, none highlighted; the chosen id stays.
    rows.removeLast();
    screen->set_backups_list(rows);
    for (QQuickItem *row : scene.item("popup_online_backups_list")->childItems())
        QVERIFY(!row->property("selected").toBool());
    QCOMPARE(screen->selected_key(), QStringLiteral("id-2"));
}

void TestOnlineViews::long_backups_list_is_cut_with_a_message()
{
    HttpsStub stub;
    QVERIFY(stub.start());
    ServerApi::BASE_URL_PROD = stub.base_url();
    const QByteArray answer = numbered_list(100000);
    stub.respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, answer); });
    BackupsWindow ui(app->server_api());
    QVERIFY(ui.open());

    // 100,000 backups: the first 1000 are shown, and the popup says the list was cut.
    QVERIFY(ui.press(ui.refresh));
    const QString cut = Trans::_("The list is too long: only its first 1000 backups are shown");
    QTRY_VERIFY_WITH_TIMEOUT(ui.popup_shows(cut), 60000);
    QCOMPARE(ui.screen->backups_list().size(), 1000);
    QCOMPARE(ui.screen->backups_list().last(), QVariant(QVariantList{"Backup 999", "id-999"}));
    QTRY_COMPARE(ui.list->property("count").toInt(), 1000);
    QVERIFY(ui.press(ui.popup_button()));
    QTRY_VERIFY(!ui.popup());

    ScreenHelper::instance()->close();
    QTRY_VERIFY(!ScreenHelper::instance()->opened_screen());
}

void TestOnlineViews::abort_while_a_long_list_is_read_keeps_the_screen()
{
    HttpsStub stub;
    QVERIFY(stub.start());
    ServerApi::BASE_URL_PROD = stub.base_url();
    // A list far longer than the rows, then blanks that keep coming, one at a time, within the idle
    // time-out: the answer is still being read when Abort is pressed. The limit is set just above
    // it, so it is an answer near the limit at a size a busy machine serves quickly.
    const QByteArray near_limit = numbered_list(100000);
    ServerApi::MAX_ANSWER_BYTES = near_limit.size() + 64 * 1024;
    const QByteArray before = R"({"Monday": "id-mon", "Tuesday": "id-tue"})";
    const QByteArray after = R"({"Wednesday": "id-wed"})";
    int asked = 0;
    stub.respond([&](const HttpsStub::Received &) {
        ++asked;
        if (asked == 2)
            return HttpsStub::Answer::streamed(near_limit, " ", -1, 100);
        return HttpsStub::Answer(200, asked == 1 ? before : after);
    });
    BackupsWindow ui(app->server_api());
    QVERIFY(ui.open());
    const QVariantList shown{QVariantList{"Monday", "id-mon"}, QVariantList{"Tuesday", "id-tue"}};

    // Arranged: a short list, shown, and its second row chosen.
    QVERIFY(ui.press(ui.refresh));
    QTRY_COMPARE_WITH_TIMEOUT(ui.screen->backups_list(), shown, 60000);
    QTRY_VERIFY(!ui.popup());
    QTRY_COMPARE(ui.list->property("count").toInt(), 2);
    QQuickItem *rows = scene_item<QQuickItem>(ui.window->contentItem(), QStringLiteral("popup_online_backups_list"));
    QVERIFY(rows);
    QTRY_VERIFY(rows->childItems().size() >= 2);
    QVERIFY(ui.press(rows->childItems().at(1)));
    QCOMPARE(ui.screen->selected_key(), QStringLiteral("id-tue"));

    // The long list streams in; Abort is pressed while the popup still waits for its end.
    QVERIFY(ui.press(ui.refresh));
    QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(ui.popup_shows(Trans::_("Plase wait")), 60000);
    QVERIFY(ui.press(ui.popup_button()));
    QTRY_VERIFY_WITH_TIMEOUT(!ui.popup(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(app->server_api().pending(), 0, 60000);  // the transfer ended with the Abort
    QVERIFY(!app->server_api().busy());
    // Nothing of the aborted answer reached the screen: its rows and choice are as they were.
    QCOMPARE(ui.screen->backups_list(), shown);
    QCOMPARE(ui.list->property("count").toInt(), 2);
    QCOMPARE(ui.screen->selected_key(), QStringLiteral("id-tue"));
    QVERIFY(ui.messages.isEmpty());

    // The screen answers the finger again: the next refresh shows its list.
    QVERIFY(ui.press(ui.refresh));
    QTRY_COMPARE_WITH_TIMEOUT(ui.screen->backups_list(), (QVariantList{QVariantList{"Wednesday", "id-wed"}}), 60000);
    QTRY_VERIFY(!ui.popup());
    QTRY_COMPARE(ui.list->property("count").toInt(), 1);
    QCOMPARE(asked, 3);
    QVERIFY(ui.messages.isEmpty());

    ScreenHelper::instance()->close();
    QTRY_VERIFY(!ScreenHelper::instance()->opened_screen());
}

void TestOnlineViews::partners_follow_language_and_toggle()
{
    QTemporaryDir temp;
    app->partners_cached = QVariantList{partner("alpha", {"PL"}),
                                        partner("../beta", {"EN", "DE"}),
                                        partner("broken", {"PL"}, QStringLiteral("***")),
                                        QVariantMap{{"name", "bare"}, {"langs", QVariantList{"PL"}}},
                                        partner(QStringLiteral("evil") + QChar(0) + "x", {"PL"}),
                                        partner("line\nbreak", {"PL"}),
                                        partner("gamma", {"PL"})};
    OnlineScene scene("ScreenPartners { objectName: \"screen\"; anchors.fill: parent; lang: \"PL\"; temp_dir: \""
                      + temp.path().toUtf8() + "\" }");
    QVERIFY2(scene.ready(), qPrintable(scene.error()));
    auto *screen = scene.item<ScreenPartners>("screen");
    QSignalSpy requested(app->server_api_object(), &ServerApi::popup_requested);
    screen->init();
    QCOMPARE(requested.count(), 0);  // the cached list is used: no request
    auto urls = [&] {
        QStringList out;
        for (const QVariant &tile : screen->tiles())
            out << tile.toMap().value("url").toString();
        return out;
    };
    // The broken image, the entry without members and the names holding a control character are
    // skipped; the rest keep the answer's order, and only their files are written.
    QCOMPARE(urls(), (QStringList{"https://alpha.example", "https://gamma.example"}));
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"alpha.png", "gamma.png"}));
    for (const QVariant &tile : screen->tiles())
        QCOMPARE(QFileInfo(tile.toMap().value("source").toString()).absolutePath(), temp.path());
    auto *grid = scene.item("partners_grid");
    QTRY_COMPARE(grid->childItems().size(), 3);  // two tiles and their repeater

    scene.click(scene.item("toggle_show_all"));
    QVERIFY(screen->show_all());
    QCOMPARE(urls(), (QStringList{"https://alpha.example", "https://../beta.example", "https://gamma.example"}));
    for (const QVariant &tile : screen->tiles())
        QCOMPARE(QFileInfo(tile.toMap().value("source").toString()).absolutePath(), temp.path());
    scene.click(scene.item("toggle_show_all"));
    QCOMPARE(urls().size(), 2);
}

QTEST_MAIN(TestOnlineViews)
#include "tst_online_views.moc"
