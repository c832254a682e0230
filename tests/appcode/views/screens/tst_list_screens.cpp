// The song and playlist list screens in the real window: what they show from the store, the
// forms their buttons open, and the refresh after a form saved, which leaves the list where it was.

#include "tests/appcode/forms/popups/library_testing.h"

#include "appcode/forms/popups/playlists.h"
#include "appcode/forms/popups/songs.h"
#include "appcode/services/library_service.h"
#include "appcode/views/screens/list_screens.h"
#include "appcode/widgets/lists.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>

// Runs the song and playlist list screens in a real window against a library that each test fills
// first, then compares the rows of the list called rv_songs with the store or with names written
// out. LibraryWindow opens the screens, finds items by object name and sends clicks and typing,
// while the helpers at the top read the list's data and the rows really in sight. Long lists
// arrive in parts, so the later tests set their sizes by first_part and later_part of
// ListScreenSongs. Steps that depend on animation or loading wait with the QTRY macros; plain
// compares mark what must already hold at that moment.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {
// Reads the list's data rather than its drawn items, so rows outside the view count too. A row
// without the key gives an empty string instead of being left out, which keeps the result's
// indexes equal to the row numbers.
QStringList column(RVDetailedList *list, const char *key)
{
    QStringList values;
    for (const QVariant &row : list->rows())
        values << row.toMap().value(QString::fromLatin1(key)).toString();
    return values;
}

// The names in the rows the list's view shows, top to bottom.
QStringList names_in_sight(QQuickItem *view)
{
    auto *content = view->property("contentItem").value<QQuickItem *>();
    // Keyed by the row's top edge, because the order of child items need not follow the order on
    // screen; QMap hands the values back sorted by key, from top to bottom.
    QMap<qreal, QString> rows;
    for (QQuickItem *row : content->childItems()) {
        // Measured in the view's coordinates, so scrolling is already included. A row cut by an
        // edge still counts, while one that only touches the edge does not.
        const QRectF place = row->mapRectToItem(view, {0, 0, row->width(), row->height()});
        if (!row->isVisible() || !row->objectName().startsWith(QLatin1String("row_")) || place.bottom() <= 0
            || place.top() >= view->height())
            continue;
        // The name sits on an item somewhere inside the row, recognised by having a "details"
        // property, so the search goes through all descendants.
        for (QQuickItem *cell : row->findChildren<QQuickItem *>())
            if (cell->metaObject()->indexOfProperty("details") >= 0)
                rows.insert(place.top(), cell->property("name").toString());
    }
    return rows.values();
}

// `total` listed songs stored out of their name order, a favourite after every tenth, and where
// a part of the screen's reading ends and the next begins, two names that differ only in case.
void store_songs(int total)
{
    // Places where a later part starts. The song there takes the name of the one before it in
    // capitals, so the pair straddles the boundary and a continuation that handles case
    // differently from the sort would skip or repeat a song.
    QSet<int> twins;
    for (int end = ListScreenSongs::first_part; end < total; end += ListScreenSongs::later_part)
        twins << end;
    QVariantList songs;
    for (int place = 0; place < total; ++place) {
        // The number is padded to five digits so that text order equals number order: 00009 comes
        // before 00010. At a twin place the number is that of place - 1, so the place's own number
        // is never used.
        QString name = QStringLiteral("Song %1").arg(twins.contains(place) ? place - 1 : place, 5, 10, QLatin1Char('0'));
        if (twins.contains(place))
            name = name.toUpper();
        auto song = [&](qint64 id, const QString &song_name, bool favorite) {
            songs << QVariantMap{{"id", id},
                                 {"name", song_name},
                                 {"is_cover", false},
                                 {"favorite", favorite},
                                 {"tempo_normal", 100},
                                 {"tempo_concert", 100},
                                 {"count_to", 4},
                                 {"division", 4},
                                 {"click_order", QVariantList{2, 1, 1, 1}}};
        };
        // Spreads the ids so that they do not follow the names: place 0 gets 1, place 1 gets 7920,
        // and place 13 gets 2945 because 102947 wraps past 100003. That modulus is prime, so ids
        // stay distinct for fewer than 100003 songs, and the favourites start at 200000, above
        // them all.
        song(1 + place * 7919 % 100003, name, false);
        if (place % 10 == 9)
            song(200000 + place, name + QStringLiteral(" fav"), true);
    }
    SongQueries().restore_from_backup(songs);
}

// The ids of the full read of the song list, in its order.
QStringList listed_ids()
{
    QStringList ids;
    for (const SongListRow &row : SongQueries().get_song_list())
        ids << QString::number(row.id);
    return ids;
}
}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Each test builds its own LibraryWindow.
class TestListScreens : public QObject
{
    Q_OBJECT
private slots:
    void songs_in_name_order_without_favourites();
    void playlists_show_their_song_count();
    void add_opens_an_empty_form_and_close_changes_nothing_data();
    void add_opens_an_empty_form_and_close_changes_nothing();
    void eye_opens_the_form_and_a_save_refreshes_the_row();
    void a_refresh_keeps_the_list_where_it_was_data();
    void a_refresh_keeps_the_list_where_it_was();
    void a_new_visit_reads_the_store_again();
    void the_rows_are_there_as_the_fade_begins();
    void a_long_list_comes_whole_in_name_order_data();
    void a_long_list_comes_whole_in_name_order();
    void a_change_while_the_rest_comes_in_data();
    void a_change_while_the_rest_comes_in();
};

void TestListScreens::songs_in_name_order_without_favourites()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("Beta"));
    library.add_song(QStringLiteral("alpha"));
    library.add_song(QStringLiteral("gamma [b]x[/b] <i>"));
    library.add_song(QStringLiteral("Favourite"), 120, false, true);
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QVERIFY(list);
    // "alpha" before "Beta" shows that case is ignored, since plain character order would put the
    // capital first. The favourite must not appear at all.
    QCOMPARE(column(list, "name"), QStringList({"alpha", "Beta", "gamma [b]x[/b] <i>"}));
    QCOMPARE(column(list, "details").front(), QStringLiteral("4 | 4 | 120 | 130"));
    auto *title = library.item<QQuickItem>(QStringLiteral("screen_title"));
    QCOMPARE(title->property("text").toString(), QStringLiteral("Songs"));
    // Names are shown as they are written: no markup reaches the screen.
    QQuickItem *row = nullptr;
    // Row names count from 0, so row_2 is the third song, the one with markup in its name. The row
    // item may be created after the data is there, hence the wait.
    QTRY_VERIFY((row = LibraryWindow::item_in(list, QStringLiteral("row_2"))));
    bool shown_plain = false;
    const QList<QQuickItem *> labels = row->findChildren<QQuickItem *>();
    for (QQuickItem *label : labels)
        if (label->property("text").toString() == QStringLiteral("gamma [b]x[/b] <i>"))
            shown_plain = label->property("textFormat").toInt() == 0;  // Text.PlainText
    QVERIFY(shown_plain);

    library.click(library.item<QQuickItem>(QStringLiteral("button_back")));
    QTRY_VERIFY(!ScreenHelper::instance()->opened_screen());
}

void TestListScreens::playlists_show_their_song_count()
{
    LibraryWindow library;
    const qint64 song = library.add_song(QStringLiteral("A"));
    // The same song twice plus an id that add_song did not return: the expected "Songs: 3" counts
    // the entries of the playlist, not distinct or existing songs.
    library.add_playlist(QStringLiteral("b set"), {song, song, 77});
    library.add_playlist(QStringLiteral("A set"), {});
    QVERIFY(library.open_screen<ListScreenPlaylists>(QStringLiteral("screen_playlist_list")));
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QCOMPARE(column(list, "name"), QStringList({"A set", "b set"}));
    QCOMPARE(column(list, "details"), QStringList({"Songs: 0", "Songs: 3"}));
    QCOMPARE(library.item<QQuickItem>(QStringLiteral("screen_title"))->property("text").toString(),
             QStringLiteral("Playlists"));
}

void TestListScreens::add_opens_an_empty_form_and_close_changes_nothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("songs") << "screen_song_list";
    QTest::newRow("playlists") << "screen_playlist_list";
}

void TestListScreens::add_opens_an_empty_form_and_close_changes_nothing()
{
    QFETCH(QString, key);
    LibraryWindow library;
    // Asked for by the base type, as the form is below by PopupFormMixin, so one body serves both
    // screens.
    auto *screen = library.open_screen<ListScreenBase>(key);
    QVERIFY(screen);
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QCOMPARE(list->count(), 0);
    library.click(library.item<QQuickItem>(QStringLiteral("button_add")));
    PopupFormMixin *form = nullptr;
    QTRY_VERIFY((form = library.only<PopupFormMixin>()) && form->opened());
    // No id on the form means it will create a record instead of editing one.
    QVERIFY(!form->has_obj_idx());
    const QString expected = key == QLatin1String("screen_song_list") ? QStringLiteral("Add song")
                                                                      : QStringLiteral("Add playlist");
    QCOMPARE(form->property("title").toString(), expected);
    QTRY_VERIFY(library.item<QQuickItem>(QStringLiteral("close_button")));
    library.click(library.item<QQuickItem>(QStringLiteral("close_button")));
    QTRY_VERIFY(!library.only<PopupFormMixin>());
    QCOMPARE(list->count(), 0);
}

void TestListScreens::eye_opens_the_form_and_a_save_refreshes_the_row()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("Beta"));
    library.add_song(QStringLiteral("Delta"));
    QVERIFY(library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list")));
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QQuickItem *eye = nullptr;
    // Beta sorts first, so row_1 is Delta. Both lookups are repeated on every try until the row
    // and its button exist.
    QTRY_VERIFY((
        eye = LibraryWindow::item_in(LibraryWindow::item_in(list, QStringLiteral("row_1")), QStringLiteral("view_button"))));
    library.click(eye);
    PopupSongForm *form = nullptr;
    QTRY_VERIFY((form = library.only<PopupSongForm>()) && form->opened());
    QCOMPARE(form->title(), QStringLiteral("Edit song"));
    QTRY_VERIFY(library.item<QQuickItem>(QStringLiteral("save_button")));
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__name"))->text(), QStringLiteral("Delta"));
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("Alpha"));
    library.click(library.item<QQuickItem>(QStringLiteral("save_button")));
    // Compared without waiting, so the rows must be up to date by the time the click on save
    // returns.
    QCOMPARE(column(list, "name"), QStringList({"Alpha", "Beta"}));  // moved to its new place
}

void TestListScreens::a_refresh_keeps_the_list_where_it_was_data()
{
    // What the form does to the song in row 17 ("Song 17") of 40, with rows 15 to 20 in sight.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("in_sight");
    QTest::newRow("renamed in its place") << "edit"
                                          << "Song 17 live" << QStringList{"Song 15", "Song 16", "Song 17 live",
                                                                           "Song 18", "Song 19", "Song 20"};
    // Song 15 moves from index 17's far side of the list to index 16, since a row now stands above
    // it, yet it must stay at the top of the view. Song 21 comes in at the bottom to fill the gap
    // left by Song 17.
    QTest::newRow("renamed to the top, out of sight")
        << "edit"
        << "A first" << QStringList{"Song 15", "Song 16", "Song 18", "Song 19", "Song 20", "Song 21"};
    // "Song 17b" sorts between Song 17 and Song 18, so it appears in sight and pushes Song 20 out
    // at the bottom.
    QTest::newRow("a new song next to it")
        << "add"
        << "Song 17b" << QStringList{"Song 15", "Song 16", "Song 17", "Song 17b", "Song 18", "Song 19"};
    QTest::newRow("deleted") << "delete"
                             << "" << QStringList{"Song 15", "Song 16", "Song 18", "Song 19", "Song 20", "Song 21"};
}

void TestListScreens::a_refresh_keeps_the_list_where_it_was()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QStringList, in_sight);
    LibraryWindow library;
    for (int i = 0; i < 40; ++i)
        library.add_song(QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0')));
    QVERIFY(library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list")));
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    auto *view = LibraryWindow::item_in(list, QStringLiteral("rows_view"));
    QVERIFY(view);
    // The layout has to settle before scrolling. With rows 60 high, a view of 314 starting at 900
    // ends at 1214, so row 20, which starts at 1200, still shows 14 pixels and counts as the sixth
    // row in sight.
    QTRY_COMPARE(view->height(), 360.0 - 46);
    view->setProperty("contentY", 900);  // row 15 at the top
    QTRY_COMPARE(names_in_sight(view).value(2), QStringLiteral("Song 17"));

    // Buttons in a popup can exist before they are laid out, so a click waits until the target is
    // visible and has a width.
    auto press = [&](const QString &object) {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = library.item(object)) && target->isVisible() && target->width() > 0);
        library.click(target);
    };
    PopupSongForm *form = nullptr;
    if (action == QLatin1String("add")) {
        press(QStringLiteral("button_add"));
    } else {
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = LibraryWindow::item_in(list, QStringLiteral("row_17"))) && row->isVisible());
        library.click(LibraryWindow::item_in(row, QStringLiteral("view_button")));
    }
    QTRY_VERIFY((form = library.only<PopupSongForm>()) && form->opened());
    // Deleting takes two presses, the second in a confirmation; the other two actions fill in the
    // same fields and save.
    if (action == QLatin1String("delete")) {
        press(QStringLiteral("delete_me_button"));
        press(QStringLiteral("confirm_ok_button"));
    } else {
        QTRY_VERIFY(library.item(QStringLiteral("save_button")));
        library.type_into(QStringLiteral("form_input__songs__name"), name);
        library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("100"));
        library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("100"));
        press(QStringLiteral("save_button"));
    }
    QTRY_VERIFY(!library.only<PopupSongForm>());
    QCOMPARE(list->count(), action == QLatin1String("add") ? 41 : action == QLatin1String("delete") ? 39 : 40);
    QTRY_COMPARE(names_in_sight(view), in_sight);
    // The position must be exactly the old one, even where a row was put in or taken out above or
    // within the view.
    QCOMPARE(view->property("contentY").toReal(), 900.0);
}

void TestListScreens::a_new_visit_reads_the_store_again()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("One"));
    auto *first = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(first);
    // The pointer turns null when the screen is destroyed. Waiting for that after back() makes
    // sure the second opening cannot meet the first screen again; `first` must not be used after
    // it.
    QPointer<ListScreenSongs> first_visit = first;
    library.add_song(QStringLiteral("Two"));
    QCOMPARE(library.item<RVDetailedList>(QStringLiteral("rv_songs"))->count(), 1);  // read once
    first->back();
    QTRY_VERIFY(first_visit.isNull());
    QVERIFY(library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list")));
    QCOMPARE(library.item<RVDetailedList>(QStringLiteral("rv_songs"))->count(), 2);
}

void TestListScreens::the_rows_are_there_as_the_fade_begins()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("One"));
    library.add_song(QStringLiteral("Two"));
    // Opened directly and checked without any waiting, because a QTRY macro runs the event loop
    // and could let the fade go on or finish before the rows are looked at.
    ScreenHelper::instance()->open(QStringLiteral("screen_song_list"));
    QVERIFY(qobject_cast<ListScreenSongs *>(ScreenHelper::instance()->opened_screen()));
    auto *stack = library.item<QQuickItem>(QStringLiteral("sm"));
    QVERIFY(stack);
    QVERIFY2(stack->property("busy").toBool(), "the fade has only begun");
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QVERIFY(list);
    QCOMPARE(column(list, "name"), QStringList({"One", "Two"}));
}

void TestListScreens::a_long_list_comes_whole_in_name_order_data()
{
    QTest::addColumn<int>("total");
    QTest::newRow("empty") << 0;
    QTest::newRow("fewer than the first part") << 5;
    QTest::newRow("the first part") << ListScreenSongs::first_part;
    QTest::newRow("one past the first part") << ListScreenSongs::first_part + 1;
    // The first part, two full later parts and a rest of 7 make four, with twins at all three
    // boundaries.
    QTest::newRow("four parts, case twins where they meet")
        << ListScreenSongs::first_part + 2 * ListScreenSongs::later_part + 7;
}

void TestListScreens::a_long_list_comes_whole_in_name_order()
{
    QFETCH(int, total);
    LibraryWindow library;
    store_songs(total);
    const QStringList expected = listed_ids();
    // Also proves that the favourites stored alongside are left out of the full read.
    QCOMPARE(expected.size(), total);
    QVERIFY(library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list")));
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QTRY_COMPARE(list->count(), total);
    QCOMPARE(column(list, "idx"), expected);
    // An empty list has no last row to press, and constLast() needs at least one element.
    if (total == 0)
        return;

    // The last song, reached by pressing the bottom of the scroll bar, opens in the form.
    auto *view = LibraryWindow::item_in(list, QStringLiteral("rows_view"));
    auto *bar = LibraryWindow::item_in(view, QStringLiteral("rows_scroll_bar"));
    QVERIFY(bar);
    const QString last = column(list, "name").constLast();
    // The bar is pressed only when the rows overflow the view: 5 songs take 300 pixels and fit in
    // a height of 314, so their last row is already in sight.
    if (total * 60 > view->height()) {
        const QPoint bottom = bar->mapToScene({bar->width() / 2, bar->height() - 2}).toPoint();
        QTest::mouseClick(library.window(), Qt::LeftButton, {}, bottom);
    }
    // With no rows in sight the index is -1, for which value() gives an empty string, so the
    // compare just tries again.
    QTRY_COMPARE(names_in_sight(view).value(names_in_sight(view).size() - 1), last);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = LibraryWindow::item_in(list, QStringLiteral("row_%1").arg(total - 1))));
    library.click(LibraryWindow::item_in(row, QStringLiteral("view_button")));
    PopupSongForm *form = nullptr;
    QTRY_VERIFY((form = library.only<PopupSongForm>()) && form->opened());
    QTRY_VERIFY(library.item<FormInput>(QStringLiteral("form_input__songs__name")));
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__name"))->text(), last);
}

void TestListScreens::a_change_while_the_rest_comes_in_data()
{
    // Done to the library right after the first part is shown, the rest still to come; `place`
    // counts in the name order.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("name");
    // A place 20 past the first part, so this song is still unread when the change is made.
    const int unread = ListScreenSongs::first_part + 20;
    QTest::newRow("a song not yet read renamed to the top") << "rename" << unread << "Aaa first";
    QTest::newRow("a song shown renamed past the first part") << "rename" << 3 << "Song 00300 moved";
    QTest::newRow("a song not yet read deleted") << "delete" << unread << "";
    QTest::newRow("a song shown deleted") << "delete" << 3 << "";
    QTest::newRow("a new song among those not yet read") << "add" << 0 << "Song 00300b";
    QTest::newRow("a new song at the top") << "add" << 0 << "0 first";
}

void TestListScreens::a_change_while_the_rest_comes_in()
{
    QFETCH(QString, action);
    QFETCH(int, place);
    QFETCH(QString, name);
    LibraryWindow library;
    // Three parts, so two are still to come when the first is shown.
    store_songs(ListScreenSongs::first_part + ListScreenSongs::later_part + 10);
    // Looked up before the change, while the place still matches the name order. The "add" rows
    // carry place 0 only to fill the column.
    const qint64 song = listed_ids().value(place).toLongLong();
    ScreenHelper::instance()->open(QStringLiteral("screen_song_list"));
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QVERIFY(list);
    // Not a waiting compare: it confirms that the later parts have not come in yet, without which
    // the change below would test nothing special.
    QCOMPARE(list->count(), ListScreenSongs::first_part);
    if (action == QLatin1String("rename"))
        LibraryService::instance().update_song(song, {{QStringLiteral("name"), name}});
    else if (action == QLatin1String("delete"))
        LibraryService::instance().remove_song(song);
    else
        LibraryService::instance().create_song(
            {{QStringLiteral("name"), name}, {QStringLiteral("tempo_normal"), 90}, {QStringLiteral("tempo_concert"), 90}});

    // Once the screen takes a finger, every song is there once, in the order of a full read.
    auto *manager = library.item<QQuickItem>(QStringLiteral("sm"));
    QTRY_VERIFY(!manager->property("busy").toBool());
    // The rest comes in at the machine's pace; the limit only guards against a hang.
    QTRY_COMPARE_WITH_TIMEOUT(column(list, "idx"), listed_ids(), 60000);
    const QStringList names = column(list, "name");
    // A rename or an add must show its new name; for a delete the name is empty, and the check
    // becomes that no row has an empty name.
    QCOMPARE(names.contains(name), !name.isEmpty());
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Windows come and go with the tests, and closing the last one must not ask the application to
    // quit while more tests follow.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestListScreens screens;
    // The result is the number of failed tests, so the process exits with 0 only when all passed.
    return QTest::qExec(&screens, argc, argv);
}

#include "tst_list_screens.moc"
