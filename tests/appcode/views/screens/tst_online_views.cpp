// The screens and popups of the online account: the login form's checks and request, the account
// popup's logout, the backups list and its selection, and the partners strip.

#include "appcode/forms/popups/account.h"
#include "appcode/queries/store_testing.h"
#include "appcode/views/screens/online.h"
#include "kivy_translate/kvtranslate.h"
#include "main_app.h"
#include "online_scene.h"
#include "support/https_stub.h"

#include <QGuiApplication>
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
