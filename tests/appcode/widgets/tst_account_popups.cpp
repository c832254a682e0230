// The two window-wide popups of the online features: the waiting popup, whose Abort fade stops
// the current request once, and the not-logged-in box that the login guard opens in the window.

#include "appcode/utils/current_request.h"
#include "appcode/utils/decorators.h"
#include "appcode/widgets/not_logged_in_box.h"
#include "appcode/widgets/waiting_popup.h"
#include "main_app.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Drives the popups with simulated mouse and key events in a shown window and checks what each way
// out does. The waiting tests load a small scene into a bare window, open the box and, where
// stopping matters, watch a recorded request that counts its cancels until the box is destroyed.
// The guard test loads the main window instead and leaves scene null, so find() searches the
// window there. init() builds a fresh app for each data row, and the QML objects have to go before
// it.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
// Counts cancel() calls instead of stopping anything, so a test can tell no stop, one stop and a
// repeated stop apart.
class RecordingRequest : public CancellableRequest
{
public:
    void cancel() override { ++cancels; }
    int cancels = 0;
};

const QByteArray waiting_scene = R"(
import QtQuick
import Zeltamar
Item {
    width: 800; height: 360
    WaitForResponsePopup { objectName: "box" }
}
)";
}  // namespace

class TestAccountPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void abort_fade_stops_current_request_once_data();
    void abort_fade_stops_current_request_once();
    void outside_touch_dismisses_without_stopping();
    void outcome_replaces_loader_and_texts();

    void guard_opens_box_in_window_data();
    void guard_opens_box_in_window();

private:
    void load_scene(const QByteArray &qml);
    void click(QQuickItem *item);
    // The popups' items belong to their boxes, which a scene holds outside the window's tree.
    QQuickItem *find(const char *name) const
    {
        // scene is null in the guard test, so the lookup then goes to the window, which must be
        // set. A match in the scene wins over one in the window.
        QQuickItem *item = scene ? scene->findChild<QQuickItem *>(name) : nullptr;
        return item ? item : window->findChild<QQuickItem *>(name);
    }
    template <typename T>
    QList<T *> boxes() const;

    std::unique_ptr<MainApp> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> scene_window;
    QQuickWindow *window = nullptr;
    QPointer<QQuickItem> scene;
};

void TestAccountPopups::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);  // Escape must not end the run
}

void TestAccountPopups::init()
{
    // Set here and not once per run, because Qt drops the pattern after each test. It matches a
    // message of one character or more, so a QML binding warning fails the row too.
    QTest::failOnWarning(QRegularExpression(".+"));
    app = std::make_unique<MainApp>(false);
    app->_init_translations(QStringLiteral("EN"));
}

void TestAccountPopups::cleanup()
{
    // The root item has no owner but this test, since setParentItem() sets the visual parent
    // alone. It goes first, while its window and engine still exist, and the app outlives them
    // all.
    delete scene;
    scene_window.reset();
    engine.reset();
    window = nullptr;
    app.reset();
}

// A failed QVERIFY returns from this helper alone, so a caller has to ask
// QTest::currentTestFailed() before it touches scene or window.
void TestAccountPopups::load_scene(const QByteArray &qml)
{
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    scene_window = std::make_unique<QQuickWindow>();
    window = scene_window.get();
    window->resize(800, 360);
    QQmlComponent component(engine.get());
    component.setData(qml, QUrl());
    scene = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(scene, qPrintable(component.errorString()));
    scene->setParentItem(window->contentItem());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Clicks the middle of the item in window coordinates: an item of 100 by 40 at (200, 300) is hit
// at (250, 320). After a null item the test is marked as failed, but the caller runs on.
void TestAccountPopups::click(QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

// Lists the boxes of type T that are direct children of the main_root item, in child order.
// main_root must exist, so the main window has to be loaded first.
template <typename T>
QList<T *> TestAccountPopups::boxes() const
{
    QList<T *> found;
    for (QQuickItem *child : find("main_root")->childItems())
        if (auto *box = qobject_cast<T *>(child))
            found << box;
    return found;
}

void TestAccountPopups::abort_fade_stops_current_request_once_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("cancels");
    QTest::newRow("running") << "running" << 1;
    QTest::newRow("finished and let go by the client") << "gone" << 0;
    QTest::newRow("none recorded") << "none" << 0;
}

// Abort pressed twice, the second time during the fade: one fade, one stop, at the fade's end.
void TestAccountPopups::abort_fade_stops_current_request_once()
{
    QFETCH(QString, request);
    QFETCH(int, cancels);
    auto recording = std::make_shared<RecordingRequest>();
    // A plain pointer, so that watching the request does not keep it alive in the "gone" row.
    const RecordingRequest *watched = recording.get();
    int cancels_seen = 0;
    if (request != QLatin1String("none"))
        app->current_request.record(recording);
    if (request == QLatin1String("gone")) {
        cancels_seen = -1;  // nothing may be read from a request that is gone
        recording.reset();
    }
    load_scene(waiting_scene);
    if (QTest::currentTestFailed())
        return;
    // The box is destroyed when its fade ends; the QPointer turns null then, which is how the test
    // detects the end.
    QPointer<WaitForResponsePopup> box = scene->findChild<WaitForResponsePopup *>("box");
    QVERIFY(box);
    box->open();
    // Looked up once, so the button has to exist as soon as open() returns; the retry waits for it
    // to become visible.
    QQuickItem *button = find("popup_button");
    QTRY_VERIFY(button && button->isVisible());
    QSignalSpy closing(box.data(), &WaitForResponsePopup::closing_changed);

    click(button);
    QTRY_VERIFY(box->closing());
    if (recording)
        QCOMPARE(watched->cancels, 0);  // not before the fade has ended
    click(button);
    QTRY_VERIFY(box.isNull());
    // closing went on with the first click, and neither the second click nor the end of the fade
    // may change it again.
    QCOMPARE(closing.count(), 1);
    if (recording)
        cancels_seen = watched->cancels;
    // The "gone" row compares its untouched -1 with -1, "running" compares 1 with 1 and "none" 0
    // with 0.
    QCOMPARE(cancels_seen, request == QLatin1String("gone") ? -1 : cancels);
    QVERIFY(!find("popup_button"));
}

void TestAccountPopups::outside_touch_dismisses_without_stopping()
{
    auto recording = std::make_shared<RecordingRequest>();
    app->current_request.record(recording);
    load_scene(waiting_scene);
    if (QTest::currentTestFailed())
        return;
    QPointer<WaitForResponsePopup> box = scene->findChild<WaitForResponsePopup *>("box");
    QVERIFY(box);
    box->open();
    QTRY_VERIFY(find("popup_button"));
    QSignalSpy closing(box.data(), &WaitForResponsePopup::closing_changed);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(box.isNull());
    QCOMPARE(closing.count(), 0);  // no fade
    QCOMPARE(recording->cancels, 0);
}

// What the client does with the answer: the loader goes and the message takes its room, the
// text and the button's label change.
void TestAccountPopups::outcome_replaces_loader_and_texts()
{
    app->_init_translations(QStringLiteral("DE"));  // only the exact keys find these texts
    load_scene(waiting_scene);
    if (QTest::currentTestFailed())
        return;
    auto *box = scene->findChild<WaitForResponsePopup *>("box");
    QVERIFY(box);
    box->open();
    QTRY_VERIFY(find("waiting_message"));
    QQuickItem *message = find("waiting_message");
    QQuickItem *loader = find("network_loader_image");
    QQuickItem *button = find("popup_button");
    QVERIFY(loader && button);
    QCOMPARE(message->property("text").toString(), QStringLiteral("Bitte warten"));
    QCOMPARE(button->property("text").toString(), QStringLiteral("Abbrechen"));
    QTRY_VERIFY(loader->isVisible() && loader->height() > 0);
    // Taken while the loader is visible and has height, as the base for the growth check: from 100
    // the message must pass 150 once the loader's room is free.
    const qreal message_height = message->height();

    box->remove_loader();
    box->set_text(QStringLiteral("NO RESPONSE FROM SERVER"));
    box->set_ok_text(QStringLiteral("ok"));
    QTRY_VERIFY(!loader->isVisible());
    QTRY_VERIFY(message->height() > message_height * 1.5);
    QCOMPARE(message->property("text").toString(), QStringLiteral("NO RESPONSE FROM SERVER"));
    QCOMPARE(button->property("text").toString(), QStringLiteral("ok"));
    QVERIFY(button->isVisible());
}

// login_forms counts login_requested signals and fades counts closing_changed. Of the four ways
// out, Log in alone asks for the form and Close alone fades.
void TestAccountPopups::guard_opens_box_in_window_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("login_forms");
    QTest::addColumn<int>("fades");
    QTest::newRow("Log in") << "login" << 1 << 0;
    QTest::newRow("Close") << "close" << 0 << 1;
    QTest::newRow("touch outside") << "outside" << 0 << 0;
    QTest::newRow("Escape") << "escape" << 0 << 0;
}

// The guard refuses an action; the window shows the box; each way out leaves no box behind.
void TestAccountPopups::guard_opens_box_in_window()
{
    QFETCH(QString, way);
    QFETCH(int, login_forms);
    QFETCH(int, fades);
    // Held locally so that the window is torn down before cleanup() resets the app, also when a
    // check returns early.
    auto qml = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*qml);
    QVERIFY(window);
    QSignalSpy login(app.get(), &MainApp::login_requested);
    int runs = 0;
    // The guard returns a callable around the action; runs staying at 0 shows that the action was
    // held back.
    auto guarded = require_logged_user([&runs] { ++runs; });
    guarded();
    QCOMPARE(runs, 0);
    const auto shown = boxes<NotLoggedInBox>();
    QCOMPARE(shown.size(), 1);
    QPointer<NotLoggedInBox> box = shown.constFirst();
    QSignalSpy closing(box.data(), &NotLoggedInBox::closing_changed);
    QTRY_VERIFY(find("login_button"));
    QCOMPARE(find("login_required_message")->property("text").toString(), QStringLiteral("You have to be logged in"));

    if (way == QLatin1String("login"))
        click(find("login_button"));
    else if (way == QLatin1String("close"))
        click(find("login_close_button"));
    else if (way == QLatin1String("outside"))
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::keyClick(window, Qt::Key_Escape);

    // Compared without a retry: the signal has to be out by the time the click returns.
    QCOMPARE(login.count(), login_forms);
    if (login_forms)
        QCOMPARE(login.constFirst().constFirst().toString(), QStringLiteral("Online account"));
    QTRY_VERIFY(box.isNull());
    QCOMPARE(closing.count(), fades);
    QVERIFY(boxes<NotLoggedInBox>().isEmpty());
    QVERIFY(window->isVisible());  // Escape took the box, not the window
    qml.reset();
    window = nullptr;
}

QTEST_MAIN(TestAccountPopups)
#include "tst_account_popups.moc"
