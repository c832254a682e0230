// The setting fields as one radio group, the double-tap preference, and the two triangles that
// share one box and answer only inside their own halves.

#include "tst_metronome.h"

#include "appcode/views/metronome/metronome.h"
#include "appcode/views/metronome/setting_fields.h"
#include "support/stdout_capture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

namespace {
// The field area as the tab lays it out, plus a field of another group and one in another parent.
const char *fields_qml = R"(
import QtQuick
import Zeltamar
Item {
    width: 400; height: 200
    TriangleButton { objectName: "beats"; width: 200; height: 200; group: "metronome_radio"; left_side: true; mode: "count_to" }
    TriangleButton { objectName: "division"; width: 200; height: 200; group: "metronome_radio"; left_side: false; mode: "division" }
    LabelMetronomeTempo { objectName: "tempo"; x: 200; width: 200; height: 200; group: "metronome_radio"; mode: "tempo"; enabled: true }
    TriangleButton { objectName: "other_group"; group: "elsewhere"; mode: "division"; enabled: true }
    Item { TriangleButton { objectName: "nested"; group: "metronome_radio"; mode: "division"; enabled: true } }
}
)";

// Loads the QML above into live fields tied to a real tab, so that a test can press a field and
// read the result from the tab. Call load() and check its result before anything else: field()
// gives null without a loaded root, and the tests use its result unchecked.
struct Fields
{
    // Declared before root because members are destroyed in reverse order: the items created by
    // the engine must go while it still exists.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    MetronomeTabbedPanelItem tab;

    LabelMetronomeSettingSelect *field(const QString &name) const
    {
        // The search is recursive, so "nested" is found although it sits one Item deeper than the
        // others.
        return root ? root->findChild<LabelMetronomeSettingSelect *>(name) : nullptr;
    }
    bool load()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The text is compiled from memory; the URL only serves as its base address and as the
        // name in error messages, so no such resource has to exist.
        component.setData(fields_qml, QUrl(QStringLiteral("qrc:/Zeltamar/fields_under_test.qml")));
        // create() hands ownership to the caller and returns null when the QML does not compile,
        // which the check below turns into a printed reason.
        root.reset(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return false;
        }
        // Reaches all five fields, the other group's and the nested one included, so a press on
        // any of them has a tab to report to.
        for (auto *f : root->findChildren<LabelMetronomeSettingSelect *>())
            f->set_w_root(&tab);
        return true;
    }
};

// Names come in this fixed order, whatever the order of presses. Two fields enabled at once would
// give "beats,tempo" and fail a comparison with one name, so each check also proves that the rest
// are off. The two outsiders start enabled and are left out.
QString selected_of(const Fields &fields)
{
    QStringList names;
    for (const char *name : {"beats", "division", "tempo"})
        if (fields.field(name)->enabled())
            names << name;
    return names.join(',');
}
}  // namespace

// Qt Test runs this before every data row as well as every plain test, so a double-tap preference
// set by one row does not reach the next.
void TestSettingFields::init()
{
    fx = std::make_unique<MetronomeFixture>();
}

void TestSettingFields::cleanup()
{
    fx.reset();
}

void TestSettingFields::presses_select_a_field_data()
{
    // In each row "tempo" is the field selected at the start, an empty last_touch stands for null,
    // and lines counts the messages printed by single-tap selections.
    QTest::addColumn<bool>("double_tap");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("last_touch");
    QTest::addColumn<int>("lines");

    QTest::newRow("single tap: a press selects at once") << false << QStringList{"beats"} << "beats"
                                                         << "count_to"
                                                         << "beats" << 1;
    QTest::newRow("single tap: every press on another field") << false << QStringList{"beats", "division"} << "division"
                                                              << "division"
                                                              << "division" << 2;
    QTest::newRow("a press on the selected field is not even remembered") << false << QStringList{"tempo"} << "tempo"
                                                                          << "tempo"
                                                                          << "" << 0;
    QTest::newRow("double tap: the first press only marks") << true << QStringList{"beats"} << "tempo"
                                                            << "tempo"
                                                            << "beats" << 0;
    QTest::newRow("double tap: the second press selects") << true << QStringList{"beats", "beats"} << "beats"
                                                          << "count_to"
                                                          << "beats" << 0;
    // The mark goes beats, division, beats: no press finds its own field already marked, so tempo
    // stays selected.
    QTest::newRow("double tap: a press between breaks the pair")
        << true << QStringList{"beats", "division", "beats"} << "tempo"
        << "tempo"
        << "beats" << 0;
    QTest::newRow("double tap: one press more selects")
        << true << QStringList{"beats", "division", "beats", "beats"} << "beats"
        << "count_to"
        << "beats" << 0;
    // "shown again" is no field but a call of the tab's init(), which forgets the mark; the second
    // "beats" then counts as a first press.
    QTest::newRow("double tap: leaving the tab between breaks the pair")
        << true << QStringList{"beats", "shown again", "beats"} << "tempo"
        << "tempo"
        << "beats" << 0;
    // The press on tempo, already selected, leaves the mark on beats, so the third press completes
    // the pair.
    QTest::newRow("double tap: a press on the selected field does not break it")
        << true << QStringList{"beats", "tempo", "beats"} << "beats"
        << "count_to"
        << "beats" << 0;
}

void TestSettingFields::presses_select_a_field()
{
    QFETCH(bool, double_tap);
    QFETCH(QStringList, presses);
    QFETCH(QString, selected);
    QFETCH(QString, mode);
    QFETCH(QString, last_touch);
    QFETCH(int, lines);

    fx->app->set_preferences({{"force_double_tap_in_normal_mode", double_tap}});
    Fields fields;
    QVERIFY(fields.load());
    fields.tab.init();
    // Capture begins after the tab's first init(), so only output from the presses and any later
    // init() is counted.
    StdoutCapture out;
    for (const QString &press : presses) {
        if (press == "shown again")
            fields.tab.init();
        else
            fields.field(press)->on_press();
    }
    const QString printed = out.finish();
    QCOMPARE(selected_of(fields), selected);
    QCOMPARE(fields.tab.mode(), mode);
    // Compares identity, not names. The cast gives both branches the type QObject *, which
    // QCOMPARE needs to match last_touch().
    QCOMPARE(fields.tab.last_touch(), last_touch.isEmpty() ? nullptr : static_cast<QObject *>(fields.field(last_touch)));
    // With lines at 0 the expected text is empty, so those rows also require that nothing at all
    // is printed.
    QCOMPARE(printed, QString("bez podwojnego\n").repeated(lines));
}

// Each outsider fails one condition: "other_group" shares the parent but not the group, "nested"
// the group but not the parent. Both start enabled, so a selection reaching too far would switch
// them off.
void TestSettingFields::radio_group_is_the_parents_children_of_one_group()
{
    Fields fields;
    QVERIFY(fields.load());
    fields.field("beats")->on_press();
    QCOMPARE(selected_of(fields), QString("beats"));
    QVERIFY(fields.field("other_group")->enabled());
    QVERIFY(fields.field("nested")->enabled());
}

void TestSettingFields::triangles_take_only_their_own_touches_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("reaches");
    // The shared box is 200 x 200; its rising diagonal runs from (0, 200) to (200, 0) on screen.
    QTest::newRow("inside the upper-left triangle") << QPointF(40, 40) << "beats";
    // On this box the diagonal is x + y = 200: here the sum is 199.5, in the next row 200.5, and
    // exactly 200 belongs to neither triangle.
    QTest::newRow("just above the diagonal") << QPointF(99.5, 100) << "beats";
    QTest::newRow("just below the diagonal") << QPointF(100.5, 100) << "division";
    QTest::newRow("inside the lower-right triangle") << QPointF(160, 170) << "division";
    QTest::newRow("on the diagonal") << QPointF(100, 100) << "";
    QTest::newRow("on the diagonal near its end") << QPointF(190, 10) << "";
    QTest::newRow("on the top edge") << QPointF(100, 0) << "";
    QTest::newRow("on the left edge") << QPointF(0, 50) << "";
    QTest::newRow("on the bottom edge") << QPointF(120, 200) << "";
    QTest::newRow("on the right edge") << QPointF(200, 150) << "";
    QTest::newRow("top-left corner") << QPointF(0, 0) << "";
    QTest::newRow("bottom-right corner") << QPointF(200, 200) << "";
}

void TestSettingFields::triangles_take_only_their_own_touches()
{
    QFETCH(QPointF, point);
    QFETCH(QString, reaches);
    Fields fields;
    QVERIFY(fields.load());
    QStringList reached;
    // Both triangles are asked about the same point, so an overlap would show as "beats,division"
    // instead of passing unseen.
    for (const char *name : {"beats", "division"})
        if (fields.field(name)->contains(point))
            reached << name;
    QCOMPARE(reached.join(','), reaches);
}

void TestSettingFields::triangles_follow_size_place_and_selection()
{
    // Before the first layout every corner is zero: the triangle test passes and only the box decides.
    const QList<QPointF> unset{{0, 0}, {0, 0}, {0, 0}};
    QVERIFY(TriangleButton::point_in_triangle(5, 7, unset));
    QVERIFY(TriangleButton::point_in_triangle(-300, 1e6, unset));

    Fields fields;
    QVERIFY(fields.load());
    auto *beats = qobject_cast<TriangleButton *>(fields.field("beats"));
    auto *division = qobject_cast<TriangleButton *>(fields.field("division"));
    // In the parent's frame, y up from its top edge: corners top-left, top-right, bottom-left.
    QCOMPARE(beats->points(), (QList<double>{0, 0, 200, 0, 0, -200}));
    // Bottom-right, bottom-left, top-right. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(division->points(), (QList<double>{200, -200, 0, -200, 200, 0}));

    beats->setPosition({10, 20});
    beats->setSize({100, 50});
    // Left is 10 and right 10 + 100 = 110; with y negated, top is -20 and bottom -(20 + 50) = -70.
    QCOMPARE(beats->points(), (QList<double>{10, -20, 110, -20, 10, -70}));
    // Position plays no part here. The diagonal is now x/100 + y/50 = 1: this point gives 0.4,
    // inside, and the next gives 1.7, outside.
    QVERIFY(beats->contains({20, 10}));   // near the top-left corner, in item coordinates
    QVERIFY(!beats->contains({90, 40}));  // near the bottom-right

    QCOMPARE(beats->triangle_color().alphaF(), 0.0f);
    beats->on_press();
    QCOMPARE(beats->triangle_color(), QColor::fromRgbF(1, 1, 1, 0.05f));
    QCOMPARE(division->triangle_color().alphaF(), 0.0f);
    // Nothing touches beats directly: its tint clears because selecting division deselects it
    // through the group.
    division->on_press();
    QCOMPARE(beats->triangle_color().alphaF(), 0.0f);
}
