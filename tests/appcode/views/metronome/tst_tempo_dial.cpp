// The tempo field's dial: half steps from turns about its centre, the tab's tempo from whole
// values, the preference read at every event, and the grey segment's place on the border.

#include "tst_metronome.h"

#include "appcode/views/metronome/metronome.h"
#include "appcode/views/metronome/setting_fields.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <cmath>
#include <numbers>

namespace {
// Builds one dial field from QML, ties it to a real tab and feeds it touch points directly,
// without a window or real input events. A turn is measured from the angle between successive
// points, gathered in cumulative_rotation and turned into half steps of new_val; whole values go
// on to the tab, and tempo changes in the tab come back to new_val. Drawing is checked separately:
// update_view() turns angle and the item's size into active_edge, a list of x, y pairs with y up.
// A test must load() the dial before it touches anything else in it.
struct Dial
{
    // Declared before the field and so destroyed after it: the item must not outlive the engine it
    // was created in.
    QQmlEngine engine;
    std::unique_ptr<LabelMetronomeTempo> field;
    MetronomeTabbedPanelItem tab;

    bool load(QSizeF size)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import Zeltamar\nLabelMetronomeTempo { mode: 'tempo'; enabled: true }",
                          QUrl(QStringLiteral("qrc:/Zeltamar/dial_under_test.qml")));
        // Creation is split in two so that the tab and the size are in place before
        // completeCreate() finishes the item. A plain create() would complete it without either.
        field.reset(qobject_cast<LabelMetronomeTempo *>(component.beginCreate(engine.rootContext())));
        if (!field) {
            qWarning() << component.errorString();
            return false;
        }
        field->set_w_root(&tab);
        field->setSize(size);
        component.completeCreate();
        return true;
    }
};

// A point on the circle of radius r about the centre of a 200 x 200 dial, at a polar angle in
// degrees (counter-clockwise from the right, y up).
QPointF at_angle(double degrees, double r = 50)
{
    // at_angle(90) is (100, 150), straight above the centre. A smaller angle is a clockwise turn,
    // which raises the tempo.
    const double rad = degrees * std::numbers::pi / 180;
    return {100 + r * std::cos(rad), 100 + r * std::sin(rad)};
}
}  // namespace

void TestTempoDial::init()
{
    fx = std::make_unique<MetronomeFixture>();
}

void TestTempoDial::cleanup()
{
    fx.reset();
}

void TestTempoDial::turns_propose_half_steps_data()
{
    QTest::addColumn<int>("tempo");
    QTest::addColumn<QPointF>("down");
    QTest::addColumn<QList<QPointF>>("moves");
    QTest::addColumn<double>("new_val");
    QTest::addColumn<int>("expected_tempo");
    // What is left of the turn after a step, kept from 0 to below 1.5 degrees. It carries over, so
    // slow turns add up over several moves.
    QTest::addColumn<double>("accumulator");

    // 1.6 passes the 1.5 degrees needed for a step and leaves 0.1. The value 120.5 is not whole,
    // so the tab keeps 120.
    QTest::newRow("1.6 degrees clockwise: a half step up, the tab stays")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(88.4)} << 120.5 << 120 << 0.1;
    QTest::newRow("1.5 degrees more: the whole value reaches the tab")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(88.4), at_angle(86.9)} << 121.0 << 121 << 0.1;
    // One move gives one half step however far it goes. The rest is 10 - 6 x 1.5 = 1.0, so the
    // surplus turn is dropped, not saved for later moves.
    QTest::newRow("10 degrees in one move: one half step")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(80)} << 120.5 << 120 << 1.0;
    // The remainder is positive for downward turns too: -1.6 + 3.0 = 1.4.
    QTest::newRow("1.6 degrees counter-clockwise: down, the sum restarts under 1.5")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(91.6)} << 119.5 << 120 << 1.4;
    // Follows from that remainder: 1.4 plus a twitch of 0.12 is 1.52, enough for a step up, and
    // 0.02 is left.
    QTest::newRow("a small clockwise twitch right after proposes back up")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(91.6), at_angle(91.48)} << 120.0 << 120 << 0.02;
    // The plain difference is 358 degrees; it is wrapped to the short way round, and -2 + 3.0
    // leaves 1.0.
    QTest::newRow("179 to -179 degrees is 2 degrees counter-clockwise")
        << 120 << at_angle(179) << QList<QPointF>{at_angle(-179)} << 119.5 << 120 << 1.0;
    // Exact points: a difference of exactly 180 degrees is taken as it is, counter-clockwise.
    QTest::newRow("exactly 180 degrees is not wrapped")
        << 120 << QPointF(150, 100) << QList<QPointF>{QPointF(50, 100)} << 119.5 << 120 << 0.0;
    // The step is refused but its turn is used up: the sum falls to 0.1 just as it does when a
    // step is taken.
    QTest::newRow("at 300 a step up is dropped")
        << 300 << at_angle(90) << QList<QPointF>{at_angle(88.4)} << 300.0 << 300 << 0.1;
    QTest::newRow("at 30 a step down is dropped")
        << 30 << at_angle(90) << QList<QPointF>{at_angle(91.6)} << 30.0 << 30 << 1.4;
    QTest::newRow("the bound itself is taken")
        << 299 << at_angle(90) << QList<QPointF>{at_angle(88.4), at_angle(86.9)} << 300.0 << 300 << 0.1;
    QTest::newRow("a touch that goes down outside starts no drag")
        << 120 << QPointF(250, 100) << QList<QPointF>{at_angle(90), at_angle(80)} << 120.0 << 120 << 0.0;
    // Radius 400 lies outside the 200 x 200 field. Once a drag has begun, just the angle counts,
    // not the distance.
    QTest::newRow("a drag that leaves the field keeps counting")
        << 120 << at_angle(90) << QList<QPointF>{at_angle(88.4, 400), at_angle(86.9, 400)} << 121.0 << 121 << 0.1;
}

void TestTempoDial::turns_propose_half_steps()
{
    QFETCH(int, tempo);
    QFETCH(QPointF, down);
    QFETCH(QList<QPointF>, moves);
    QFETCH(double, new_val);
    QFETCH(int, expected_tempo);
    QFETCH(double, accumulator);

    Dial dial;
    QVERIFY(dial.load({200, 200}));
    dial.tab.state()->set_current_tempo(tempo);
    // The dial follows the tab's tempo before any touch, so each row starts from its own value.
    QCOMPARE(dial.field->new_val(), double(tempo));
    dial.field->on_touch_down(down);
    for (const QPointF &move : moves)
        dial.field->on_touch_move(move);
    QCOMPARE(dial.field->new_val(), new_val);
    QCOMPARE(dial.tab.state()->current_tempo(), expected_tempo);
    // The angles pass through sine and cosine, so the sum is compared within a tolerance.
    QVERIFY2(std::abs(dial.field->cumulative_rotation - accumulator) < 1e-6,
             qPrintable(QString::number(dial.field->cumulative_rotation)));
    dial.field->on_touch_up();
    QVERIFY(!dial.field->enable_drag);
}

void TestTempoDial::tab_tempo_changes_reach_the_dial()
{
    Dial dial;
    QVERIFY(dial.load({200, 200}));
    dial.field->on_touch_down(at_angle(90));
    dial.field->on_touch_move(at_angle(88.4));
    QCOMPARE(dial.field->new_val(), 120.5);
    // Minus, plus, tap tempo or a pedal: the dial goes on from the tab's tempo.
    dial.tab.more_tempo();
    // The tab goes from 120 to 121 and the dial takes that value over; its pending half step is
    // lost, or this would be 121.5.
    QCOMPARE(dial.field->new_val(), 121.0);
    // The drag is still on and measures from its last point: 1.6 degrees plus the 0.1 left over
    // make one more half step.
    dial.field->on_touch_move(at_angle(86.8));
    QCOMPARE(dial.field->new_val(), 121.5);
    QCOMPARE(dial.tab.state()->current_tempo(), 121);
}

void TestTempoDial::dial_switched_off_ignores_turns()
{
    Dial dial;
    QVERIFY(dial.load({200, 200}));
    QVERIFY(!dial.field->active_edge().isEmpty());
    fx->app->set_preferences({{"enable_tempo_dial", false}});
    dial.field->on_touch_down(at_angle(90));
    QVERIFY(!dial.field->enable_drag);
    dial.field->update_view();
    QVERIFY(dial.field->active_edge().isEmpty());

    // Read again at every event: on at the touch-down, off before the next move.
    fx->app->set_preferences({{"enable_tempo_dial", true}});
    dial.field->on_touch_down(at_angle(90));
    QVERIFY(dial.field->enable_drag);
    fx->app->set_preferences({{"enable_tempo_dial", false}});
    // Ten degrees would be enough for a step. The move is turned down although the drag had begun
    // while the dial was on.
    QVERIFY(!dial.field->on_touch_move(at_angle(80)));
    QCOMPARE(dial.field->new_val(), 120.0);
    // The release must end the drag with the dial off as well, or it would still be on when the
    // preference returns.
    dial.field->on_touch_up();
    QVERIFY(!dial.field->enable_drag);
    fx->app->set_preferences({{"enable_tempo_dial", true}});
    dial.field->update_view();
    QVERIFY(!dial.field->active_edge().isEmpty());
}

void TestTempoDial::segment_walks_the_border_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QList<double>>("points");
    const QSizeF square(200, 200);
    // At angle 0 the piece begins at x = 60 and is 100 long. The angle moves its start clockwise
    // by its share of the border: 45 degrees of 800 is 100, so the next row starts at x = 160.
    QTest::newRow("0: on the top edge") << square << 0.0 << QList<double>{60, 200, 160, 200};
    // 40 of the 100 fit before the corner and 60 go on down the right edge. A turned corner makes
    // two pieces, eight numbers, with the corner listed twice.
    QTest::newRow("45: round the top-right corner")
        << square << 45.0 << QList<double>{160, 200, 200, 200, 200, 200, 200, 140};
    QTest::newRow("90: down the right edge") << square << 90.0 << QList<double>{200, 140, 200, 40};
    QTest::newRow("135: round the bottom-right corner") << square << 135.0 << QList<double>{200, 40, 200, 0, 200, 0, 140, 0};
    QTest::newRow("180: along the bottom edge") << square << 180.0 << QList<double>{140, 0, 40, 0};
    QTest::newRow("225: round the bottom-left corner") << square << 225.0 << QList<double>{40, 0, 0, 0, 0, 0, 0, 60};
    QTest::newRow("270: up the left edge") << square << 270.0 << QList<double>{0, 60, 0, 160};
    QTest::newRow("315: round the top-left corner") << square << 315.0 << QList<double>{0, 160, 0, 200, 0, 200, 60, 200};
    // 342 degrees is 760 along the border; 60 + 760 - 800 = 20.
    QTest::newRow("342: past a full turn, on the top edge again") << square << 342.0 << QList<double>{20, 200, 120, 200};
    // 18 degrees is 40 along, so the piece runs from 100 to exactly 200. No second piece of length
    // zero may be added.
    QTest::newRow("ending exactly at a corner is one piece") << square << 18.0 << QList<double>{100, 200, 200, 200};
    // A flat field: the turn past the top-right corner runs beyond the short right edge.
    QTest::newRow("a continuation longer than the next edge")
        << QSizeF(200, 40) << 90.0 << QList<double>{180, 40, 200, 40, 200, 40, 200, -40};
}

void TestTempoDial::segment_walks_the_border()
{
    QFETCH(QSizeF, size);
    QFETCH(double, angle);
    QFETCH(QList<double>, points);
    Dial dial;
    QVERIFY(dial.load(size));
    dial.field->angle = angle;
    dial.field->update_view();
    const QList<double> &edge = dial.field->active_edge();
    // Compared first, since the loop below indexes the expected points by the size of the actual
    // edge.
    QCOMPARE(edge.size(), points.size());
    for (qsizetype i = 0; i < edge.size(); ++i)
        QVERIFY2(std::abs(edge[i] - points[i]) < 1e-9, qPrintable(QStringLiteral("point %1: %2").arg(i).arg(edge[i])));
}

void TestTempoDial::dial_of_no_size_draws_nothing()
{
    Dial dial;
    QVERIFY(dial.load({0, 0}));
    dial.field->angle = 45;
    dial.field->update_view();
    QVERIFY(dial.field->active_edge().isEmpty());
    QVERIFY(dial.field->edge_pieces().isEmpty());
    // The resize alone has to redraw the segment; update_view() is not called again. Angle 45
    // turns a corner, hence eight numbers.
    dial.field->setSize({200, 200});
    QCOMPARE(dial.field->active_edge().size(), 8);
    // Drawn in the item's own frame, y down: the top edge's piece lies at the top.
    QCOMPARE(dial.field->edge_pieces().first(), QRectF(159, -1, 42, 2));
}
