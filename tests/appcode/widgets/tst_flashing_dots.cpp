#include "appcode/utils/clickers/visual_clicker.h"
#include "appcode/widgets/flashing_dots.h"
#include "appcode/utils/clickers/clicker_test_support.h"

#include <QQmlEngineExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

// An owner of an accent pattern, as the metronome tab and the song form are.
class PatternOwner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<int> clicks_params MEMBER clicks_params NOTIFY clicks_params_changed)
public:
    QList<int> clicks_params{0, 1, 1, 1};
signals:
    void clicks_params_changed();
};

class TestFlashingDots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void colours_follow_strength_and_lit_data();
    void colours_follow_strength_and_lit();
    void lit_leaves_one_dot_lit_in_the_row();
    void lit_without_parent_changes_nothing();
    void blink_shows_given_strength_then_dims();
    void tap_cycles_strength_into_owner_pattern();
    void router_lights_metronome_row_and_flashes_concert_dot();

private:
    QList<FlashingPointLabelBase *> row_dots();
    std::unique_ptr<TestApp> app;
    std::unique_ptr<QmlScene> scene;
};

QColor hex(const char *text) { return QColor(QString::fromLatin1(text)); }

void TestFlashingDots::init()
{
    app = std::make_unique<TestApp>();
    scene = std::make_unique<QmlScene>();
    QVERIFY(scene->load("import QtQuick\nimport Zeltamar\n"
                        "Item { property string metronome_mode: 'metronome'; width: 400; height: 120\n"
                        "  Row { objectName: 'layout_metronome_flashing_points'\n"
                        "    FlashingPointLabel { strength: 0; width: 60; height: 60; clickable: true }\n"
                        "    FlashingPointLabel { strength: 1; index: 1 } FlashingPointLabel { strength: 2; index: 2 }\n"
                        "    FlashingPointLabel { strength: 3; index: 3 } } }"));
}

void TestFlashingDots::cleanup()
{
    scene.reset();
    app.reset();
}

QList<FlashingPointLabelBase *> TestFlashingDots::row_dots()
{
    QList<FlashingPointLabelBase *> dots;
    auto *row = scene->root->findChild<QQuickItem *>("layout_metronome_flashing_points");
    for (QQuickItem *child : row->childItems())
        dots << qobject_cast<FlashingPointLabelBase *>(child);
    return dots;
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
}

void TestFlashingDots::colours_follow_strength_and_lit()
{
    QFETCH(int, strength);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    FlashingPointLabelBase dot;
    dot.set_strength(strength);
    QCOMPARE(dot.color(), dark);
    dot.set_lighted_up(true);
    QCOMPARE(dot.color(), light);
    dot.set_strength((strength + 1) % 4);  // a lit dot recoloured to its new strength at once
    QCOMPARE(dot.color(), get_flashing_dot_color((strength + 1) % 4, true));
}

void TestFlashingDots::lit_leaves_one_dot_lit_in_the_row()
{
    const auto dots = row_dots();
    QCOMPARE(dots.size(), 4);
    dots[2]->lit();
    dots[0]->lit();  // posted after the first: runs after it
    QCOMPARE(dots[0]->lighted_up(), false);  // nothing happens before the GUI thread gets to it
    QTRY_VERIFY(dots[0]->lighted_up());
    for (int i = 1; i < 4; ++i) {
        QVERIFY(!dots[i]->lighted_up());
        QCOMPARE(dots[i]->color(), get_flashing_dot_color(i, false));
    }
    QCOMPARE(dots[0]->color(), hex("#222222"));
}

void TestFlashingDots::lit_without_parent_changes_nothing()
{
    FlashingPointLabelBase loose;
    loose.lit();
    loose.dimm_all();
    QTest::qWait(20);
    QVERIFY(!loose.lighted_up());
}

void TestFlashingDots::blink_shows_given_strength_then_dims()
{
    FlashingPointLabelBase dot;
    dot.set_strength(0);
    QElapsedTimer clock;
    clock.start();
    dot.blink(3);
    QTRY_COMPARE(dot.color(), hex("#D50100"));
    QCOMPARE(dot.strength(), 0);
    QTRY_COMPARE(dot.color(), hex("#000000"));
    QVERIFY2(clock.elapsed() >= FlashingPointLabelBase::blink_ms, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dot.lighted_up());

    // A second flash 30 ms after the first is cut short by the first one's dim.
    qint64 dimmed_at = -1;
    connect(&dot, &FlashingPointLabelBase::color_changed, this, [&] {
        if (dimmed_at < 0 && dot.color() == hex("#000000"))
            dimmed_at = clock.elapsed();
    });
    clock.restart();
    dot.blink(2);
    QTest::qWait(30);
    dot.blink(1);
    QTRY_VERIFY(dimmed_at >= 0);
    QVERIFY2(dimmed_at >= 50 && dimmed_at < 75, qPrintable(QString::number(dimmed_at)));
}

void TestFlashingDots::tap_cycles_strength_into_owner_pattern()
{
    PatternOwner owner;
    QSignalSpy changed(&owner, &PatternOwner::clicks_params_changed);
    auto *dot = row_dots()[0];
    dot->set_handler(&owner);
    QVERIFY(QTest::qWaitForWindowExposed(&scene->window));
    const QPoint centre = dot->mapToScene({dot->width() / 2, dot->height() / 2}).toPoint();
    for (int expected : {1, 2, 3, 0}) {
        QTest::mouseClick(&scene->window, Qt::LeftButton, {}, centre);
        QCOMPARE(dot->strength(), expected);
        QCOMPARE(owner.clicks_params.value(0), expected);
    }
    QCOMPARE(changed.count(), 4);

    auto *fixed = row_dots()[1];  // not clickable
    fixed->set_handler(&owner);
    fixed->on_release();
    QCOMPARE(fixed->strength(), 1);
    QCOMPARE(owner.clicks_params, (QList<int>{0, 1, 1, 1}));
}

void TestFlashingDots::router_lights_metronome_row_and_flashes_concert_dot()
{
    VisualClicker metronome(scene->root.get());
    const auto dots = row_dots();
    metronome.update(3, 1);
    QVERIFY(dots[2]->lighted_up());
    QCOMPARE(dots[2]->color(), get_flashing_dot_color(2, true));  // its own strength, not the event's
    metronome.update(5, 1);  // no such dot: the last one stays lit
    QVERIFY(dots[2]->lighted_up());
    metronome.update(1, 2);
    metronome.update(2, 1);  // two within a frame: the later wins
    QVERIFY(dots[1]->lighted_up() && !dots[0]->lighted_up() && !dots[2]->lighted_up());

    QmlScene concert_scene;
    QVERIFY(concert_scene.load("import QtQuick\nimport Zeltamar\n"
                               "Item { property string metronome_mode: 'concert'\n"
                               "  FlashingPointLabel { objectName: 'layout_concert_flashing_point'; strength: 0 } }"));
    VisualClicker concert(concert_scene.root.get());
    auto *header_dot = qobject_cast<FlashingPointLabelBase *>(concert.flashing_container());
    QVERIFY(header_dot);
    concert.update(4, 2);
    QCOMPARE(header_dot->color(), hex("#FFAB00"));
    QTRY_COMPARE(header_dot->color(), hex("#000000"));

    QObject other;
    other.setProperty("metronome_mode", "settings");
    VisualClicker ignoring(&other);
    ignoring.update(1, 1);  // nothing to do, nothing fails
    QVERIFY(!ignoring.flashing_container());
}

QTEST_MAIN(TestFlashingDots)
#include "tst_flashing_dots.moc"
