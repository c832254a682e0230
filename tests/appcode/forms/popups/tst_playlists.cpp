// The playlist form in the real window over a library in a temporary folder: songs added through
// the selector, tapped and scrolled to as a finger does at both window sizes, exchanged and removed
// in edit mode, and the stored order; refusals and deletes.

#include "tests/appcode/forms/popups/library_testing.h"

#include "appcode/forms/popups/playlists.h"
#include "appcode/views/screens/list_screens.h"
#include "appcode/widgets/confirm_box.h"
#include "appcode/widgets/lists.h"
#include "appcode/widgets/prompt_box.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>

#include <algorithm>

// Drives the playlist form through taps, drags and direct calls, then compares what the form shows
// with what the store holds. Each test builds its own LibraryWindow, so it starts from an empty
// library and shares no data with the others. open_form() brings up the screen and the form,
// press() and row_button() reach the buttons, choose() picks songs in the selector, and
// stored_order() reads the result back through PlaylistQueries. Closing is waited for, because
// boxes and forms outlive the tap that dismisses them while they fade.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestPlaylists : public QObject
{
    Q_OBJECT
private slots:
    void new_playlist_opens_empty_and_disabled();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row added here.
    void songs_added_through_the_selector_in_the_order_chosen_data();
    void songs_added_through_the_selector_in_the_order_chosen();
    void selector_add_and_cancel_act_once();
    void exchange_and_remove_in_edit_mode_reach_the_stored_order();
    void a_change_of_the_list_drops_the_exchange_mark();
    void stored_order_loads_without_missing_songs_and_saves_so();
    void empty_name_and_a_refused_rename_keep_the_form();
    void delete_asks_and_a_second_ok_or_a_gone_playlist_is_harmless();

private:
    // An idx of 0 stands for a new playlist.
    PopupPlaylistForm *open_form(LibraryWindow &library, qint64 idx = 0);
    void press(LibraryWindow &library, const QString &name);
    QQuickItem *row_button(LibraryWindow &library, int row, const char *button);
    QList<qint64> stored_order(const QString &name);
};

// Opens the list screen, then the form, and waits until the form can be tapped. The result of the
// wait is dropped: after a timeout the caller gets null or a form that is not ready, so callers
// check the pointer first.
PopupPlaylistForm *TestPlaylists::open_form(LibraryWindow &library, qint64 idx)
{
    auto *screen = library.open_screen<ListScreenPlaylists>(QStringLiteral("screen_playlist_list"));
    if (!screen)
        return nullptr;
    if (idx)
        screen->open_edit_playlist_screen(idx);
    else
        screen->open_add_playlist_screen();
    PopupPlaylistForm *form = nullptr;
    (void)QTest::qWaitFor([&] {
        // only() gives null unless exactly one form is alive, so a former form that is still
        // closing also keeps the wait going.
        form = library.only<PopupPlaylistForm>();
        auto *save = library.item<QQuickItem>(QStringLiteral("save_button"));
        // A width above zero means the button has been laid out; before that its centre would not
        // be where a finger finds it.
        return form && form->opened() && save && save->isVisible() && save->width() > 0;
    });
    return form;
}

// A failed check here returns from this helper alone: the failure is recorded, but the calling
// test goes on to its next line.
void TestPlaylists::press(LibraryWindow &library, const QString &name)
{
    auto *target = library.item<QQuickItem>(name);
    QVERIFY2(target, qPrintable(name));
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    library.click(target);
}

// Finds a button in a row of the form's song list, rows counted from 0: row 1 is the item
// "song_order_row_1". May return null after a timeout, which click() reports as a failure.
QQuickItem *TestPlaylists::row_button(LibraryWindow &library, int row, const char *button)
{
    QQuickItem *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // Looked up again on each poll, since a change of the list may replace the row's item.
        auto *row_item = library.item<QQuickItem>(QStringLiteral("song_order_row_%1").arg(row));
        if (!row_item)
            return false;
        found = row_item->findChild<QQuickItem *>(QString::fromLatin1(button));
        // findChild() follows object parents, which items made by a view or a loader may lack. The
        // fallback follows visual parents instead, exactly two levels down, so a button nested
        // deeper in the row would not be found.
        if (!found) {
            for (QQuickItem *child : row_item->childItems())
                for (QQuickItem *inner : child->childItems())
                    if (inner->objectName() == QLatin1String(button))
                        found = inner;
        }
        return found && found->width() > 0;
    });
    return found;
}

// Reads the ids from the store, not from the form. A missing playlist and one without songs both
// give an empty list, so a test that expects an empty order has to prove by other means that the
// playlist exists.
QList<qint64> TestPlaylists::stored_order(const QString &name)
{
    const std::optional<Record> playlist = PlaylistQueries().get_playlist_by_name(name);
    QList<qint64> order;
    if (playlist)
        for (const QVariant &id : playlist->as_dict().value(QStringLiteral("song_order")).toList())
            order << id.toLongLong();
    return order;
}

namespace {
QStringList names_in(RVSongOrderList *list)
{
    QStringList names;
    for (const auto &row : list->rows())
        names << row.name;
    return names;
}
// Taps rows of the open selector by song name, in the given order, dragging the list to bring
// each into sight first.
void choose(LibraryWindow &library, const QStringList &names)
{
    auto *list = library.item<RVSelectableList>(QStringLiteral("song_selector_box_list"));
    QVERIFY(list);
    // Searched for inside the selector's list only, as the name could occur in other lists of the
    // window.
    auto *view = LibraryWindow::item_in(list, QStringLiteral("rows_view"));
    QVERIFY(view);
    for (const QString &name : names) {
        // The index comes from the model, which knows the rows that have no item yet. An unknown
        // name leaves -1 and fails just below.
        int index = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->get(i).value(QStringLiteral("name")).toString() == name)
                index = i;
        QVERIFY2(index >= 0, qPrintable(name));
        // The view stays in place while its content scrolls, so one measurement serves all
        // attempts for this name.
        const QRectF sight = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        // The limit turns a row that cannot be reached into a failure instead of an endless loop.
        for (int attempt = 0;; ++attempt) {
            QVERIFY2(attempt < 20, qPrintable(name + QStringLiteral(" never came into sight")));
            QQuickItem *row = nullptr;
            int last_made = -1;
            // The view creates items only for rows in or near sight, so the wanted row may have
            // none. The highest index found shows which way to scroll then.
            for (QQuickItem *shown : view->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (!shown->isVisible() || !shown->objectName().startsWith(QLatin1String("row_")))
                    continue;
                // "row_11" without its first four characters gives 11.
                const int made = shown->objectName().mid(4).toInt();
                last_made = std::max(last_made, made);
                if (made == index)
                    row = shown;
            }
            const QRectF place = row ? row->mapRectToScene(QRectF(0, 0, row->width(), row->height())) : QRectF();
            // The whole row must be in sight, not just its centre, before it is tapped.
            if (row && sight.contains(place)) {
                library.click(row);
                break;
            }
            // Rows below the view come up when the finger moves up.
            const bool below = row ? place.bottom() > sight.bottom() : index > last_made;
            // The drag starts at the view's centre, so half its height ends at the edge. With row
            // 11 wanted and row 6 the last one made, 11 > 6 moves the finger up; a row above the
            // view takes the opposite sign.
            library.drag(view, {0, (below ? -0.5 : 0.5) * view->height()});
        }
    }
}
}  // namespace

void TestPlaylists::new_playlist_opens_empty_and_disabled()
{
    LibraryWindow library;
    PopupPlaylistForm *form = open_form(library);
    QVERIFY(form);
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__playlists__name"))->text(), QString());
    // Nothing is stored yet that could be deleted, and there are no songs to exchange or remove.
    QVERIFY(!library.item<QQuickItem>(QStringLiteral("delete_me_button"))->isEnabled());
    QVERIFY(!library.item<QQuickItem>(QStringLiteral("button_toggle_edit_mode"))->isEnabled());
    QCOMPARE(form->rv()->count(), 0);
    library.type_into(QStringLiteral("form_input__playlists__name"), QStringLiteral("  "));  // blanks pass
    press(library, QStringLiteral("save_button"));
    // The count proves that the playlist was stored; the empty order on the next line would also
    // come from a missing one.
    QCOMPARE(PlaylistQueries().count(), 1);
    QCOMPARE(stored_order(QStringLiteral("  ")), QList<qint64>());
    QTRY_VERIFY(!library.only<PopupPlaylistForm>());
    // The list behind the form has to show the new playlist without being opened again.
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QVERIFY(list && list->count() == 1);
    QCOMPARE(list->get(0).value(QStringLiteral("details")).toString(), QStringLiteral("Songs: 0"));
}

void TestPlaylists::songs_added_through_the_selector_in_the_order_chosen_data()
{
    QTest::addColumn<QSize>("size");
    // Both sizes run the same steps; the smaller window leaves less room for the list, so reaching
    // a row can take more drags.
    QTest::newRow("desktop") << QSize(800, 360);
    QTest::newRow("stage unit") << QSize(480, 320);
}

void TestPlaylists::songs_added_through_the_selector_in_the_order_chosen()
{
    QFETCH(QSize, size);
    LibraryWindow library(size);
    // The markup characters check that a name passes through the selector and the form unchanged.
    const qint64 a = library.add_song(QStringLiteral("A & <b>"));
    const qint64 b = library.add_song(QStringLiteral("B"));
    const qint64 z = library.add_song(QStringLiteral("Z"));
    for (int i = 1; i <= 9; ++i)  // between B and Z: the list must be dragged to reach Z and back
        library.add_song(QStringLiteral("Filler %1").arg(i));
    library.add_song(QStringLiteral("Fav"), 120, false, true);  // favourites are never offered
    PopupPlaylistForm *form = open_form(library);
    QVERIFY(form);
    press(library, QStringLiteral("button_add_song"));
    QTRY_VERIFY(library.only<SongsSelectorBox>());
    auto *list = library.item<RVSelectableList>(QStringLiteral("song_selector_box_list"));
    // Three named songs and nine fillers make 12; the favourite is the thirteenth in the library
    // and is left out.
    QCOMPARE(list->count(), 12);
    // The buttons keep their row's height; the list takes the rest of the panel.
    auto *box = library.only<SongsSelectorBox>();
    auto *add = library.item<QQuickItem>(QStringLiteral("song_selector_add"));
    // Waits for the layout to settle, so that the heights compared on the next line are final.
    QTRY_COMPARE(add->height(), 48.0);
    // The list is 96 lower than the box, 48 of which is the button height just checked.
    QCOMPARE(list->height(), box->height() - 2 * 12 - 24 - 48);
    choose(library,
           {QStringLiteral("Z"), QStringLiteral("A & <b>"), QStringLiteral("B"), QStringLiteral("B")});  // B off again
    press(library, QStringLiteral("song_selector_add"));
    // Z comes first because it was tapped first, not because of its place in the list. B was
    // tapped twice and is left out.
    QCOMPARE(names_in(form->rv()), QStringList({QStringLiteral("Z"), QStringLiteral("A & <b>")}));
    QTRY_VERIFY(!library.only<SongsSelectorBox>());

    // A song already listed is appended once more.
    press(library, QStringLiteral("button_add_song"));
    QTRY_VERIFY(library.only<SongsSelectorBox>());
    choose(library, {QStringLiteral("Z"), QStringLiteral("B")});
    press(library, QStringLiteral("song_selector_add"));
    QTRY_VERIFY(!library.only<SongsSelectorBox>());
    QVERIFY(library.item<QQuickItem>(QStringLiteral("button_toggle_edit_mode"))->isEnabled());
    library.type_into(QStringLiteral("form_input__playlists__name"), QStringLiteral("Gig"));
    press(library, QStringLiteral("save_button"));
    // The second visit appended Z and B to Z and A, and saving keeps the repeated Z.
    QCOMPARE(stored_order(QStringLiteral("Gig")), QList<qint64>({z, a, z, b}));
}

void TestPlaylists::selector_add_and_cancel_act_once()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("A"));
    PopupPlaylistForm *form = open_form(library);
    QVERIFY(form);
    press(library, QStringLiteral("button_add_song"));
    QTRY_VERIFY(library.only<SongsSelectorBox>());
    choose(library, {QStringLiteral("A")});
    // A QPointer turns null when the box is destroyed, which lets the test wait for the end of the
    // fade without touching a dead object.
    QPointer<SongsSelectorBox> box = library.only<SongsSelectorBox>();
    box->ok();
    box->ok();  // during the fade
    box->cancel();
    // One song, though ok() ran twice: the calls after the first found the box already answered.
    QCOMPARE(form->rv()->count(), 1);
    QTRY_VERIFY(box.isNull());

    press(library, QStringLiteral("button_add_song"));
    QTRY_VERIFY(library.only<SongsSelectorBox>());
    choose(library, {QStringLiteral("A")});
    box = library.only<SongsSelectorBox>();
    press(library, QStringLiteral("song_selector_cancel"));
    // The reverse case: after a cancel, a late ok() must not add the chosen song, so the count
    // stays at 1.
    box->ok();
    QCOMPARE(form->rv()->count(), 1);
    QTRY_VERIFY(box.isNull());
}

void TestPlaylists::exchange_and_remove_in_edit_mode_reach_the_stored_order()
{
    LibraryWindow library;
    QList<qint64> ids;
    for (const char *name : {"A", "B", "C", "D"})
        ids << library.add_song(QString::fromLatin1(name));
    const qint64 playlist = library.add_playlist(QStringLiteral("Set"), ids);
    PopupPlaylistForm *form = open_form(library, playlist);
    QVERIFY(form);
    QCOMPARE(names_in(form->rv()), QStringList({"A", "B", "C", "D"}));

    library.click(row_button(library, 1, "swap_button"));  // outside edit mode: nothing
    // An invalid QVariant means that no row is marked. Row 0 is a valid mark, so the test asks
    // isValid() and not whether the value is zero.
    QVERIFY(!form->element_to_swap().isValid());
    press(library, QStringLiteral("button_toggle_edit_mode"));
    QVERIFY(form->edit_mode());
    library.click(row_button(library, 1, "swap_button"));
    QCOMPARE(form->element_to_swap(), QVariant(1));
    QVERIFY(form->rv()->rows().at(1).selected);
    // The second tap exchanges the marked row with this one: rows 1 and 3 of A B C D give A D C B,
    // and the mark is cleared.
    library.click(row_button(library, 3, "swap_button"));
    QCOMPARE(names_in(form->rv()), QStringList({"A", "D", "C", "B"}));
    QVERIFY(!form->element_to_swap().isValid());
    for (const auto &row : form->rv()->rows())
        QVERIFY(!row.selected);

    library.click(row_button(library, 2, "swap_button"));  // tapping one row twice unmarks it
    library.click(row_button(library, 2, "swap_button"));
    QVERIFY(!form->element_to_swap().isValid());
    QCOMPARE(names_in(form->rv()), QStringList({"A", "D", "C", "B"}));

    library.click(row_button(library, 0, "remove_button"));
    QCOMPARE(names_in(form->rv()), QStringList({"D", "C", "B"}));
    press(library, QStringLiteral("save_button"));
    QTRY_VERIFY(library.only<ConfirmBox>());  // its own name: asked first
    press(library, QStringLiteral("confirm_ok_button"));
    // After the exchange and the removal of A the rows are D, C, B, which are the ids at 3, 2 and
    // 1 in the order of creation.
    QCOMPARE(stored_order(QStringLiteral("Set")), QList<qint64>({ids[3], ids[2], ids[1]}));
}

void TestPlaylists::a_change_of_the_list_drops_the_exchange_mark()
{
    LibraryWindow library;
    QList<qint64> ids;
    for (const char *name : {"A", "B", "C"})
        ids << library.add_song(QString::fromLatin1(name));
    PopupPlaylistForm *form = open_form(library, library.add_playlist(QStringLiteral("Set"), ids));
    QVERIFY(form);
    form->set_edit_mode(true);
    form->swap_songs_order(2);  // the last one marked
    // Two rows are left, so the old mark 2 would point past the end; removing a song has to drop
    // it.
    form->remove_song(0);
    QVERIFY(!form->element_to_swap().isValid());
    form->swap_songs_order(0);  // marks afresh, exchanges nothing past the end
    QCOMPARE(names_in(form->rv()), QStringList({"B", "C"}));
    QCOMPARE(form->element_to_swap(), QVariant(0));
    // The higher row goes first, so that index 0 still names a row afterwards.
    form->remove_song(1);
    form->remove_song(0);
    QVERIFY(!form->has_songs());
    QVERIFY(!library.item<QQuickItem>(QStringLiteral("button_toggle_edit_mode"))->isEnabled());
    QVERIFY(form->edit_mode());  // stays as it was
}

void TestPlaylists::stored_order_loads_without_missing_songs_and_saves_so()
{
    LibraryWindow library;
    const qint64 seven = library.add_song(QStringLiteral("Seven"));
    const qint64 three = library.add_song(QStringLiteral("Three"));
    // Holds one song twice and an id that belongs to no song in this library.
    const qint64 playlist = library.add_playlist(QStringLiteral("Odd"), {seven, three, seven, 99});
    PopupPlaylistForm *form = open_form(library, playlist);
    QVERIFY(form);
    // Loading drops the unknown id and shows the repeated song once, at its first place. This
    // differs from adding in the selector, which allows a song to be listed again.
    QCOMPARE(names_in(form->rv()), QStringList({"Seven", "Three"}));
    library.type_into(QStringLiteral("form_input__playlists__name"), QStringLiteral("Even"));
    press(library, QStringLiteral("save_button"));  // a free name: no question
    // Saving writes the rows as shown, so the dropped entries are gone from the store too.
    QCOMPARE(stored_order(QStringLiteral("Even")), QList<qint64>({seven, three}));
    // Still one playlist: the new name went to the same record instead of creating a second.
    QCOMPARE(PlaylistQueries().count(), 1);
}

void TestPlaylists::empty_name_and_a_refused_rename_keep_the_form()
{
    LibraryWindow library;
    library.add_playlist(QStringLiteral("Taken"), {});
    const qint64 mine = library.add_playlist(QStringLiteral("Mine"), {});
    PopupPlaylistForm *form = open_form(library, mine);
    QVERIFY(form);
    library.type_into(QStringLiteral("form_input__playlists__name"), QString());
    press(library, QStringLiteral("save_button"));
    // Looked up without waiting, so the box must exist by the time the tap returns.
    auto *box = library.only<ErrorsBox>();
    QVERIFY(box);
    QCOMPARE(box->message(), QStringLiteral("name - required\n"));
    box->ok();
    // Once this wait ends, box points to a destroyed object; it is assigned afresh before its next
    // use.
    QTRY_VERIFY(!library.only<ErrorsBox>());

    library.type_into(QStringLiteral("form_input__playlists__name"), QStringLiteral("Taken"));
    press(library, QStringLiteral("save_button"));
    // The name belongs to another playlist, so the form asks first, and the store refuses the save
    // only after the OK.
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, QStringLiteral("confirm_ok_button"));
    box = library.only<ErrorsBox>();
    QVERIFY2(box, "a refused save must show");
    QVERIFY(box->message().contains(QStringLiteral("Cannot add playlist")));
    // A refusal must lose nothing: the form stays open with the typed name, and the playlist is
    // still stored under its old one.
    QVERIFY(form->opened());
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__playlists__name"))->text(), QStringLiteral("Taken"));
    QVERIFY(PlaylistQueries().get_playlist_by_name(QStringLiteral("Mine")));
}

void TestPlaylists::delete_asks_and_a_second_ok_or_a_gone_playlist_is_harmless()
{
    LibraryWindow library;
    const qint64 doomed = library.add_playlist(QStringLiteral("Doomed"), {});
    library.add_playlist(QStringLiteral("Kept"), {});
    PopupPlaylistForm *form = open_form(library, doomed);
    QVERIFY(form);
    press(library, QStringLiteral("delete_me_button"));
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, QStringLiteral("confirm_cancel_button"));
    QCOMPARE(PlaylistQueries().count(), 2);
    // The next question is found with only(), which gives null while two boxes are alive, so the
    // first has to be gone.
    QTRY_VERIFY(!library.only<ConfirmBox>());

    press(library, QStringLiteral("delete_me_button"));
    auto *question = library.only<ConfirmBox>();
    QVERIFY(question);
    question->ok();
    // The second call relies on the box outliving the first one while it closes. The count below,
    // 1 and not 0, shows that it deleted nothing more.
    question->ok();
    // The form is closing and will be destroyed, so the pointer is dropped here.
    form = nullptr;
    QCOMPARE(PlaylistQueries().count(), 1);
    QTRY_VERIFY(!library.only<PopupPlaylistForm>());
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QTRY_COMPARE(list->count(), 1);

    // A playlist deleted behind an open form: OK only writes a debug line.
    const qint64 kept = PlaylistQueries().get_playlist_by_name(QStringLiteral("Kept"))->id();
    auto *screen = qobject_cast<ListScreenPlaylists *>(ScreenHelper::instance()->opened_screen());
    screen->open_edit_playlist_screen(kept);
    QTRY_VERIFY(library.only<PopupPlaylistForm>() && library.only<PopupPlaylistForm>()->opened());
    PlaylistQueries().remove_playlist_by_id(kept);
    // Called directly with the answer a confirmed question would give, since the record has to
    // vanish before the OK arrives.
    library.only<PopupPlaylistForm>()->delete_me(true);
    // Nothing was deleted through the form, so it does not close.
    QVERIFY(library.only<PopupPlaylistForm>()->opened());
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // A test's window closes when its LibraryWindow ends; without this, Qt would take the last
    // closed window as the end of the application while more tests are to run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestPlaylists playlists;
    // The exit code is zero only when no test failed.
    return QTest::qExec(&playlists, argc, argv);
}

#include "tst_playlists.moc"
