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
    void partners_follow_language_and_toggle();

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainApp> app;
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
    QByteArray answer = "{";
    for (int i = 0; i < 100000; ++i)
        answer += (i ? ", \"Backup " : "\"Backup ") + QByteArray::number(i) + "\": \"id-" + QByteArray::number(i) + "\"";
    answer += "}";
    stub.respond([&](const HttpsStub::Received &) { return HttpsStub::Answer(200, answer); });

    QGuiApplication::setQuitOnLastWindowClosed(false);
    ScreenHelper::instance()->reset();
    QQmlApplicationEngine engine;
    QQuickWindow *window = load_main_window(engine);
    QVERIFY(window);
    ScreenHelper::instance()->open(QStringLiteral("screen_backups"));
    QTRY_VERIFY(ScreenHelper::instance()->opened_screen());
    auto *screen = qobject_cast<ScreenBackups *>(ScreenHelper::instance()->opened_screen());
    QVERIFY(screen);
    auto *list = scene_item<QQuickItem>(window->contentItem(), QStringLiteral("backups_scroll"));
    auto *refresh = scene_item<QQuickItem>(window->contentItem(), QStringLiteral("button_refresh"));
    QVERIFY(list && refresh);
    // The screen has faded in and laid out its buttons where a finger finds them.
    QTRY_COMPARE(screen->opacity(), 1.0);
    QTRY_VERIFY(refresh->mapToScene({0, 0}).x() > window->width() / 2);
    const auto press = [&](QQuickItem *item) {
        QVERIFY(item && item->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    };
    // The popup of the latest request, once the window has made it.
    ServerApi &api = app->server_api();
    QPointer<ServerRequest> request;
    connect(&api, &ServerApi::popup_requested, this, [&](ServerRequest *made) { request = made; });
    const auto popup_of_request = [&]() -> WaitForResponsePopup * {
        for (auto *popup : window->findChildren<WaitForResponsePopup *>())
            if (request && popup->request() == request)
                return popup;
        return nullptr;
    };
    const auto popup_shows = [&](const QString &text) {
        WaitForResponsePopup *popup = popup_of_request();
        auto *message = popup ? popup->findChild<QQuickItem *>(QStringLiteral("waiting_message")) : nullptr;
        auto *shown = popup ? popup->findChild<QObject *>(QStringLiteral("waiting_popup")) : nullptr;
        return message && shown && shown->property("opened").toBool() && message->isVisible()
               && message->property("text").toString() == text;
    };

    // 100,000 backups: the first 1000 are shown, and the popup says the list was cut.
    press(refresh);
    const QString cut = Trans::_("The list is too long: only its first 1000 backups are shown");
    QTRY_VERIFY_WITH_TIMEOUT(popup_shows(cut), 60000);
    QCOMPARE(screen->backups_list().size(), 1000);
    QCOMPARE(screen->backups_list().last(), QVariant(QVariantList{"Backup 999", "id-999"}));
    QTRY_COMPARE(list->property("count").toInt(), 1000);
    press(popup_of_request()->findChild<QQuickItem *>(QStringLiteral("popup_button")));
    QTRY_VERIFY(!popup_of_request());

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
