// The shell in the real window: navigation between the hub and the secondary screens, the
// full-window error overlay, the screen lock and the quit keys.

#include "appcode/playing/click_engine.h"
#include "appcode/views/helpers.h"
#include "appcode/views/hub_playing_tab.h"
#include "appcode/views/mixins.h"
#include "appcode/views/screens/list_screens.h"
#include "appcode/widgets/prompt_box.h"
#include "main_app.h"
#include "support/fake_click_engine.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QtTest>

// Runs every test against a newly built MainApp, QML engine and main window, torn down again
// afterwards. The tests drive the shell through ScreenHelper, MainApp or synthetic mouse, touch
// and key events, then read the results from items looked up by object name. Fades, popups and
// error overlays finish in the event loop, so a plain check right after a call sees the state at
// its start, while a QTRY_ check lets events run until the end state arrives. Moving a check
// across such a wait changes what it proves.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

using Transition = ScreenHelper::Transition;

namespace {
}  // namespace

class TestShellView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void open_and_back_for_each_key_data();
    void open_and_back_for_each_key();
    void every_visit_makes_a_new_screen();
    void unknown_key_or_second_open_leaves_hub_usable();
    void back_control_stands_out_on_the_dark_screen();
    void a_fade_holds_off_every_finger_data();
    void a_fade_holds_off_every_finger();

    void show_error_from_worker_thread_lands_on_gui_thread();
    void error_overlays_stack_swallow_touches_and_close_by_their_button();
    void a_long_error_scrolls_by_drag_and_still_reaches_nothing_beneath();

    void lock_round_trip_through_corner_square();
    void escape_while_locked_unlocks_cleanly();
    void escape_without_lock_closes_window();

private:
    // Searches the whole object tree below the window and gives null when the name or the type
    // doesn't match. The lock popup is looked up as a plain QObject because a QML popup is not a
    // QQuickItem.
    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return window->findChild<T *>(name);
    }
    void click(QQuickItem *item);
    QList<ErrorsBoxMainScreen *> overlays() const;

    // Declared before the engine, so even implicit destruction takes the engine down first, as
    // cleanup() does.
    std::unique_ptr<MainApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not owned here: it comes from loading into the engine and must not be used once the engine
    // is gone.
    QQuickWindow *window = nullptr;
};

void TestShellView::initTestCase()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);  // the Escape test closes the window
}

void TestShellView::init()
{
    // Turns any non-empty warning, such as a QML binding error, into a failure of the running
    // test. The pattern lasts for one test function only, which is why it is set here and not in
    // initTestCase().
    QTest::failOnWarning(QRegularExpression(".+"));
    app = std::make_unique<MainApp>(false);
    app->_init_translations(QStringLiteral("EN"));
    // The partners screen asks the service on its first entry unless a list is kept; its waiting
    // popup would cover the back button here.
    app->partners_cached = QVariantList{QVariantMap{{"name", "kept"}}};
    // The helper is one shared instance, so what the previous test opened is cleared before a new
    // window is loaded.
    ScreenHelper::instance()->reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
}

void TestShellView::cleanup()
{
    // Undoes init() in reverse: the QML side goes while the app still exists, and the window
    // pointer is cleared so it can't dangle.
    engine.reset();
    window = nullptr;
    app.reset();
}

void TestShellView::click(QQuickItem *item)
{
    // On a null item this records the failure and leaves only this helper; no click is sent and
    // the calling test carries on.
    QVERIFY(item);
    // The click goes to a point in the window, not to the item, so whatever lies on top there
    // receives it. The tests rely on this when they click a header covered by an overlay or by the
    // lock.
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

QList<ErrorsBoxMainScreen *> TestShellView::overlays() const
{
    // Keeps the order of the root's children, in which later siblings are drawn above earlier
    // ones, so the last entry is the topmost overlay.
    QList<ErrorsBoxMainScreen *> found;
    for (QQuickItem *child : find("main_root")->childItems())
        if (auto *box = qobject_cast<ErrorsBoxMainScreen *>(child))
            found << box;
    return found;
}

void TestShellView::open_and_back_for_each_key_data()
{
    QTest::addColumn<QString>("key");
    // Rows come from the mapper itself, so a screen added there is tested without a change here.
    for (const auto &row : ScreenHelper::screen_mapper())
        QTest::newRow(qPrintable(row.key)) << row.key;
}

void TestShellView::open_and_back_for_each_key()
{
    QFETCH(QString, key);
    ScreenHelper *helper = ScreenHelper::instance();
    QQuickItem *sm = find("sm");
    QQuickItem *hub = find("hub");
    QObject *tab_before = app->current_tab();
    QVERIFY(sm && hub && tab_before);

    helper->open(key, QVariant("ignored"));
    // No events have run since open(), so these checks show that it switches at once: the name
    // kept is that of the screen being left, and depth 2 is the hub plus the new screen.
    QCOMPARE(helper->last_opened_screen(), QString("hub"));
    QCOMPARE(helper->transition(), Transition::ENTER);
    QCOMPARE(sm->property("depth").toInt(), 2);
    // A guarded pointer, since the screen is destroyed during the test and its release is detected
    // by this turning null.
    QPointer<ZelScreen> screen = qobject_cast<ZelScreen *>(helper->opened_screen());
    QVERIFY(screen);
    QCOMPARE(screen->objectName(), key);
    QCOMPARE(screen->name(), key);
    QCOMPARE(sm->property("currentItem").value<QQuickItem *>(), screen.data());
    // A list screen reads its rows as the fade begins; every other screen's init waits for its end.
    if (qobject_cast<ListScreenBase *>(screen.data()))
        QVERIFY2(screen->initialized(), "a list is read as the fade begins");
    else
        QVERIFY2(!screen->initialized(), "init waits for the fade to end");

    QTRY_VERIFY(!sm->property("busy").toBool());
    QVERIFY(screen->initialized());
    QCOMPARE(screen->opacity(), 1.0);
    // The covered hub may be either hidden or fully transparent; both count as out of sight.
    QVERIFY(!hub->isVisible() || hub->opacity() == 0.0);
    QCOMPARE(app->current_tab(), tab_before);

    click(screen->findChild<QQuickItem *>("button_back"));
    QCOMPARE(helper->transition(), Transition::DEFAULT);
    QTRY_VERIFY(screen.isNull());  // released once the fade back has ended
    QTRY_VERIFY(!sm->property("busy").toBool());
    QCOMPARE(sm->property("depth").toInt(), 1);
    QCOMPARE(sm->property("currentItem").value<QQuickItem *>(), hub);
    QVERIFY(hub->isVisible());
    QCOMPARE(hub->opacity(), 1.0);
    QCOMPARE(app->current_tab(), tab_before);
}

void TestShellView::every_visit_makes_a_new_screen()
{
    ScreenHelper *helper = ScreenHelper::instance();
    QQuickItem *sm = find("sm");
    // A screen whose init waits for the fade's end, so a fresh one is seen before its init.
    helper->open("screen_preferences");
    QPointer<ZelScreen> first = qobject_cast<ZelScreen *>(helper->opened_screen());
    QTRY_VERIFY(first && first->initialized());
    helper->close();
    QTRY_VERIFY(first.isNull());
    helper->open("screen_preferences");
    auto *second = qobject_cast<ZelScreen *>(helper->opened_screen());
    // An uninitialized screen proves it is a new one. Comparing addresses would not, because a new
    // object may be placed where the freed one was.
    QVERIFY(second && !second->initialized());
    QTRY_VERIFY(second->initialized());
    QCOMPARE(sm->property("depth").toInt(), 2);
}

void TestShellView::unknown_key_or_second_open_leaves_hub_usable()
{
    ScreenHelper *helper = ScreenHelper::instance();
    QQuickItem *sm = find("sm");
    // The refusal must also be quiet, as a warning would fail the test through init().
    helper->open("screen_nowhere");
    QCOMPARE(sm->property("depth").toInt(), 1);
    QVERIFY(!helper->opened_screen());
    helper->close();  // nothing open: nothing happens
    QCOMPARE(sm->property("depth").toInt(), 1);

    // Chooses a tab by hand so that the last check can tell whether the hub comes back as it was
    // left.
    click(find("header_tab_settings"));
    QCOMPARE(app->current_tab(), find<QObject>("tab_settings"));

    helper->open("screen_about");
    QQuickItem *about = helper->opened_screen();
    // Comes while the first fade is still running; the depth stays 2 and the screen already open
    // is kept.
    helper->open("screen_partners");
    QCOMPARE(sm->property("depth").toInt(), 2);
    QCOMPARE(helper->opened_screen(), about);
    QTRY_VERIFY(!sm->property("busy").toBool());
    helper->close();
    QTRY_COMPARE(sm->property("depth").toInt(), 1);
    QTRY_VERIFY(!sm->property("busy").toBool());
    QCOMPARE(app->current_tab(), find<QObject>("tab_settings"));
}

void TestShellView::back_control_stands_out_on_the_dark_screen()
{
    // Controls that keep the style's own colours must still read on the window's dark ground.
    ScreenHelper *helper = ScreenHelper::instance();
    helper->open("screen_about");
    QQuickItem *sm = find("sm");
    // A grab in the middle of the fade would blend the screen with what lies behind it and give
    // false brightness.
    QTRY_VERIFY(!sm->property("busy").toBool());
    QQuickItem *back = helper->opened_screen()->findChild<QQuickItem *>("button_back");
    QVERIFY(back);
    const QRectF area = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
    const QImage shot = window->grabWindow();
    // The peak is taken, not the mean, because a thin glyph covers few pixels of the button. Grey
    // runs from 0 to 255, so one pixel at 161 is enough and a peak of 160 fails.
    int brightest = 0;
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    QVERIFY2(brightest > 160, qPrintable(QString("the back glyph peaks at grey %1").arg(brightest)));
}

void TestShellView::a_fade_holds_off_every_finger_data()
{
    QTest::addColumn<bool>("beside_another");
    QTest::newRow("one finger") << false;
    QTest::newRow("a second finger beside one on the veil") << true;
}

void TestShellView::a_fade_holds_off_every_finger()
{
    QFETCH(bool, beside_another);
    // Fixes the size so that the point (300, 300) used below lies inside the window, 20 pixels
    // above its bottom edge.
    window->resize(480, 320);
    QTRY_COMPARE(window->contentItem()->size(), QSizeF(480, 320));
    // Static, so both data rows share one device instead of registering another for each row.
    static QPointingDevice *touch_screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    auto *metronome = find<HubPlayingTab>("tab_metronome");
    QQuickItem *plus = find("button_metronome_plus");
    QVERIFY(metronome && plus);
    // Worked out before the screen opens, while the hub is still in its normal place.
    const QPoint on_plus = plus->mapToScene({plus->width() / 2, plus->height() / 2}).toPoint();
    const QPoint elsewhere(300, 300);
    const int tempo = metronome->state()->current_tempo();
    ScreenHelper::instance()->open("screen_about");
    // The touches only mean something during the fade; had it ended already, the test would pass
    // without trying anything.
    QVERIFY2(find("sm")->property("busy").toBool(), "the fade has only begun");

    if (beside_another) {
        QTest::touchEvent(window, touch_screen).press(0, elsewhere);
        // A touch event describes all fingers on the screen, so finger 0 is listed as stationary
        // while finger 1 taps. Each event is sent when its temporary object dies at the end of the
        // statement.
        QTest::touchEvent(window, touch_screen).stationary(0).press(1, on_plus);
        QTest::touchEvent(window, touch_screen).stationary(0).release(1, on_plus);
        QTest::touchEvent(window, touch_screen).release(0, elsewhere);
    } else {
        QTest::touchEvent(window, touch_screen).press(1, on_plus);
        QTest::touchEvent(window, touch_screen).release(1, on_plus);
    }
    QCOMPARE(metronome->state()->current_tempo(), tempo);
}

void TestShellView::show_error_from_worker_thread_lands_on_gui_thread()
{
    std::unique_ptr<QThread> worker(QThread::create([this] { app->show_error("Cannot connect footswitch"); }));
    worker->start();
    // Waiting blocks the GUI thread without running its events, so a call queued by the worker
    // can't have been carried out when the next check looks.
    QVERIFY(worker->wait(5000));
    QVERIFY(overlays().isEmpty());  // nothing is built on the calling thread
    QTRY_COMPARE(overlays().size(), 1);
    ErrorsBoxMainScreen *box = overlays().constFirst();
    QCOMPARE(box->thread(), app->thread());
    QCOMPARE(find("main_root")->childItems().constLast(), box);
    QCOMPARE(box->text(), QString("Errors"));
    QCOMPARE(box->message(), QString(" - Cannot connect footswitch\n"));
    QCOMPARE(box->size(), window->contentItem()->size());
}

void TestShellView::error_overlays_stack_swallow_touches_and_close_by_their_button()
{
    // Two calls give two overlays, not one merged message, with the later one on top.
    app->show_error("first");
    QVERIFY2(overlays().isEmpty(), "even on the GUI thread the overlay comes after the call returns");
    app->show_error("second");
    QTRY_COMPARE(overlays().size(), 2);
    QPointer<ErrorsBoxMainScreen> top = overlays().constLast();
    QCOMPARE(top->message(), QString(" - second\n"));

    // A tap on a tab header beneath the overlay reaches nothing.
    QObject *tab_before = app->current_tab();
    click(find("header_tab_settings"));
    QCOMPARE(app->current_tab(), tab_before);

    // Looked up inside the top overlay, because the one below has a button of the same name.
    click(top->findChild<QQuickItem *>("close_error_main_button"));
    QTRY_VERIFY(top.isNull());
    QCOMPARE(overlays().size(), 1);
    QCOMPARE(overlays().constFirst()->message(), QString(" - first\n"));
}

void TestShellView::a_long_error_scrolls_by_drag_and_still_reaches_nothing_beneath()
{
    window->resize(480, 320);
    QStringList lines;
    for (int i = 1; i <= 9; ++i)
        lines << QStringLiteral("line %1").arg(i);
    app->show_error(lines.join(QLatin1Char('\n')));
    QTRY_COMPARE(overlays().size(), 1);
    QPointer<ErrorsBoxMainScreen> box = overlays().constFirst();
    auto *view = box->findChild<QQuickItem *>("errors_message_view");
    auto *ok = box->findChild<QQuickItem *>("close_error_main_button");
    QVERIFY(ok);
    // Waits for the layout to settle before any positions are compared.
    QTRY_COMPARE(ok->height(), 48.0);
    QVERIFY(view);
    QVERIFY(view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).bottom()
            <= ok->mapRectToScene(QRectF(0, 0, ok->width(), ok->height())).top());
    // The largest scroll offset: with content 200 high in a view of 120, the last line shows at
    // contentY 80.
    const qreal end = view->property("contentHeight").toReal() - view->height();
    QVERIFY2(end > 0, "nine lines fill more than the panel");

    // A finger drags the lines up until the last one shows; nothing beneath moves or opens.
    QObject *tab_before = app->current_tab();
    const QPointF from = view->mapToScene({view->width() / 2, view->height() / 2});
    // Each drag covers 80 pixels in 12 moves of about 6.7, so step 6 is 40 pixels above the start.
    // Ten drags are the limit, which keeps a view that doesn't scroll from looping forever.
    for (int drag = 0; drag < 10 && view->property("contentY").toReal() < end - 0.5; ++drag) {
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 12; ++step)  // a swipe: the finger may leave the lines it moves
            QTest::mouseMove(window, (from - QPointF(0, 80.0 * step / 12)).toPoint(), 16);
        QTest::mouseRelease(window, Qt::LeftButton, {}, (from - QPointF(0, 80)).toPoint(), 16);
        // Lets the flick come to rest, so that the next press doesn't catch moving content and
        // contentY is final when read.
        QTRY_VERIFY(!view->property("moving").toBool());
    }
    // The half pixel of slack above only stops the dragging; the view itself must settle at its
    // end, neither short of it nor past it.
    QCOMPARE(view->property("contentY").toReal(), end);
    QVERIFY(!box->closing());
    click(find("header_tab_settings"));
    QCOMPARE(app->current_tab(), tab_before);
    click(ok);
    QTRY_VERIFY(box.isNull());
}

void TestShellView::lock_round_trip_through_corner_square()
{
    auto *tab = find<HubPlayingTab>("tab_metronome");
    QVERIFY(tab);
    // Attached before the first toggle, so it counts both the lock and the unlock.
    QSignalSpy locked_changed(app.get(), &MainApp::screen_locked_changed);
    tab->lock_toggle();
    QVERIFY(app->screen_locked());
    QVERIFY(tab->locked());
    QCOMPARE(app->lock_caller(), tab);
    QPointer<QObject> pop = find<QObject>("screen_lock");
    QVERIFY(pop);
    // The lock state flips at once but the popup opens over time; the click below must meet it
    // fully open.
    QTRY_VERIFY(pop->property("opened").toBool());

    // Everything but the corner square is swallowed.
    QObject *tab_before = app->current_tab();
    click(find("header_tab_settings"));
    QCOMPARE(app->current_tab(), tab_before);
    QVERIFY(app->screen_locked());

    // A press in the square unlocks at once, without a release inside it.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, window->height() - 10));
    QVERIFY(!app->screen_locked());
    QVERIFY(!tab->locked());
    QCOMPARE(app->lock_caller(), nullptr);
    // One signal for locking and one for unlocking; the swallowed click added none.
    QCOMPARE(locked_changed.count(), 2);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, window->height() - 10));
    // The header can only be clicked again once the popup has left the screen.
    QTRY_VERIFY(!pop->property("visible").toBool());

    click(find("header_tab_settings"));  // the hub answers again
    QCOMPARE(app->current_tab(), find<QObject>("tab_settings"));
}

void TestShellView::escape_while_locked_unlocks_cleanly()
{
    click(find("header_tab_concert"));  // the concert tab is made when first shown
    auto *tab = find<HubPlayingTab>("tab_concert");
    QVERIFY(tab);
    tab->lock_toggle();
    QPointer<QObject> pop = find<QObject>("screen_lock");
    QTRY_VERIFY(pop && pop->property("opened").toBool());

    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!app->screen_locked());
    QVERIFY(!tab->locked());
    QCOMPARE(app->lock_caller(), nullptr);
    QTRY_VERIFY(!pop->property("visible").toBool());
    // Checked after events have run, so a close request that Escape had also queued would have
    // shown by now.
    QVERIFY(window->isVisible());

    // A second lock shows that Escape left nothing behind that blocks it, and that the same popup
    // opens again. The test ends locked, so cleanup() also tears down a locked window.
    tab->lock_toggle();  // locks again
    QVERIFY(app->screen_locked() && tab->locked());
    QTRY_VERIFY(pop->property("opened").toBool());
}

void TestShellView::escape_without_lock_closes_window()
{
    QStringList engine_log;
    // Installed before the key press, so the shutdown acts on this engine and its calls land in
    // the log.
    app->clicker_host().use_engine(std::make_shared<FakeEngine>(&engine_log));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
    // Compares the whole list, so stop must come before destroy, each exactly once, with no other
    // call logged.
    QCOMPARE(engine_log, QStringList({"stop", "destroy"}));  // the same close request as the window's control
}

QTEST_MAIN(TestShellView)
#include "tst_shell_view.moc"
