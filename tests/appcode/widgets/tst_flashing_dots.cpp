// The beat dots and the beat path to them: colours, the tab's row and its taps, the concert dot,
// the router and the pump. Row and concert dot are the real tabs' in the main window.

#include "appcode/playing/beat_pump.h"
#include "appcode/playing/visual_clicker.h"
#include "appcode/utils/clickers/clicker_test_support.h"
#include "appcode/utils/misc.h"
#include "appcode/views/concert.h"
#include "appcode/views/metronome/metronome.h"
#include "appcode/widgets/flashing_dots.h"
#include "support/main_window.h"

#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestFlashingDots : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void colours_follow_strength_and_lit_data();
    void colours_follow_strength_and_lit();
    void blink_shows_given_strength_then_dims();
    void row_follows_the_pattern_and_lights_one_dot();
    void dot_without_state_is_not_lit_by_lit();
    void tap_cycles_strength_into_the_pattern();
    void router_lights_metronome_row_and_flashes_concert_dot();
    void tab_switch_installs_the_shown_tabs_router();
    void pump_drains_in_order_and_drops_a_stopped_engines_events();

private:
    void load_window();
    QList<FlashingPointLabelBase *> row_dots() const;
    QColor dot(int strength, bool lit) const { return get_flashing_dot_color(strength, lit, app->color_pallet()); }
    void press(QQuickItem *item);

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    MetronomeTabbedPanelItem *metronome = nullptr;
    std::shared_ptr<BeatQueue> queue;
};

namespace {
QColor hex(const char *text)
{
    return QColor(QString::fromLatin1(text));
}
}  // namespace

void TestFlashingDots::cleanup()
{
    if (queue)
        BeatPump::instance().remove_source(queue.get());  // a failed test leaves no source behind
    queue.reset();
    engine.reset();
    window = nullptr;
    metronome = nullptr;
    app.reset();
}

void TestFlashingDots::load_window()
{
    QTest::failOnWarning(QRegularExpression(".+"));  // a QML error in a tab now fails the test
    app = std::make_unique<TestApp>();
    app->_init_translations(QStringLiteral("EN"));
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
    metronome = window->findChild<MetronomeTabbedPanelItem *>("tab_metronome");
    QVERIFY(metronome);
}

QList<FlashingPointLabelBase *> TestFlashingDots::row_dots() const
{
    QList<FlashingPointLabelBase *> dots;
    auto *row = window->findChild<QQuickItem *>("layout_metronome_flashing_points");
    if (!row)
        return dots;
    for (QQuickItem *child : row->childItems())  // the row also holds its Repeater
        if (auto *point = qobject_cast<FlashingPointLabelBase *>(child))
            dots << point;
    return dots;
}

void TestFlashingDots::press(QQuickItem *item)
{
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void TestFlashingDots::colours_follow_strength_and_lit_data()
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    QTest::newRow("silent") << 0 << hex("#000000") << hex("#222222");
    QTest::newRow("normal") << 1 << hex("#246528") << hex("#3D7C41");
    QTest::newRow("accent") << 2 << hex("#9E854D") << hex("#FFAB00");
    QTest::newRow("strong") << 3 << hex("#8F4D4F") << hex("#D50100");
    QTest::newRow("outside the palette: as silent") << 7 << hex("#000000") << hex("#222222");
}

void TestFlashingDots::colours_follow_strength_and_lit()
{
    QFETCH(int, strength);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    app = std::make_unique<TestApp>();
    FlashingPointLabelBase point;
    point.set_strength(strength);
    QVERIFY(!point.color().isValid());  // no palette bound yet: no colour
    point.set_pallet(app->color_pallet());
    QCOMPARE(point.color(), dark);
    point.set_lighted_up(true);
    QCOMPARE(point.color(), light);
    point.set_strength((strength + 1) % 4);  // a lit dot recoloured to its new strength at once
    QCOMPARE(point.color(), dot((strength + 1) % 4, true));
}

void TestFlashingDots::blink_shows_given_strength_then_dims()
{
    app = std::make_unique<TestApp>();
    FlashingPointLabelBase point;
    point.set_pallet(app->color_pallet());
    point.set_strength(0);
    QElapsedTimer clock;
    clock.start();
    point.blink(3);
    QTRY_COMPARE(point.color(), hex("#D50100"));
    QCOMPARE(point.strength(), 0);
    QTRY_COMPARE(point.color(), hex("#000000"));
    QVERIFY2(clock.elapsed() >= FlashingPointLabelBase::blink_ms, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!point.lighted_up());

    // A second flash while the first is lit is cut short by the first one's dim. Timers fire in
    // the order they fall due, however late a busy machine runs them: a probe due 1 ms before the
    // second flash's own dim finds the dot dark already.
    qint64 dimmed_at = -1;
    connect(&point, &FlashingPointLabelBase::color_changed, this, [&] {
        if (dimmed_at < 0 && point.color() == hex("#000000"))
            dimmed_at = clock.elapsed();
    });
    clock.restart();
    point.blink_now(2);
    QTest::qSleep(10);  // no event runs in between: the first flash is still lit
    point.blink_now(1);
    QCOMPARE(point.color(), dot(1, true));
    bool probed = false;
    bool dark_at_probe = false;
    QTimer::singleShot(FlashingPointLabelBase::blink_ms - 1, Qt::PreciseTimer, &point, [&] {
        probed = true;
        dark_at_probe = point.color() == hex("#000000");
    });
    QTRY_VERIFY(probed);
    QVERIFY2(dark_at_probe, "the second flash put off the first one's dim");
    QVERIFY2(dimmed_at >= FlashingPointLabelBase::blink_ms, qPrintable(QString::number(dimmed_at)));
}

void TestFlashingDots::row_follows_the_pattern_and_lights_one_dot()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    PlayingState *state = metronome->state();
    QList<FlashingPointLabelBase *> dots = row_dots();
    QCOMPARE(dots.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(dots[i]->index(), i);
        QCOMPARE(dots[i]->strength(), state->clicks_params().at(i));
        QCOMPARE(dots[i]->color(), dot(dots[i]->strength(), false));
    }

    dots[2]->lit();
    dots[0]->lit();                   // posted after the first: runs after it
    QVERIFY(!dots[0]->lighted_up());  // nothing happens before the GUI thread gets to it
    QTRY_VERIFY(dots[0]->lighted_up());
    QCOMPARE(state->current_beat(), 1);
    for (int i = 1; i < 4; ++i)
        QVERIFY(!dots[i]->lighted_up());
    QCOMPARE(dots[0]->color(), dot(2, true));
    dots[3]->dimm_all();
    QCOMPARE(state->current_beat(), 0);
    QVERIFY(!dots[0]->lighted_up());

    state->set_clicks_params({3, 0, 1, 2, 1});
    QTRY_COMPARE(row_dots().size(), 5);  // the tab rebuilds its row at the next turn
    dots = row_dots();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(dots[i]->strength(), state->clicks_params().at(i));
    state->less_count();
    state->less_count();
    QTRY_COMPARE(row_dots().size(), 3);
}

void TestFlashingDots::dot_without_state_is_not_lit_by_lit()
{
    FlashingPointLabelBase loose;
    loose.lit();
    loose.dimm_all();
    QTest::qWait(20);
    QVERIFY(!loose.lighted_up());

    PlayingState state;  // nor is a dot outside the pattern
    loose.set_state(&state);
    loose.set_index(4);
    loose.lit();
    QTest::qWait(20);
    QVERIFY(!loose.lighted_up());
    QCOMPARE(state.current_beat(), 0);
}

void TestFlashingDots::tap_cycles_strength_into_the_pattern()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    PlayingState *state = metronome->state();
    QSignalSpy changed(state, &PlayingState::clicks_params_changed);
    for (int expected : {3, 0, 1, 2}) {
        const QList<FlashingPointLabelBase *> dots = row_dots();  // each tap rebuilds the row
        QCOMPARE(dots.size(), 4);
        QTRY_VERIFY(dots[3]->x() > dots[0]->x());  // laid out at the next frame, before a finger can land
        press(dots[0]);
        QCOMPARE(state->clicks_params(), (QList<int>{expected, 1, 1, 1}));
        QTRY_COMPARE(metronome->flashing_points(), state->clicks_params());  // rebuilt at the next turn
        QTRY_COMPARE(row_dots().value(0)->strength(), expected);
    }
    QCOMPARE(changed.count(), 4);
    QTRY_VERIFY(row_dots()[3]->x() > 0);
    press(row_dots()[3]);
    QCOMPARE(state->clicks_params(), (QList<int>{2, 1, 1, 2}));

    FlashingPointLabelBase fixed;  // not clickable: a release writes nothing
    fixed.set_state(state);
    fixed.set_index(1);
    fixed.on_release();
    QCOMPARE(fixed.strength(), 1);
    QCOMPARE(state->clicks_params(), (QList<int>{2, 1, 1, 2}));
}

void TestFlashingDots::router_lights_metronome_row_and_flashes_concert_dot()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    const std::shared_ptr<VisualClicker> router = app->visual_clicker;  // installed by the tab's init
    QVERIFY(router);
    QCOMPARE(router->state(), metronome->state());
    QCOMPARE(router->mode(), VisualClicker::Mode::metronome);
    const auto dots = row_dots();
    router->update(3, 1);
    QVERIFY(dots[2]->lighted_up());
    QCOMPARE(dots[2]->color(), dot(1, true));  // its own strength, not the event's
    router->update(5, 1);                      // no such dot: the last one stays lit
    QVERIFY(dots[2]->lighted_up());
    router->update(1, 2);
    router->update(2, 1);  // two within a frame: the later wins
    QVERIFY(dots[1]->lighted_up() && !dots[0]->lighted_up() && !dots[2]->lighted_up());
    metronome->play_pause();
    metronome->play_pause();  // a stop leaves every dot unlit
    for (auto *point : dots)
        QVERIFY(!point->lighted_up());

    press(window->findChild<QQuickItem *>("header_tab_concert"));  // the tab is made when first shown
    auto *concert = window->findChild<ConcertTabbedPanelItem *>("tab_concert");
    auto *header_dot = window->findChild<FlashingPointLabelBase *>("layout_concert_flashing_point");
    QVERIFY(concert && header_dot);
    VisualClicker concert_router(concert->state(), concert->metronome_mode());
    concert_router.update(4, 2);
    QCOMPARE(header_dot->color(), hex("#FFAB00"));
    QTRY_COMPARE(header_dot->color(), hex("#000000"));

    VisualClicker ignoring(nullptr);
    ignoring.update(1, 1);  // nothing to do, nothing fails
    VisualClicker stateless(nullptr, VisualClicker::Mode::metronome);
    stateless.update(1, 1);
}

void TestFlashingDots::tab_switch_installs_the_shown_tabs_router()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *header = window->findChild<QQuickItem *>("header_tab_concert");
    QVERIFY(header);
    const std::weak_ptr<VisualClicker> before = app->visual_clicker;
    press(header);
    auto *concert = window->findChild<ConcertTabbedPanelItem *>("tab_concert");  // made on this switch
    QVERIFY(concert);
    QVERIFY(app->visual_clicker);
    QCOMPARE(app->visual_clicker->state(), concert->state());
    QCOMPARE(app->visual_clicker->mode(), VisualClicker::Mode::concert);
    QVERIFY2(before.expired(), "the router of the tab left behind is let go");
}

void TestFlashingDots::pump_drains_in_order_and_drops_a_stopped_engines_events()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    PlayingState *state = metronome->state();
    queue = std::make_shared<BeatQueue>();
    queue->push({4, 1});  // left from an earlier run: dropped when the engine starts again
    BeatPump &pump = BeatPump::instance();
    pump.add_source(queue);
    QVERIFY(pump.active());

    // Through the tab's own router, at the pump's next look: the row shows the beat.
    queue->push({3, 1});
    QTRY_COMPARE(state->current_beat(), 3);
    QVERIFY(row_dots()[2]->lighted_up());

    auto recording = std::make_shared<RecordingRouter>();
    app->visual_clicker = recording;
    pump.set_router(recording);
    for (int count : {1, 2, 3, 4, 1})
        queue->push({count, count == 1 ? 2 : 1});
    pump.drain();
    QCOMPARE(recording->beats, (std::vector<Beat>{{1, 2}, {2, 1}, {3, 1}, {4, 1}, {1, 2}}));

    queue->push({2, 1});
    pump.remove_source(queue.get());  // the engine stopped: what it still queued never shows
    QVERIFY(!pump.active());
    pump.drain();
    QCOMPARE(recording->beats.size(), size_t(5));

    // A router let go by its owner gets nothing more, though the pump was given it.
    pump.add_source(queue);
    app->visual_clicker.reset();
    const std::weak_ptr<RecordingRouter> released = recording;
    recording.reset();
    QVERIFY(released.expired());
    queue->push({1, 2});
    pump.drain();
    QCOMPARE(state->current_beat(), 3);  // nor does the tab's earlier router take over
}

QTEST_MAIN(TestFlashingDots)
#include "tst_flashing_dots.moc"
