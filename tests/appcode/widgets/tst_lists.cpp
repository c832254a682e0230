// The lists: filling the detailed list and opening an element, a refill in place, the selection of the selectable and
// radio lists (first as rules, then tapped in a window), and a selection after the rows are replaced.

#include "appcode/widgets/lists.h"
#include "widget_scene.h"

#include <QAbstractItemModelTester>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

#include <stdexcept>

// Checks the lists at two levels: first on bare list objects and on the row model alone, then
// through QML scenes where clicks reach real row items. The helpers below build the rows and read
// the results back, with ids that differ from positions, so a result given as a position cannot
// pass for an id. Tests that need a window create the application object first and the scene after
// it. Warnings fail a test, so a QML error shows up even where no check looks for it.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// Rows with ids 100, 101, ... so an id is never mistaken for a position.
QList<QVariantMap> songs(int count)
{
    // These are the three keys populate_table() looks up; dropping "details" from one of these
    // rows is enough to make it throw.
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows << QVariantMap{{"id", 100 + i}, {"name", QStringLiteral("Song %1").arg(i)}, {"details", "120 BPM"}};
    return rows;
}

// Wraps plain ints as QVariants, so that expected ids compare directly with what get_selected()
// returns.
QVariantList ids(std::initializer_list<int> values)
{
    QVariantList list;
    for (int value : values)
        list << value;
    return list;
}

// "7:a 3:b" is a row of id 7 named a, then one of id 3 named b.
QList<QVariantMap> keyed_rows(const QString &layout)
{
    // The rows carry "idx", the key the model holds, and not the "id" that populate_table() takes
    // in. Each entry needs its colon, since at(1) is out of range without it; an empty layout
    // gives no rows.
    QList<QVariantMap> rows;
    for (const QString &entry : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList id_name = entry.split(QLatin1Char(':'));
        rows << QVariantMap{{"idx", id_name.at(0).toInt()}, {"name", id_name.at(1)}};
    }
    return rows;
}

// Reads the highlight through data() and its role, as a view does, one flag per row in row order.
QList<bool> highlights(const QAbstractItemModel &model)
{
    QList<bool> result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.index(row, 0).data(ListRowsModel::SelectedRole).toBool();
    return result;
}

}  // namespace

// QtTest runs init() and cleanup() around each test slot, and again around each row of a data
// table. A slot ending in _data only fills the table for the test of the same name.
class TestLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void populate_table_keeps_ids_and_order();
    void populate_table_stops_at_an_element_without_a_key();
    void rows_update_in_place_data();
    void rows_update_in_place();
    void touches_select_data();
    void touches_select();
    void replaced_rows_end_the_selection();

    void view_button_hands_the_id_to_the_owner();
    void tapped_rows_follow_the_selection();
    void highlight_follows_the_element_through_scrolling();

private:
    // Held here and not in the test, so that it outlives the scene, which is a local of the test.
    // Stays null in the tests that open no window.
    std::unique_ptr<WidgetsApp> app;
};

void TestLists::init()
{
    // Set before each test because QtTest forgets the pattern when a test function ends. The
    // pattern matches any message that is not empty.
    QTest::failOnWarning(QRegularExpression(".+"));
}

void TestLists::cleanup()
{
    // Runs after the test's locals are gone, also when a failed check returned early, so the scene
    // is destroyed before the application.
    app.reset();
}

void TestLists::populate_table_keeps_ids_and_order()
{
    // The ids 7, 3, 12 are neither sorted nor equal to positions, so a list that sorted its rows
    // or handed out positions would fail below.
    RVDetailedList list;
    list.populate_table(QList<QVariantMap>{{{"id", 7}, {"name", "b"}, {"details", "x"}, {"tempo", 90}},
                                           {{"id", 3}, {"name", "a"}, {"details", "y"}},
                                           {{"id", 12}, {"name", "c"}, {"details", ""}}});
    QCOMPARE(list.count(), 3);
    // The element's "id" comes back as "idx"; the other two keys keep their names.
    QCOMPARE(list.get(1), (QVariantMap{{"idx", 3}, {"name", "a"}, {"details", "y"}}));
    // value(0) gives an empty QVariant if nothing was emitted, which reads as 0 and fails the
    // comparison instead of crashing.
    QSignalSpy opened(&list, &RVDetailedList::opened);
    list.open_row(1);
    QCOMPARE(opened.value(0).value(0).toInt(), 3);  // the id, not the position

    list.populate_table(QList<QVariantMap>{});
    QCOMPARE(list.count(), 0);
}

void TestLists::populate_table_stops_at_an_element_without_a_key()
{
    // The two overloads report a missing key differently: the one taking a list of maps throws,
    // the one taking a QVariantList returns false. Both must leave the shown rows alone.
    RVDetailedList list;
    list.populate_table(songs(2));
    QList<QVariantMap> broken = songs(3);
    broken[2].remove("details");
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.populate_table(broken));
    QCOMPARE(list.count(), 2);  // the rows shown before stay
    QVERIFY(!list.populate_table(QVariantList{QVariantMap{{"name", "no id"}, {"details", ""}}}));
    QCOMPARE(list.count(), 2);

    // Two elements under one id cannot be matched to rows: the rows are built anew, all shown.
    QList<QVariantMap> twice = songs(3);
    // The ids are now 100, 101, 100.
    twice[2]["id"] = twice[0]["id"];
    // Created after the earlier fills, so the one reset counted below belongs to this call and
    // shows that the in-place update was not used.
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    list.populate_table(twice);
    QCOMPARE(list.count(), 3);
    QCOMPARE(resets.count(), 1);
}

void TestLists::rows_update_in_place_data()
{
    // Both layouts are written in the short form of keyed_rows().
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The ids the model reports as removed, inserted and changed, in the order reported.
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("inserted");
    QTest::addColumn<QList<int>>("changed");
    QTest::newRow("same rows: nothing reported") << "1:a 2:b 3:c"
                                                 << "1:a 2:b 3:c" << QList<int>{} << QList<int>{} << QList<int>{};
    QTest::newRow("renamed in its place") << "1:a 2:b 3:c"
                                          << "1:a 2:bb 3:c" << QList<int>{} << QList<int>{} << QList<int>{2};
    // A moved row is reported as removed and inserted again. Its new name arrives with the
    // insertion, so nothing is listed as changed.
    QTest::newRow("renamed to the top") << "1:a 2:b 3:c 4:d"
                                        << "4:_ 1:a 2:b 3:c" << QList<int>{4} << QList<int>{4} << QList<int>{};
    QTest::newRow("renamed to the end") << "1:a 2:b 3:c 4:d"
                                        << "2:b 3:c 4:d 1:z" << QList<int>{1} << QList<int>{1} << QList<int>{};
    QTest::newRow("added in the middle") << "1:a 2:c"
                                         << "1:a 5:b 2:c" << QList<int>{} << QList<int>{5} << QList<int>{};
    QTest::newRow("added at both ends") << "1:b"
                                        << "5:a 6:aa 1:b 7:c" << QList<int>{} << QList<int>{5, 6, 7} << QList<int>{};
    QTest::newRow("deleted") << "1:a 2:b 3:c 4:d"
                             << "1:a 4:d" << QList<int>{2, 3} << QList<int>{} << QList<int>{};
    // Rows 1 and 2 go, leaving 3, 4, 5; 9 enters before 5 and 1 returns at the end under its new
    // name. Only 4, renamed where it stands, counts as changed.
    QTest::newRow("everything at once") << "1:a 2:b 3:c 4:d 5:e"
                                        << "3:c 4:dd 9:da 5:e 1:z" << QList<int>{1, 2} << QList<int>{9, 1} << QList<int>{4};
    // Row 3 is the one that stays: 1 and 2 leave from above it, then 2 and 1 are inserted below
    // it.
    QTest::newRow("reversed: all but one leave and come back")
        << "1:a 2:b 3:c"
        << "3:c 2:b 1:a" << QList<int>{1, 2} << QList<int>{2, 1} << QList<int>{};
    QTest::newRow("every row new") << "1:a 2:b"
                                   << "3:c 4:d" << QList<int>{1, 2} << QList<int>{3, 4} << QList<int>{};
}

void TestLists::rows_update_in_place()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, inserted);
    QFETCH(QList<int>, changed);
    ListRowsModel model;
    // Checks the model's own consistency at each signal it sends, and reports a breach as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset_rows(keyed_rows(before));
    // Every row starts highlighted, so after the update a dark row can only be one that was
    // inserted.
    for (int row = 0; row < model.rowCount(); ++row)
        model.set_selected(row, true);

    // Looks the id up in the rows as they are at the moment of the call, which is why the signal
    // chosen in each handler below matters.
    auto id_at = [&](int row) { return model.rows().at(row).value("idx").toInt(); };
    QList<int> seen_removed, seen_inserted, seen_changed;
    // Uses the signal sent before the removal: afterwards these positions hold other rows, or
    // none, and the ids could not be read.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            seen_removed << id_at(row);
    });
    // Here the signal after the insertion is needed, since the new rows are not in the model
    // before it.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            seen_inserted << id_at(row);
    });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row)
            seen_changed << id_at(row);
    });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // A view's hold on a row that stays must follow it to its new place.
    const QPersistentModelIndex last_before = model.index(model.rowCount() - 1);
    // Noted before the update, because afterwards the index may have moved or become invalid.
    const int last_id = id_at(last_before.row());

    model.update_rows(keyed_rows(after), QStringLiteral("idx"));
    QCOMPARE(model.rows(), keyed_rows(after));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(seen_removed, removed);
    QCOMPARE(seen_inserted, inserted);
    QCOMPARE(seen_changed, changed);
    // A row that left and came back counts as new and loses its highlight: for "renamed to the
    // top" the ids 4, 1, 2, 3 must read false, true, true, true.
    QList<bool> selected_after;
    for (const QVariantMap &row : model.rows())
        selected_after << !inserted.contains(row.value("idx").toInt());
    QCOMPARE(highlights(model), selected_after);  // highlights stay with their rows
    // In "reversed" the last row, id 3, stays, and the index must follow it from position 2 to 0.
    // In "renamed to the top" id 4 is removed, so the index must be invalid even though a row with
    // that id is back.
    if (!removed.contains(last_id))
        QCOMPARE(id_at(last_before.row()), last_id);
    else
        QVERIFY(!last_before.isValid());
}

void TestLists::touches_select_data()
{
    // Touches are positions, the selection is ids in order of touch, and the highlights are by
    // position over six rows. Row 4 is the unselectable one.
    QTest::addColumn<bool>("radio");
    QTest::addColumn<QList<int>>("touches");
    QTest::addColumn<QVariantList>("selected");
    QTest::addColumn<QList<bool>>("lit");
    QTest::newRow("no touch: nothing selected")
        << false << QList<int>{} << QVariantList{} << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("many: in the order touched")
        << false << QList<int>{2, 5, 1} << ids({102, 105, 101}) << QList<bool>{false, true, true, false, false, true};
    QTest::newRow("many: a second touch takes a row out")
        << false << QList<int>{2, 5, 1, 5} << ids({102, 101}) << QList<bool>{false, true, true, false, false, false};
    // The second touch of 5 leaves 102, 101; the third appends 105 and does not restore its old
    // place in the middle.
    QTest::newRow("many: a third puts it back at the end")
        << false << QList<int>{2, 5, 1, 5, 5} << ids({102, 101, 105}) << QList<bool>{false, true, true, false, false, true};
    QTest::newRow("many: an unselectable row ignores touches")
        << false << QList<int>{4, 0} << ids({100}) << QList<bool>{true, false, false, false, false, false};
    QTest::newRow("radio: the last row touched")
        << true << QList<int>{1, 3} << ids({103}) << QList<bool>{false, false, false, true, false, false};
    // Unlike the list for many, a radio list does not take a row out when it is touched again.
    QTest::newRow("radio: the selected row again changes nothing")
        << true << QList<int>{1, 3, 3} << ids({103}) << QList<bool>{false, false, false, true, false, false};
    QTest::newRow("radio: back to the first")
        << true << QList<int>{1, 3, 3, 1} << ids({101}) << QList<bool>{false, true, false, false, false, false};
    QTest::newRow("radio: nothing touched")
        << true << QList<int>{} << QVariantList{} << QList<bool>{false, false, false, false, false, false};
}

void TestLists::touches_select()
{
    QFETCH(bool, radio);
    QFETCH(QList<int>, touches);
    QFETCH(QVariantList, selected);
    QFETCH(QList<bool>, lit);
    // Both lists are driven through their common base, so the same calls serve either rule.
    std::unique_ptr<SelectionList> list;
    if (radio)
        list = std::make_unique<RVRadioList>();
    else
        list = std::make_unique<RVSelectableList>();
    QList<QVariantMap> rows = songs(6);
    // The other rows have no "selectable" key at all and must still take touches.
    rows[4]["selectable"] = false;
    list->set_rows(rows);
    for (int row : touches)
        list->touch_row(row);
    QCOMPARE(list->get_selected(), selected);
    QCOMPARE(highlights(*list->model()), lit);
}

void TestLists::replaced_rows_end_the_selection()
{
    RVSelectableList list;
    list.set_rows(songs(6));
    for (int row : {5, 4, 1})
        list.touch_row(row);
    // Created after the touches, so it counts only what the replacement sends: one signal for the
    // whole selection, not one for each of the three rows.
    QSignalSpy selection(&list, &SelectionList::selected_nodes_changed);
    list.set_rows(songs(2));  // positions 5 and 4 would now point past the end
    QCOMPARE(list.get_selected(), QVariantList{});
    QCOMPARE(highlights(*list.model()), QList<bool>({false, false}));
    QCOMPARE(selection.count(), 1);
    // Row 1 was selected before the replacement too. Had its old entry survived, this touch would
    // take it out instead of selecting it.
    list.touch_row(1);
    QCOMPARE(list.get_selected(), ids({101}));
}

void TestLists::view_button_hands_the_id_to_the_owner()
{
    app = std::make_unique<WidgetsApp>();
    // The handler appends each id it is given to a property of the scene's root, which the test
    // reads back through the window.
    WidgetScene scene(R"(
        property var opened: []
        RVDetailedList {
            objectName: "rv_songs"; anchors.fill: parent
            open_handler: function(idx) { scene_root.opened = scene_root.opened.concat([idx]) }
        }
    )");
    auto *list = scene.find<RVDetailedList>("rv_songs");
    QVERIFY2(list, qPrintable(scene.errors()));
    QVERIFY(list->populate_table(QVariantList{QVariantMap{{"id", 7}, {"name", "Seven"}, {"details", "a"}},
                                              QVariantMap{{"id", 3}, {"name", "Three"}, {"details", "b"}},
                                              QVariantMap{{"id", 12}, {"name", "Twelve"}, {"details", "c"}}}));
    QQuickItem *row = nullptr;
    // The row items are made some time after the fill, so the lookup is repeated until one
    // appears; the assignment in the condition keeps the item found.
    QTRY_VERIFY((row = items_named(list, "row_1").value(0)));
    QCOMPARE(row->height(), 60.0);
    auto *button = row->findChild<QQuickItem *>("view_button");
    QVERIFY(button);
    scene.click(row, {0.3, 0.5});  // the row itself opens nothing
    scene.click(button);
    // One check for both clicks: a row that opened on the first click would add a second entry,
    // and a position in place of the id would give 1 instead of 3.
    QCOMPARE(scene.window()->property("opened").toList(), ids({3}));
}

void TestLists::tapped_rows_follow_the_selection()
{
    app = std::make_unique<WidgetsApp>();
    WidgetScene scene(R"(
        RVSelectableList { objectName: "songs"; width: parent.width / 2; height: parent.height }
        RVRadioList { objectName: "playlists"; x: parent.width / 2; width: parent.width / 2; height: parent.height }
    )");
    auto *songs_list = scene.find<RVSelectableList>("songs");
    auto *radio = scene.find<RVRadioList>("playlists");
    QVERIFY2(songs_list && radio, qPrintable(scene.errors()));
    songs_list->set_rows(songs(5));
    radio->set_rows(songs(5));
    // Finds the item anew at each use, so no pointer to a row item is kept between clicks. Gives
    // null while the row does not exist.
    auto row = [](QQuickItem *list, int index) { return items_named(list, QStringLiteral("row_%1").arg(index)).value(0); };
    // Row 4 is the last of the five, so both lists are waited for down to their end before
    // anything is clicked.
    QTRY_VERIFY(row(songs_list, 4) && row(radio, 4));
    QCOMPARE(row(songs_list, 0)->height(), 56.0);

    for (int index : {2, 4, 0})
        scene.click(row(songs_list, index));
    QCOMPARE(songs_list->get_selected(), ids({102, 104, 100}));
    QVERIFY(row(songs_list, 4)->property("selected").toBool());

    // The second tap on row 3 must leave it selected, and row 1 must have lost its highlight on
    // screen as well as in get_selected().
    for (int index : {1, 3, 3})
        scene.click(row(radio, index));
    QCOMPARE(radio->get_selected(), ids({103}));
    QVERIFY(!row(radio, 1)->property("selected").toBool());
    QVERIFY(row(radio, 3)->property("selected").toBool());
}

void TestLists::highlight_follows_the_element_through_scrolling()
{
    app = std::make_unique<WidgetsApp>();
    // With rows 56 high, as checked in the test above, under four fit into 200, while sixty need
    // 3360. The view therefore has to scroll to reach the last ones.
    WidgetScene scene(R"(RVSelectableList { objectName: "songs"; width: 300; height: 200 })");
    auto *list = scene.find<RVSelectableList>("songs");
    QVERIFY2(list, qPrintable(scene.errors()));
    list->set_rows(songs(60));
    list->touch_row(1);
    auto *view = list->findChild<QObject *>("rows_view");
    QVERIFY(view);
    // Several items can carry a row's name, some of them hidden; only a visible one tells what the
    // user sees.
    auto row_shown = [list](int index) -> QQuickItem * {
        for (QQuickItem *item : items_named(list, QStringLiteral("row_%1").arg(index)))
            if (item->isVisible())
                return item;
        return nullptr;
    };
    // Far enough that the first rows' views are taken for others, then back.
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    QTRY_VERIFY(row_shown(59));
    // Never touched, so a highlight here would have been left on a reused view by the row it
    // showed before.
    QVERIFY(!row_shown(59)->property("selected").toBool());
    QMetaObject::invokeMethod(view, "positionViewAtBeginning");
    QTRY_VERIFY(row_shown(1));
    QVERIFY(row_shown(1)->property("selected").toBool());
    // The neighbours are checked too, because a highlight tied to a view and not to its element
    // could come back one row off.
    QVERIFY(!row_shown(0)->property("selected").toBool());
    QVERIFY(!row_shown(2)->property("selected").toBool());
}

QTEST_MAIN(TestLists)
#include "tst_lists.moc"
