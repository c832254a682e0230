// The real tab in the program's window, driven by presses, releases and drags, with a recording
// engine and a stepped clock: the wiring from each control to the tab's rules, and the screens at
// both sizes in the three languages. Set ZELTAMAR_SCREENSHOTS to a folder to keep the pictures.

#include "tst_metronome.h"

#include "appcode/forms/popups/training_mode.h"
#include "appcode/views/metronome/metronome.h"
#include "appcode/views/metronome/setting_fields.h"
#include "appcode/widgets/flashing_dots.h"
#include "support/main_window.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {
QPoint centre_of(QQuickItem *item)
{
    return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
}

// A point of the item given as fractions of its width and height.
QPoint point_in(QQuickItem *item, double fx, double fy)
{
    return item->mapToScene({item->width() * fx, item->height() * fy}).toPoint();
}

QList<FlashingPointLabelBase *> dots_of(QQuickItem *row)
{
    QList<FlashingPointLabelBase *> dots;
    for (QQuickItem *child : row->childItems())
        if (auto *dot = qobject_cast<FlashingPointLabelBase *>(child))
            dots << dot;
    return dots;
}

QList<int> strengths_of(QQuickItem *row)
{
    QList<int> out;
    for (auto *dot : dots_of(row))
        out << dot->strength();
    return out;
}

QPointingDevice *touch_screen()
{
    static QPointingDevice *device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}
}  // namespace

void TestMetronomeView::init()
{
    fx = std::make_unique<MetronomeFixture>();
    fx->app->_init_translations(QStringLiteral("EN"));
}

void TestMetronomeView::cleanup()
{
    engine.reset();
    window = nullptr;
    fx.reset();
}

MetronomeTabbedPanelItem *TestMetronomeView::load(QSize size)
{
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    if (!window)
        return nullptr;
    if (size != window->size()) {
        window->resize(size);
        if (!QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 30000))
            return nullptr;
    }
    auto *tab = window->findChild<MetronomeTabbedPanelItem *>("tab_metronome");
    if (tab)
        tab->set_clock(&fx->clock);
    QCoreApplication::processEvents();  // the first row of dots is drawn at the next turn
    fx->engine->take();
    return tab;
}

void TestMetronomeView::layout_starts_with_its_ids_and_texts()
{
    QTest::failOnWarning(QRegularExpression(".+"));
    auto *tab = load();
    QVERIFY(tab);
    for (const char *id : {"layout_metronome_flashing_points", "layout_metronome_footer", "label_metronome_current_count_to",
                           "label_metronome_current_division", "label_metronome_current_tempo", "button_metronome_minus",
                           "button_metronome_plus", "button_metronome_lock", "button_metronome_tap_tempo",
                           "button_metronome_favorite", "button_metronome_change_by", "button_metronome_play_pause"})
        QVERIFY2(window->findChild<QQuickItem *>(id), id);
    auto text_of = [this](const char *id) { return window->findChild<QQuickItem *>(id)->property("text").toString(); };
    QCOMPARE(text_of("label_metronome_current_count_to"), QString("4"));
    QCOMPARE(text_of("label_metronome_current_division"), QString("4"));
    QCOMPARE(text_of("label_metronome_current_tempo"), QString("120"));
    // Minus and plus draw their own characters, 50 px high.
    for (auto [id, glyph] : {std::pair{"button_metronome_minus", "-"}, std::pair{"button_metronome_plus", "+"}}) {
        QCOMPARE(text_of(id), QString(glyph));
        auto *drawn = window->findChild<QQuickItem *>(id)->property("contentItem").value<QQuickItem *>();
        QVERIFY2(drawn, id);
        QCOMPARE(drawn->property("text").toString(), QString(glyph));
        QCOMPARE(drawn->property("font").value<QFont>().pixelSize(), 50);
    }
    auto *tempo = window->findChild<LabelMetronomeTempo *>("label_metronome_current_tempo");
    QVERIFY(tempo->enabled());
    QVERIFY(!window->findChild<LabelMetronomeSettingSelect *>("label_metronome_current_count_to")->enabled());
    QCOMPARE(tempo->new_val(), 120.0);
    QVERIFY(!tempo->edge_pieces().isEmpty());  // the init drew the dial's segment

    // The footer at start: white lock, white star, "±1", the white play glyph.
    const QColor white(Qt::white);
    for (auto [id, icon] : {std::pair{"button_metronome_lock", QStringLiteral("\uf023")},
                            std::pair{"button_metronome_favorite", QStringLiteral("\uf005")},
                            std::pair{"button_metronome_change_by", QStringLiteral("\u00b11")},
                            std::pair{"button_metronome_play_pause", QStringLiteral("\uf04b")},
                            std::pair{"button_metronome_tap_tempo", QStringLiteral("\uf0a6")}}) {
        auto *button = window->findChild<QQuickItem *>(id);
        QCOMPARE(button->property("icon").toString(), icon);
        QCOMPARE(button->property("color").value<QColor>(), white);
    }
    QCOMPARE(window->findChild<QQuickItem *>("button_metronome_play_pause")->property("label").toString(), QString("play"));
    auto *row = window->findChild<QQuickItem *>("layout_metronome_flashing_points");
    QCOMPARE(strengths_of(row), (QList<int>{2, 1, 1, 1}));
}

void TestMetronomeView::plus_press_steps_and_release_anywhere_ends_the_hold_data()
{
    QTest::addColumn<bool>("by_pedal");
    QTest::addColumn<QString>("release_on");
    QTest::addColumn<int>("expected");
    QTest::newRow("screen press released on the plus button") << false << "button_metronome_plus" << 126;
    QTest::newRow("screen press released over the tempo field") << false << "label_metronome_current_tempo" << 126;
    QTest::newRow("pedal hold ended by a tap on the footer's free space") << true << "footer_gap" << 126;
    QTest::newRow("pedal hold ended by a tap on the tempo field") << true << "label_metronome_current_tempo" << 126;
    // The tap is a step of its own, then its release ends both holds.
    QTest::newRow("pedal hold ended by a tap on the minus button") << true << "button_metronome_minus" << 125;
}

void TestMetronomeView::plus_press_steps_and_release_anywhere_ends_the_hold()
{
    QFETCH(bool, by_pedal);
    QFETCH(QString, release_on);
    QFETCH(int, expected);
    auto *tab = load();
    QVERIFY(tab);
    auto *plus = window->findChild<QQuickItem *>("button_metronome_plus");
    QPoint release_at;
    if (release_on == "footer_gap") {
        auto *footer = window->findChild<QQuickItem *>("layout_metronome_footer");
        release_at = point_in(footer, 0.62, 0.5);  // between "change by" and play: no control there
    } else {
        release_at = centre_of(window->findChild<QQuickItem *>(release_on));
    }

    if (by_pedal) {
        tab->command_mapping(PedalFunction::plus, PedalState::press);
    } else {
        QTest::mousePress(window, Qt::LeftButton, {}, centre_of(plus));
    }
    QCOMPARE(tab->state()->current_tempo(), 121);
    fx->clock.advance(1.05);
    QCOMPARE(tab->state()->current_tempo(), 126);
    if (by_pedal) {
        QTest::mouseClick(window, Qt::LeftButton, {}, release_at);
    } else {
        QTest::mouseMove(window, release_at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, release_at);
    }
    QVERIFY(!tab->button_hold());
    fx->clock.advance(2.0);
    QCOMPARE(tab->state()->current_tempo(), expected);
    QCOMPARE(window->findChild<QQuickItem *>("label_metronome_current_tempo")->property("text").toString(),
             QString::number(expected));
}

void TestMetronomeView::touch_buttons_take_their_own_finger_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("rest_on");  // where another finger lies the whole time; empty: none
    QTest::addColumn<bool>("slide_off");   // the finger leaves the button before it lifts
    QTest::addColumn<double>("held");      // seconds the finger stays down
    QTest::addColumn<int>("tempo");
    QTest::addColumn<int>("change_by");
    QTest::addColumn<int>("tab");
    QTest::newRow("plus, one finger") << "button_metronome_plus"
                                      << "" << false << 0.0 << 121 << 1 << 0;
    QTest::newRow("minus held, one finger") << "button_metronome_minus"
                                            << "" << false << 1.05 << 114 << 1 << 0;
    QTest::newRow("change by, one finger") << "button_metronome_change_by"
                                           << "" << false << 0.0 << 120 << 5 << 0;
    QTest::newRow("tab header, one finger") << "header_tab_concert"
                                            << "" << false << 0.0 << 120 << 1 << 1;
    QTest::newRow("plus held, a finger on the footer's free space") << "button_metronome_plus"
                                                                    << "footer_gap" << false << 1.05 << 126 << 1 << 0;
    QTest::newRow("minus, a finger on the tempo field") << "button_metronome_minus"
                                                        << "label_metronome_current_tempo" << false << 0.0 << 119 << 1 << 0;
    QTest::newRow("plus, a finger on the shown tab's header") << "button_metronome_plus"
                                                              << "header_tab_metronome" << false << 0.0 << 121 << 1 << 0;
    // The resting finger is a press of its own: lifted last over "change by", it toggles the step.
    QTest::newRow("minus, a finger on change by") << "button_metronome_minus"
                                                  << "button_metronome_change_by" << false << 0.0 << 119 << 5 << 0;
    QTest::newRow("change by, a finger on the tempo field")
        << "button_metronome_change_by"
        << "label_metronome_current_tempo" << false << 0.0 << 120 << 5 << 0;
    QTest::newRow("tab header, a finger on the plus button") << "header_tab_concert"
                                                             << "button_metronome_plus" << false << 0.0 << 121 << 1 << 1;
    // Hidden with its tab while the finger lies on it, a button takes no click from the lift.
    QTest::newRow("tab header, a finger on change by") << "header_tab_concert"
                                                       << "button_metronome_change_by" << false << 0.0 << 120 << 1 << 1;
    // Lifted elsewhere: no click; a held plus stops with the lift.
    QTest::newRow("plus slid off") << "button_metronome_plus"
                                   << "" << true << 0.0 << 121 << 1 << 0;
    QTest::newRow("change by slid off") << "button_metronome_change_by"
                                        << "" << true << 0.0 << 120 << 1 << 0;
    QTest::newRow("tab header slid off") << "header_tab_concert"
                                         << "" << true << 0.0 << 120 << 1 << 0;
    QTest::newRow("change by slid off, a finger on the tempo field")
        << "button_metronome_change_by"
        << "label_metronome_current_tempo" << true << 0.0 << 120 << 1 << 0;
}

void TestMetronomeView::touch_buttons_take_their_own_finger()
{
    QFETCH(QString, button);
    QFETCH(QString, rest_on);
    QFETCH(bool, slide_off);
    QFETCH(double, held);
    QFETCH(int, tempo);
    QFETCH(int, change_by);
    QFETCH(int, tab);
    auto *metronome = load(QSize(480, 320));
    QVERIFY(metronome);
    auto *pressed = window->findChild<QQuickItem *>(button);
    QVERIFY(pressed);
    const QPoint footer_gap = point_in(window->findChild<QQuickItem *>("layout_metronome_footer"), 0.62, 0.5);
    auto place_of = [&](const QString &name) {
        return name == "footer_gap" ? footer_gap : centre_of(window->findChild<QQuickItem *>(name));
    };
    QPointingDevice *device = touch_screen();
    const int resting = 0;
    const int tapping = 1;
    // One event from the screen: the tapping finger does what it does, the resting one lies still.
    auto touch = [&](QEventPoint::State state, QPoint at) {
        QTest::QTouchEventSequence event = QTest::touchEvent(window, device, false);
        if (!rest_on.isEmpty())
            event.stationary(resting);
        if (state == QEventPoint::Pressed)
            event.press(tapping, at);
        else if (state == QEventPoint::Updated)
            event.move(tapping, at);
        else
            event.release(tapping, at);
        event.commit();
    };

    // The fingers lift before any check, so that a failure leaves none down for the next row.
    if (!rest_on.isEmpty())
        QTest::touchEvent(window, device).press(resting, place_of(rest_on));
    touch(QEventPoint::Pressed, centre_of(pressed));
    const bool down_on_press = pressed->property("down").toBool();
    fx->clock.advance(held);
    QPoint lift_at = centre_of(pressed);
    bool down_off_the_button = false;
    if (slide_off) {
        lift_at = footer_gap;
        touch(QEventPoint::Updated, lift_at);
        // Moves reach the items with the next frame.
        down_off_the_button = !QTest::qWaitFor([&] { return !pressed->property("down").toBool(); });
    }
    touch(QEventPoint::Released, lift_at);
    const bool down_after_the_lift = pressed->property("down").toBool();
    if (!rest_on.isEmpty())
        QTest::touchEvent(window, device).release(resting, place_of(rest_on));
    QVERIFY(down_on_press);
    QVERIFY(!down_off_the_button);
    QVERIFY(!down_after_the_lift);
    fx->clock.advance(2.0);  // no hold goes on after the lift

    QCOMPARE(metronome->state()->current_tempo(), tempo);
    QCOMPARE(metronome->change_by(), change_by);
    QCOMPARE(window->findChild<QObject *>("hub")->property("current_index").toInt(), tab);
}

void TestMetronomeView::play_press_drives_the_engine()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *play = window->findChild<QQuickItem *>("button_metronome_play_pause");
    QTest::mousePress(window, Qt::LeftButton, {}, centre_of(play));  // acts on the press itself
    QVERIFY(tab->play());
    QCOMPARE(fx->engine->take(), QStringList{"start 120 [2, 1, 1, 1] 4"});
    QCOMPARE(play->property("icon").toString(), QStringLiteral("\uf04c"));
    QCOMPARE(play->property("color").value<QColor>(), QColor(Qt::red));
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre_of(play));
    QVERIFY(tab->play());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(play));
    QVERIFY(!tab->play());
    QCOMPARE(fx->engine->take(), QStringList{"stop"});
    QCOMPARE(play->property("icon").toString(), QStringLiteral("\uf04b"));
}

void TestMetronomeView::beats_field_press_and_plus_rebuild_the_dots()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *beats = window->findChild<LabelMetronomeSettingSelect *>("label_metronome_current_count_to");
    auto *row = window->findChild<QQuickItem *>("layout_metronome_flashing_points");
    QTest::mouseClick(window, Qt::LeftButton, {}, point_in(beats, 0.2, 0.2));
    QCOMPARE(tab->mode(), QString("count_to"));
    QVERIFY(beats->enabled());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(window->findChild<QQuickItem *>("button_metronome_plus")));
    QCOMPARE(fx->engine->take(), QStringList{"set_clicks [2, 1, 1, 1, 1]"});
    QCOMPARE(beats->property("text").toString(), QString("5"));
    QTRY_COMPARE(strengths_of(row), (QList<int>{2, 1, 1, 1, 1}));
    fx->clock.advance(2.0);  // no repeat in this mode
    QCOMPARE(tab->state()->count_to(), 5);
}

void TestMetronomeView::triangle_presses_reach_their_own_field_data()
{
    QTest::addColumn<QPointF>("where");  // fractions of the shared box
    QTest::addColumn<QString>("mode");
    QTest::newRow("upper-left corner region") << QPointF(0.2, 0.25) << "count_to";
    QTest::newRow("just above the diagonal") << QPointF(0.46, 0.5) << "count_to";
    QTest::newRow("just below the diagonal") << QPointF(0.54, 0.5) << "division";
    QTest::newRow("lower-right corner region") << QPointF(0.8, 0.75) << "division";
}

void TestMetronomeView::triangle_presses_reach_their_own_field()
{
    QFETCH(QPointF, where);
    QFETCH(QString, mode);
    auto *tab = load();
    QVERIFY(tab);
    auto *box = window->findChild<QQuickItem *>("label_metronome_current_division");
    QTest::mouseClick(window, Qt::LeftButton, {}, point_in(box, where.x(), where.y()));
    QCOMPARE(tab->mode(), mode);
    const char *selected = mode == "count_to" ? "label_metronome_current_count_to" : "label_metronome_current_division";
    QVERIFY(window->findChild<LabelMetronomeSettingSelect *>(selected)->enabled());
    QVERIFY(!window->findChild<LabelMetronomeSettingSelect *>("label_metronome_current_tempo")->enabled());
}

void TestMetronomeView::selected_field_shows_its_triangle_each_time()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *box = window->findChild<QQuickItem *>("label_metronome_current_division");
    // Inside each field's triangle, clear of its number and of the split.
    const QPoint in_beats = point_in(box, 0.1, 0.75), in_division = point_in(box, 0.9, 0.25);
    const QImage unselected = window->grabWindow();
    auto shade_at = [this](QPoint at) { return window->grabWindow().pixel(at); };

    QTest::mouseClick(window, Qt::LeftButton, {}, point_in(box, 0.2, 0.25));
    QCOMPARE(tab->mode(), QString("count_to"));
    QTRY_VERIFY(shade_at(in_beats) != unselected.pixel(in_beats));
    const QRgb lit = shade_at(in_beats);
    QCOMPARE(shade_at(in_division), unselected.pixel(in_division));

    QTest::mouseClick(window, Qt::LeftButton, {}, point_in(box, 0.8, 0.75));
    QCOMPARE(tab->mode(), QString("division"));
    QTRY_COMPARE(shade_at(in_beats), unselected.pixel(in_beats));
    QVERIFY(shade_at(in_division) != unselected.pixel(in_division));

    // Painted again when it shows again.
    QTest::mouseClick(window, Qt::LeftButton, {}, point_in(box, 0.2, 0.25));
    QTRY_COMPARE(shade_at(in_beats), lit);
    QCOMPARE(shade_at(in_division), unselected.pixel(in_division));
}

void TestMetronomeView::dial_drag_turns_the_tempo()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *tempo = window->findChild<LabelMetronomeTempo *>("label_metronome_current_tempo");
    const double r = std::min(tempo->width(), tempo->height()) * 0.4;
    auto on_circle = [&](double degrees) {
        const double rad = degrees * std::numbers::pi / 180;
        // Polar angle counter-clockwise, as on paper; the screen's y runs down.
        return tempo->mapToScene({tempo->width() / 2 + r * std::cos(rad), tempo->height() / 2 - r * std::sin(rad)})
            .toPoint();
    };
    const QList<QRectF> segment_before = tempo->edge_pieces();
    QTest::mousePress(window, Qt::LeftButton, {}, on_circle(90));
    for (int step = 1; step <= 30; ++step)  // a quarter turn clockwise, 3 degrees a move
        QTest::mouseMove(window, on_circle(90 - 3 * step));
    QCOMPARE(tab->state()->current_tempo(), 135);
    QVERIFY(tempo->edge_pieces() != segment_before);  // the segment walked on
    // However far one move turns, it proposes one half step.
    QTest::mouseMove(window, on_circle(-60));
    QCOMPARE(tempo->new_val(), 135.5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, on_circle(-60));
    // Back the other way: each downward half step after the first needs nearly 3 degrees.
    QTest::mousePress(window, Qt::LeftButton, {}, on_circle(0));
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(window, on_circle(3 * step));
    QTest::mouseRelease(window, Qt::LeftButton, {}, on_circle(60));
    QVERIFY(tab->state()->current_tempo() < 135);
    QCOMPARE(tempo->property("text").toString(), QString::number(tab->state()->current_tempo()));
}

void TestMetronomeView::tap_button_and_star_in_the_window()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *tap = window->findChild<QQuickItem *>("button_metronome_tap_tempo");
    auto *star = window->findChild<QQuickItem *>("button_metronome_favorite");
    tab->state()->set_current_tempo(100);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(tap));
    QCOMPARE(tap->property("color").value<QColor>(), QColor(Qt::red));
    fx->clock.advance(0.5);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(tap));
    // A tap counts from its event's stamp, which lies the time the window took to handle it
    // before the test clock's now: a millisecond or two on a busy machine.
    QVERIFY2(qAbs(tab->state()->current_tempo() - 120) <= 1, qPrintable(QString::number(tab->state()->current_tempo())));
    fx->clock.advance(2.0);
    QCOMPARE(tap->property("color").value<QColor>(), QColor(Qt::white));

    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(star));
    QCOMPARE(star->property("color").value<QColor>(), QColor(Qt::red));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(star));
    QVERIFY(tab->favorites()->busy());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(star));  // taken by nothing until the list is read
    fx->clock.advance(0.1);
    QVERIFY(!tab->favorites()->busy());
    QCOMPARE(star->property("color").value<QColor>(), QColor(Qt::white));
    QVERIFY(tab->favorites()->favorite_list().isEmpty());
}

void TestMetronomeView::finger_taps_count_from_their_release()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *tap = window->findChild<QQuickItem *>("button_metronome_tap_tempo");
    tab->state()->set_current_tempo(100);
    // The window system stamps its events on its own clock (here the steady one, in milliseconds).
    // The test clock is tied to the steady one at the first stamp, so the taps' times come from
    // their stamps alone, not from the pace at which a busy machine lets the test run.
    using namespace std::chrono;
    const auto steady_ms = [] {
        return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    const auto click = [&](quint64 stamp) {
        const QPoint at = centre_of(tap);
        for (const auto &[type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                            std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons()}}) {
            QMouseEvent event(type, at, at, window->mapToGlobal(at), Qt::LeftButton, buttons, {});
            event.setTimestamp(stamp);
            QCoreApplication::sendEvent(window, &event);
        }
    };
    const quint64 first = steady_ms();
    fx->clock.tie_steady(steady_clock::time_point(milliseconds(first)));
    click(first);
    QCOMPARE(tap->property("color").value<QColor>(), QColor(Qt::red));
    // The second tap released 0.49 s after the first, and handled at least 0.2 s after its release
    // (no event is handled before it happens, so the steady clock must have gone past it), 0.69 s
    // after the first on the test clock: its time is its release, 0.49 s apart (122.4).
    const quint64 handled_first = steady_ms();
    QVERIFY(QTest::qWaitFor([&] { return steady_ms() >= handled_first + 690; }, 60000));
    fx->clock.advance(0.69);
    click(first + 490);
    QCOMPARE(tab->state()->current_tempo(), 122);
}

void TestMetronomeView::dot_tap_cycles_its_accent()
{
    auto *tab = load();
    QVERIFY(tab);
    auto *row = window->findChild<QQuickItem *>("layout_metronome_flashing_points");
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(dots_of(row).at(1)));
    QCOMPARE(tab->state()->clicks_params(), (QList<int>{2, 2, 1, 1}));
    QCOMPARE(fx->engine->take(), QStringList{"set_clicks [2, 2, 1, 1]"});
    QTRY_COMPARE(strengths_of(row), (QList<int>{2, 2, 1, 1}));
}

void TestMetronomeView::training_popup_rows_start_off()
{
    auto *tab = load();
    QVERIFY(tab);
    QVERIFY(!window->findChild<QObject *>("button_metronome_training"));  // nothing opens it on screen
    tab->training()->training_button();
    QObject *popup = window->findChild<QObject *>("popup_configure_training_mode");
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    const auto rows = window->findChildren<TrainingSwitchDescription *>();
    QCOMPARE(rows.size(), 4);
    for (auto *row : rows)
        QCOMPARE(row->switch_state(), QVariant(false));
    if (const QByteArray folder = qgetenv("ZELTAMAR_SCREENSHOTS"); !folder.isEmpty())
        QVERIFY(window->grabWindow().save(QString::fromLocal8Bit(folder) + "/metronome_training_popup.png"));
    auto *start = window->findChild<QQuickItem *>("button_training_start");
    QVERIFY(start);
    QTest::mousePress(window, Qt::LeftButton, {}, centre_of(start));
    QVERIFY(!tab->training()->training_popup()->is_open());
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre_of(start));
    QTRY_VERIFY(!popup->property("visible").toBool());
}

void TestMetronomeView::screens_fit_while_playing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    for (const QSize size : {QSize(800, 360), QSize(480, 320)})
        for (const char *language : {"EN", "PL", "DE"})
            QTest::addRow("%dx%d %s", size.width(), size.height(), language) << size << QString(language);
}

void TestMetronomeView::screens_fit_while_playing()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    fx->app->_init_translations(language);
    auto *tab = load(size);
    QVERIFY(tab);
    // Playing, with a long bar and the second beat lit, the step at 5 and a favourite stored.
    tab->set_mode("count_to");
    for (int i = 0; i < 8; ++i)
        tab->button_plus();
    tab->stop_hold_button();
    tab->set_mode("tempo");
    tab->change_by_toggle();
    tab->toggle_favorite();
    tab->play_pause();
    QTRY_COMPARE(dots_of(window->findChild<QQuickItem *>("layout_metronome_flashing_points")).size(), 12);
    QVERIFY(fx->app->visual_clicker);
    fx->app->visual_clicker->update(2, 1);
    QCoreApplication::processEvents();

    const QRectF screen(0, 0, size.width(), size.height());
    QStringList cut;
    const auto items = tab->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0 || item->parentItem() == nullptr)
            continue;
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!screen.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown))
            cut << QStringLiteral("%1 %2 outside").arg(item->metaObject()->className(), item->objectName());
        if (item->property("truncated").toBool())
            cut << QStringLiteral("%1 '%2' truncated")
                       .arg(item->metaObject()->className(), item->property("text").toString());
        const QVariant content_width = item->property("contentWidth");
        // A text may shrink itself to fit (the kit's captions scale down): what shows must fit.
        if (item->inherits("QQuickText") && content_width.toDouble() * item->scale() > item->width() + 1)
            cut << QStringLiteral("'%1' wider than its box").arg(item->property("text").toString());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    const QByteArray folder = qgetenv("ZELTAMAR_SCREENSHOTS");
    if (!folder.isEmpty()) {
        const QImage picture = window->grabWindow();
        QVERIFY(picture.save(QStringLiteral("%1/metronome_%2x%3_%4.png")
                                 .arg(QString::fromLocal8Bit(folder))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(language)));
    }
}
