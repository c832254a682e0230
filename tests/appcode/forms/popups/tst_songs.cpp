// The song form in the real window over a library in a temporary folder: what is typed reaches
// the store, validation and refusals keep the form open with its values, and a delete asks first.

#include "support/small_disk.h"
#include "tests/appcode/forms/popups/library_testing.h"

#include "appcode/forms/form_drop_down.h"
#include "appcode/forms/popups/songs.h"
#include "appcode/services/library_service.h"
#include "appcode/views/screens/list_screens.h"
#include "appcode/widgets/confirm_box.h"
#include "appcode/widgets/flashing_dots.h"
#include "appcode/widgets/prompt_box.h"

#include <QGuiApplication>
#include <QQmlEngineExtensionPlugin>
#include <QSignalSpy>

// Drives the song form by typing, clicking, dragging and turning the wheel in a window, then reads
// the store back to see what a save or delete left there. Each test builds its own LibraryWindow,
// and most add songs, open the song list screen and get the form from open_form, which waits until
// its save button is laid out. From there press clicks items by object name, dialogs are looked up
// by their type, and stored fetches a song by name. Where announcements matter, a spy on
// LibraryService::songs_changed is set up after the test's own songs are added, so it counts just
// what the form causes.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestSongs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the private slots through the meta-object and runs them in the order declared
    // here.
    void new_song_reaches_the_store_as_typed();
    // A slot ending in _data is not a test itself: it fills the table for the slot of the same
    // name, which then runs once for each row.
    void errors_show_in_the_order_of_the_inputs_data();
    void errors_show_in_the_order_of_the_inputs();
    void count_change_fits_the_pattern_and_dots_cycle();
    void long_drop_down_shows_its_bar_and_turns_by_wheel_data();
    void long_drop_down_shows_its_bar_and_turns_by_wheel();
    void unchanged_name_asks_overwrite_and_ok_updates();
    void rename_onto_a_taken_name_is_refused_and_keeps_the_form();
    void save_on_a_full_disk_says_the_write_failed();
    void new_song_under_a_stored_name_overwrites_it();
    void delete_refused_while_playlists_use_the_song();
    void a_long_refusal_scrolls_above_its_button_data();
    void a_long_refusal_scrolls_above_its_button();
    void delete_of_a_song_already_gone_or_a_second_ok_is_harmless();
    void edit_of_a_song_the_store_no_longer_holds_opens_nothing();
    void quick_edit_announces_the_song_once();

private:
    // An idx of 0 opens the form for a new song; another value opens the stored song with that id.
    PopupSongForm *open_form(LibraryWindow &library, ListScreenSongs *screen, qint64 idx = 0);
    void press(LibraryWindow &library, const char *name);
};

// Opens the form through the screen's own methods and polls until it can be clicked. The outcome
// of the wait is dropped: the caller gets what the last poll found, null if there was no form, so
// callers check the pointer before they use it.
PopupSongForm *TestSongs::open_form(LibraryWindow &library, ListScreenSongs *screen, qint64 idx)
{
    if (idx)
        screen->open_edit_song_screen(idx);
    else
        screen->open_add_song_screen();
    PopupSongForm *form = nullptr;
    (void)QTest::qWaitFor([&] {
        // The form is looked up afresh on each poll because it may appear only after some events
        // have run. A width above 0 shows that the layout has placed the save button; before that
        // a click would have no sensible point to aim at.
        form = library.only<PopupSongForm>();
        auto *save = library.item<QQuickItem>(QStringLiteral("save_button"));
        return form && form->opened() && save && save->isVisible() && save->width() > 0;
    });
    return form;
}

// Clicks the item with this object name once it is visible and has a width. A failed check returns
// from this helper only: the failure is recorded, but the calling test goes on with its next line.
void TestSongs::press(LibraryWindow &library, const char *name)
{
    auto *target = library.item<QQuickItem>(QString::fromLatin1(name));
    QVERIFY2(target, name);
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    library.click(target);
}

namespace {
// Reads the song straight from the store, past the form. A missing song gives an empty map, so
// isEmpty() means "not stored", while toInt() on one of its values would give a plain 0.
QVariantMap stored(const QString &name)
{
    const std::optional<Record> song = SongQueries().get_song_by_name(name);
    return song ? song->as_dict() : QVariantMap();
}
// Keeps the order of the rows, so comparing the result checks the sorting of the list as well as
// its content.
QStringList names_shown(RVDetailedList *list)
{
    QStringList names;
    for (const QVariant &row : list->rows())
        names << row.toMap().value(QStringLiteral("name")).toString();
    return names;
}
}  // namespace

void TestSongs::new_song_reaches_the_store_as_typed()
{
    LibraryWindow library;
    QVERIFY(library.window());
    library.add_song(QStringLiteral("b song"));
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    PopupSongForm *form = open_form(library, screen);
    QVERIFY(form);
    // A new song starts with four clicks, the first one different from the rest. This agrees with
    // the count_to of 4 that the store holds after the save, though the test touches neither.
    QCOMPARE(form->clicks_params(), QList<int>({2, 1, 1, 1}));
    auto *delete_button = library.item<QQuickItem>(QStringLiteral("delete_me_button"));
    QVERIFY(delete_button && !delete_button->isEnabled());  // nothing stored to delete yet

    const QString name = QStringLiteral("A <b>&amp; [b]x[/b]");  // shown and stored as typed
    library.type_into(QStringLiteral("form_input__songs__name"), name);
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("96"));
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("300"));
    press(library, "form_input__songs__cover");
    // Picks the option without opening the list. The label "8t" is only what the user sees; the
    // value 12 is what has to arrive in the store as the division.
    library.item<FormDropDownTrigger>(QStringLiteral("division_selector_input"))->select_value(QStringLiteral("8t"), 12);
    press(library, "save_button");

    // There is no wait between the click and this read, so the write has to be finished by the
    // time press returns.
    const QVariantMap song = stored(name);
    QVERIFY2(!song.isEmpty(), "the song was not stored");
    QCOMPARE(song.value(QStringLiteral("tempo_normal")).toInt(), 96);
    QCOMPARE(song.value(QStringLiteral("tempo_concert")).toInt(), 300);
    QCOMPARE(song.value(QStringLiteral("is_cover")).toBool(), true);
    // The cover switch was pressed once and favorite was left alone, so the two flags must differ;
    // a mix-up between them would show here.
    QCOMPARE(song.value(QStringLiteral("favorite")).toBool(), false);
    QCOMPARE(song.value(QStringLiteral("count_to")).toInt(), 4);
    QCOMPARE(song.value(QStringLiteral("division")).toInt(), 12);
    QCOMPARE(song.value(QStringLiteral("click_order")).toList(), QVariantList({2, 1, 1, 1}));
    QTRY_VERIFY(!library.only<PopupSongForm>());  // closed and gone
    auto *list = library.item<RVDetailedList>(QStringLiteral("rv_songs"));
    QVERIFY(list);
    // The list screen was open all along, so the new row proves that it read the store again after
    // the save. The name also has to come through with its markup characters unchanged.
    QCOMPARE(names_shown(list), QStringList({name, QStringLiteral("b song")}));
}

void TestSongs::errors_show_in_the_order_of_the_inputs_data()
{
    // The columns must be added in the order in which the rows stream their values, and the test
    // fetches them by these names.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("concert");
    QTest::addColumn<QString>("message");
    // Three empty inputs give three lines, name first and concert tempo last, each closed by a
    // line break.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "name - required\ntempo_normal - required\ntempo_concert - required\n";
    // 29 and 301 lie one step outside the accepted tempo range of 30 to 300. The name is filled
    // in, so it adds no line.
    QTest::newRow("below and above") << "x"
                                     << "29"
                                     << "301"
                                     << "tempo_normal - invalid_value\ntempo_concert - invalid_value\n";
    // 30 and 300 are the ends of the range and are accepted, which leaves the missing name as the
    // one error.
    QTest::newRow("name alone") << ""
                                << "30"
                                << "300"
                                << "name - required\n";
}

void TestSongs::errors_show_in_the_order_of_the_inputs()
{
    QFETCH(QString, name);
    QFETCH(QString, normal);
    QFETCH(QString, concert);
    QFETCH(QString, message);
    LibraryWindow library;
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    PopupSongForm *form = open_form(library, screen);
    QVERIFY(form);
    library.type_into(QStringLiteral("form_input__songs__name"), name);
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), normal);
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), concert);
    press(library, "save_button");
    auto *box = library.only<ErrorsBox>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Errors"));
    QCOMPARE(box->message(), message);
    // The store starts without songs, so a count of 0 shows that the rejected form wrote nothing,
    // not even a partial row.
    QCOMPARE(SongQueries().count(), 0);
    box->ok();
    QTRY_VERIFY(!library.only<ErrorsBox>());
    QVERIFY(form->opened());
    // Closing the box must leave the typed text in place, rejected values such as "29" included,
    // so that the user can correct it.
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__tempo_normal"))->text(), normal);
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__name"))->text(), name);
}

void TestSongs::count_change_fits_the_pattern_and_dots_cycle()
{
    LibraryWindow library;
    const qint64 id = library.add_song(QStringLiteral("Pattern"));
    // Written straight to the store to get a song whose parts disagree: four clicks but a count of
    // 12. The form has to open it without padding the pattern.
    SongQueries().update_song(id,
                              {{QStringLiteral("click_order"), QVariantList{2, 1, 3, 0}}, {QStringLiteral("count_to"), 12}});
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen, id);
    QVERIFY(form);
    auto *count = library.item<FormDropDownTrigger>(QStringLiteral("count_to_selector_input"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("12"));
    QCOMPARE(form->clicks_params(), QList<int>({2, 1, 3, 0}));  // shown as stored
    // The count drops from 12 to 6, yet the pattern grows, because its real length was 4: the
    // first four values stay and two 1s fill it up to six.
    count->select_value(QStringLiteral("6"), 6);
    QCOMPARE(form->clicks_params(), QList<int>({2, 1, 3, 0, 1, 1}));
    // A shorter count cuts from the end, so 2, 1, 3, 0, 1, 1 becomes 2, 1, 3.
    count->select_value(QStringLiteral("3"), 3);
    QCOMPARE(form->clicks_params(), QList<int>({2, 1, 3}));
    // Picking the value already chosen must not touch the pattern.
    count->select_value(QStringLiteral("3"), 3);
    QCOMPARE(form->clicks_params(), QList<int>({2, 1, 3}));

    // Dots are numbered from 0, so this is the third one, holding 3. One press takes it to 0 and
    // the next to 1.
    press(library, "song_dot_2");  // strong wraps to silent
    QTRY_COMPARE(form->clicks_params(), QList<int>({2, 1, 0}));
    press(library, "song_dot_2");
    QTRY_COMPARE(form->clicks_params(), QList<int>({2, 1, 1}));
    QTRY_VERIFY(library.item<FlashingPointLabelBase>(QStringLiteral("song_dot_2")));
    // Three clicks have dots 0 to 2; a dot 3 would be left over from the longer pattern.
    QVERIFY(!library.item<FlashingPointLabelBase>(QStringLiteral("song_dot_3")));
    // The new name is free, so the save goes through with no overwrite question to answer.
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("Pattern 2"));
    press(library, "save_button");
    const QVariantMap song = stored(QStringLiteral("Pattern 2"));
    QCOMPARE(song.value(QStringLiteral("click_order")).toList(), QVariantList({2, 1, 1}));
    QCOMPARE(song.value(QStringLiteral("count_to")).toInt(), 3);
    QCOMPARE(SongQueries().count(), 1);  // a rename to a free name updates
}

void TestSongs::long_drop_down_shows_its_bar_and_turns_by_wheel_data()
{
    // Each row names a trigger and the last option of its list. The label serves twice: as the
    // text expected on the trigger and as the end of the option's object name, such as
    // "option_12".
    QTest::addColumn<QString>("trigger_name");
    QTest::addColumn<QString>("last_label");
    QTest::addColumn<int>("last_value");
    QTest::newRow("count to: up to twelve") << "count_to_selector_input"
                                            << "12" << 12;
    QTest::newRow("division: down to sixteenths") << "division_selector_input"
                                                  << "16" << 16;
}

void TestSongs::long_drop_down_shows_its_bar_and_turns_by_wheel()
{
    QFETCH(QString, trigger_name);
    QFETCH(QString, last_label);
    QFETCH(int, last_value);
    // The window is small on purpose: the test needs a list that does not fit its box.
    LibraryWindow library({480, 320});
    QVERIFY(library.window());
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    PopupSongForm *form = open_form(library, screen);
    QVERIFY(form);
    auto *trigger = library.item<FormDropDownTrigger>(trigger_name);
    QVERIFY(trigger);
    // The form is not modal (so the wheel reaches its lists) yet still covers the screen beneath.
    press(library, "button_back");
    QVERIFY(form->opened());
    // The click was aimed at the back button of the screen underneath. Had it got through, the
    // song list would no longer be the opened screen.
    QCOMPARE(ScreenHelper::instance()->opened_screen(), screen);
    press(library, qPrintable(trigger_name));
    auto *dropdown = trigger->findChild<QObject *>(QStringLiteral("dropdown"));
    QVERIFY(dropdown);
    QTRY_VERIFY(dropdown->property("opened").toBool());
    // The drop down is known here only as a QObject, so its state and its list are read as
    // properties by name.
    auto *list = dropdown->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    const QRectF box = list->mapRectToScene(list->boundingRect());
    // An option counts as shown only when its whole rectangle lies in the list's box, both in
    // scene coordinates. A null option counts as not shown, as a list view may not have created a
    // far-off row yet.
    auto shown_whole = [&](QQuickItem *option) {
        return option && option->isVisible() && box.contains(option->mapRectToScene(option->boundingRect()));
    };
    // Looked up again at each call, since scrolling can create and destroy the rows of a list
    // view.
    auto last = [&] { return LibraryWindow::item_in(list, "option_" + last_label); };
    QVERIFY2(!shown_whole(last()), "the list fits its box: nothing to scroll");
    auto *bar = LibraryWindow::item_in(list, QStringLiteral("dropdown_scroll_bar"));
    // A scroll bar's size is the visible share of the content, so below 1.0 there is more than the
    // box shows.
    QVERIFY2(bar && bar->isVisible() && bar->width() > 0 && bar->property("size").toReal() < 1.0,
             "no sign that the list scrolls");

    const QPointF centre = box.center();
    // Turns one notch at a time and stops once the last option is fully in view; 30 notches are
    // the limit, so a list that does not move ends in a failure and not in an endless loop.
    for (int notch = 0; notch < 30 && !shown_whole(last()); ++notch) {
        // An angle of 120 is one notch of an ordinary wheel, and the minus sign scrolls towards
        // the end of the list. The event needs the position both in the window and on the screen.
        QWheelEvent wheel(centre, library.window()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(1000 + 100 * notch);  // a list reads the wheel's speed from the time between notches
        QGuiApplication::sendEvent(library.window(), &wheel);
        QTest::qWait(100);
    }
    QTRY_VERIFY2(shown_whole(last()), qPrintable(last_label + " never came into the list's box"));
    // The list must come to rest first: a click while it moves could stop the motion or meet
    // another row.
    QTRY_VERIFY(!list->property("moving").toBool());
    library.click(last());
    QCOMPARE(trigger->text(), last_label);
    QCOMPARE(trigger->value().toInt(), last_value);
}

void TestSongs::unchanged_name_asks_overwrite_and_ok_updates()
{
    LibraryWindow library;
    const qint64 id = library.add_song(QStringLiteral("Same"));
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen, id);
    QVERIFY(form);
    // Only the tempo changes. The name still matches a stored song, this very one, and that is
    // enough for the save to ask.
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("77"));
    press(library, "save_button");
    auto *question = library.only<ConfirmBox>();
    QVERIFY(question);
    QCOMPARE(question->text(), QStringLiteral("Overwrite?"));
    press(library, "confirm_cancel_button");
    QTRY_VERIFY(!library.only<ConfirmBox>());
    // Cancel leaves the stored 120, the tempo add_song gave the song, and the form stays open with
    // its 77 for the second try.
    QCOMPARE(stored(QStringLiteral("Same")).value(QStringLiteral("tempo_normal")).toInt(), 120);
    QVERIFY(form->opened());

    press(library, "save_button");
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, "confirm_ok_button");
    QCOMPARE(stored(QStringLiteral("Same")).value(QStringLiteral("tempo_normal")).toInt(), 77);
    QTRY_VERIFY(!library.only<PopupSongForm>());
}

void TestSongs::rename_onto_a_taken_name_is_refused_and_keeps_the_form()
{
    LibraryWindow library;
    library.add_song(QStringLiteral("Taken"), 100);
    const qint64 id = library.add_song(QStringLiteral("Mine"), 140);
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen, id);
    QVERIFY(form);
    // Created after both songs are in, so adding them is not counted.
    QSignalSpy announced(&LibraryService::instance(), &LibraryService::songs_changed);
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("Taken"));
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("55"));
    press(library, "save_button");
    // A taken name first brings the same overwrite question as an unchanged one. The refusal comes
    // only after OK, because the name belongs to a different song from the one being edited.
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, "confirm_ok_button");
    auto *box = library.only<ErrorsBox>();
    QVERIFY2(box, "a refused save must show");
    QVERIFY(box->message().contains(QStringLiteral("Cannot add song")));
    QVERIFY(form->opened());
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__tempo_normal"))->text(), QStringLiteral("55"));
    // Both songs must be as before: neither the holder of the name nor the edited song may take
    // the 55.
    QCOMPARE(stored(QStringLiteral("Taken")).value(QStringLiteral("tempo_normal")).toInt(), 100);
    QCOMPARE(stored(QStringLiteral("Mine")).value(QStringLiteral("tempo_normal")).toInt(), 140);
    QCOMPARE(announced.count(), 0);  // nothing changed, so no view reads again
}

void TestSongs::save_on_a_full_disk_says_the_write_failed()
{
    // Declared before the disk, so the folder is destroyed after the disk that sits inside it.
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath(QStringLiteral("disk")));
    if (!disk.mounted())
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    LibraryWindow library;
    // The library on the small disk, made while it had room.
    initialize_connection_to_db(dir.filePath(QStringLiteral("disk")));
    SettingQueries([] { return QStringLiteral("EN"); }).init_if_empty();
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen);
    QVERIFY(form);
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("No room"));
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("90"));
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("90"));
    // Filled only now: the library, its settings and the form all had to be set up while there was
    // still room.
    QVERIFY(disk.fill());
    press(library, "save_button");
    auto *box = library.only<ErrorsBox>();
    QVERIFY2(box, "a failed write must show");
    // Told as what it is, with the database's reason; the name is not the problem.
    QVERIFY2(box->message().startsWith(QStringLiteral("Cannot add song - ")), qPrintable(box->message()));
    QVERIFY2(box->message().contains(QStringLiteral("full")), qPrintable(box->message()));
    QVERIFY(form->opened());
    QCOMPARE(library.item<FormInput>(QStringLiteral("form_input__songs__name"))->text(), QStringLiteral("No room"));
    // Room is made again before the lookup, so that the read does not run on a full disk.
    disk.empty();
    QVERIFY(stored(QStringLiteral("No room")).isEmpty());
}

void TestSongs::new_song_under_a_stored_name_overwrites_it()
{
    LibraryWindow library;
    const qint64 id = library.add_song(QStringLiteral("Old"), 100);
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen);
    QVERIFY(form);
    // Unlike the rename above, this form was opened for a new song, so OK on the question replaces
    // the stored song of that name.
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("Old"));
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("200"));
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("201"));
    press(library, "save_button");
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, "confirm_ok_button");
    QCOMPARE(SongQueries().count(), 1);
    const QVariantMap song = stored(QStringLiteral("Old"));
    // The id has to survive the overwrite: playlists refer to songs by id, and a fresh row would
    // leave them pointing at nothing.
    QCOMPARE(song.value(QStringLiteral("id")).toLongLong(), id);
    QCOMPARE(song.value(QStringLiteral("tempo_normal")).toInt(), 200);
}

void TestSongs::delete_refused_while_playlists_use_the_song()
{
    LibraryWindow library;
    const qint64 used = library.add_song(QStringLiteral("Used"));
    const qint64 free_song = library.add_song(QStringLiteral("Free"));
    // The name contains markup to check that the refusal lists it as plain text.
    library.add_playlist(QStringLiteral("<i>Gig</i>"), {used});
    library.add_playlist(QStringLiteral("Rehearsal"), {free_song, used});
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen, used);
    QVERIFY(form);
    QSignalSpy announced(&LibraryService::instance(), &LibraryService::songs_changed);
    press(library, "delete_me_button");
    QTRY_VERIFY(library.only<ConfirmBox>());
    QCOMPARE(library.only<ConfirmBox>()->text(), QStringLiteral("Delete?"));
    press(library, "confirm_ok_button");
    auto *box = library.only<ErrorsBox>();
    QVERIFY(box);
    // The playlists using the song appear one per line. Rehearsal is listed although this song is
    // only its second entry.
    QCOMPARE(box->message(), QStringLiteral("song is used in:\n<i>Gig</i>\nRehearsal\n"));
    QCOMPARE(SongQueries().count(), 2);
    QCOMPARE(announced.count(), 0);
    QVERIFY(form->opened());
    box->ok();
    // The refused delete left the form open, so it is closed by hand before the next one;
    // open_form looks a form up by type and must not find the old one.
    form->dismiss();
    QTRY_VERIFY(!library.only<PopupSongForm>());

    form = open_form(library, screen, free_song);
    QVERIFY(form);
    // The song first leaves playlists, then goes.
    PlaylistQueries().update_playlist(PlaylistQueries().get_playlist_by_name(QStringLiteral("Rehearsal"))->id(),
                                      {{QStringLiteral("song_order"), QVariantList{used}}});
    press(library, "delete_me_button");
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, "confirm_ok_button");
    QCOMPARE(SongQueries().count(), 1);
    // The spy is still the one from the first half, where it stayed at 0, so this single signal
    // belongs to the delete that worked. It carries the ids of the songs concerned.
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.front().front().value<QList<qint64>>(), QList<qint64>{free_song});
    QTRY_VERIFY(!library.only<PopupSongForm>());
    QCOMPARE(names_shown(library.item<RVDetailedList>(QStringLiteral("rv_songs"))), QStringList({QStringLiteral("Used")}));
}

void TestSongs::a_long_refusal_scrolls_above_its_button_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(800, 360);
    QTest::newRow("stage unit") << QSize(480, 320);
}

// Eight playlists hold the song: more lines than the panel shows. The button keeps its height and
// the lines scroll between the title and the button, the last one reached by a drag.
void TestSongs::a_long_refusal_scrolls_above_its_button()
{
    QFETCH(QSize, size);
    LibraryWindow library(size);
    const qint64 used = library.add_song(QStringLiteral("Used"));
    // The message gets one line per playlist under its heading, enough to overflow the panel in
    // both window sizes.
    for (int i = 1; i <= 8; ++i)
        library.add_playlist(QStringLiteral("Playlist %1").arg(i), {used});
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    QVERIFY(open_form(library, screen, used));
    press(library, "delete_me_button");
    QTRY_VERIFY(library.only<ConfirmBox>());
    press(library, "confirm_ok_button");
    // A QPointer turns null when the box is destroyed, which the end of the test relies on to see
    // that it is really gone.
    QPointer<ErrorsBox> box = library.only<ErrorsBox>();
    QVERIFY(box);
    QVERIFY(box->message().endsWith(QStringLiteral("Playlist 8\n")));
    QQuickItem *ok = nullptr;
    // The button is recognised by the class name of the Qt Quick Controls button, as no object
    // name is used for it here.
    for (QQuickItem *button : box->findChildren<QQuickItem *>())
        if (button->inherits("QQuickButton"))
            ok = button;
    QVERIFY(ok);
    // Waiting for the full height also lets the layout settle before the rectangles below are
    // measured.
    QTRY_COMPARE(ok->height(), 48.0);
    auto *view = LibraryWindow::item_in(box, QStringLiteral("errors_message_view"));
    QVERIFY(view);
    // The view and the button may have different parents, so both are mapped to the scene before
    // their edges are compared.
    const QRectF lines = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QRectF button = ok->mapRectToScene(QRectF(0, 0, ok->width(), ok->height()));
    QVERIFY2(lines.bottom() <= button.top(), "the lines run under the button");
    QVERIFY(lines.height() >= 18);  // a line at least

    // The furthest the content can scroll. With 200 of content in a view 120 high, for example, it
    // would be 80.
    const qreal end = view->property("contentHeight").toReal() - view->height();
    QVERIFY2(end > 0, "eight playlists fill more than the panel");
    // Swipes up by 80 at a time until the end is reached within half a pixel, with ten swipes as
    // the limit.
    for (int drag = 0; drag < 10 && view->property("contentY").toReal() < end - 0.5; ++drag)
        library.drag(view, {0, -80});  // a swipe: the finger may leave the lines it moves
    QCOMPARE(view->property("contentY").toReal(), end);
    library.click(ok);
    // The box starts to close at the click, but the object itself goes later, hence the wait that
    // follows.
    QVERIFY(box->closing());
    QTRY_VERIFY(box.isNull());
    QCOMPARE(SongQueries().count(), 1);
}

void TestSongs::delete_of_a_song_already_gone_or_a_second_ok_is_harmless()
{
    LibraryWindow library;
    const qint64 id = library.add_song(QStringLiteral("Gone"));
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    PopupSongForm *form = open_form(library, screen, id);
    QVERIFY(form);
    press(library, "delete_me_button");
    auto *question = library.only<ConfirmBox>();
    QVERIFY(question);
    SongQueries().remove_song_by_id(id);  // gone behind the form's back
    // Called directly and not through press, so that the second call arrives at once, while the
    // box is still closing.
    question->ok();
    question->ok();  // a second OK during the fade
    // With no song left to remove, the delete must not be taken for a success that closes the
    // form.
    QVERIFY(form->opened());
    form->delete_me(true);  // and once more straight in
    QVERIFY(form->opened());
    // Saving the song that is gone stores nothing and keeps the form.
    library.type_into(QStringLiteral("form_input__songs__name"), QStringLiteral("Another"));
    library.type_into(QStringLiteral("form_input__songs__tempo_normal"), QStringLiteral("90"));
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("90"));
    form->save_form();
    QVERIFY(form->opened());
    // The form was editing an existing song, so saving it under a new name must not turn into
    // adding one.
    QCOMPARE(SongQueries().count(), 0);
}

void TestSongs::edit_of_a_song_the_store_no_longer_holds_opens_nothing()
{
    LibraryWindow library;
    auto *screen = library.open_screen<ListScreenSongs>(QStringLiteral("screen_song_list"));
    QVERIFY(screen);
    // The store is empty, so no song has this id.
    screen->open_edit_song_screen(4242);
    // open_form would wait for a form that must not come. A short fixed wait gives one that opens
    // late the time to show up.
    QTest::qWait(50);
    QVERIFY(!library.only<PopupSongForm>());
}

void TestSongs::quick_edit_announces_the_song_once()
{
    LibraryWindow library;
    const qint64 id = library.add_song(QStringLiteral("Current"), 120);
    // Uses the engine that already runs the window, so the form is built in the same QML
    // environment as the screens.
    QQmlComponent component(qmlEngine(library.window()));
    component.setData("import Zeltamar\nPopupSongQuickEditForm {}", QUrl(QStringLiteral("qrc:/quick_edit.qml")));
    QQuickItem opener;
    opener.setParentItem(library.window()->contentItem());
    // The song's data and the title are set as initial properties, so they are in place before the
    // form finishes its creation. If creation fails the cast gives null and the component's error
    // text is reported.
    auto *form = qobject_cast<PopupSongForm *>(
        component.createWithInitialProperties({{QStringLiteral("form_data"), SongQueries().get_by_id(id).as_dict()},
                                               {QStringLiteral("title"), QStringLiteral("adjust")}}));
    QVERIFY2(form, qPrintable(component.errorString()));
    form->setParentItem(&opener);
    form->set_w_root(&opener);
    form->open();
    QTRY_VERIFY(library.item<QQuickItem>(QStringLiteral("save_button")));
    // The quick form is the same C++ type as the full one but offers no delete button.
    QVERIFY(!library.item<QQuickItem>(QStringLiteral("delete_me_button")));
    QSignalSpy announced(&LibraryService::instance(), &LibraryService::songs_changed);
    library.type_into(QStringLiteral("form_input__songs__tempo_concert"), QStringLiteral("133"));
    // The name is unchanged, yet no question is answered here: with true passed in, the write and
    // its announcement are expected to be done when the call returns.
    form->save_form(true);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.front().front().value<QList<qint64>>(), QList<qint64>{id});
    // This local hides the helper function of the same name for the rest of the test; the song is
    // read by its id instead.
    const QVariantMap stored = SongQueries().get_by_id(id).as_dict();
    QCOMPARE(stored.value(QStringLiteral("tempo_concert")).toInt(), 133);
    // Changing one tempo must leave the click pattern as it was.
    QCOMPARE(stored.value(QStringLiteral("click_order")).toList(), QVariantList({2, 1, 1, 1}));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Each test closes its own window at its end. By default, closing the last window makes the
    // application quit, which could disturb the event loops of the tests that follow.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestSongs songs;
    // The result is 0 when the tests pass and otherwise reflects the failures, so it serves as the
    // exit code.
    return QTest::qExec(&songs, argc, argv);
}

#include "tst_songs.moc"
