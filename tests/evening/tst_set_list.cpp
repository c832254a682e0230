// A set list made from nothing on the stage unit's 480 x 320 screen, as a musician makes it: three
// songs typed into the song form, a playlist filled by tapping them in the song selector, two of
// them exchanged, then the playlist loaded on the concert tab and stepped through. Only taps, drags
// and key presses on the real window drive it; the library is a real SQLite file, read at the end
// through a connection of the test's own.

#include "tests/appcode/forms/popups/library_testing.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngineExtensionPlugin>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <optional>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

// A step of the journey; after a failed one the rest would only repeat its failure.
#define STEP(call)                                                                                                          \
    do {                                                                                                                    \
        call;                                                                                                               \
        if (QTest::currentTestFailed())                                                                                     \
            return;                                                                                                         \
    } while (false)

namespace {

struct Song
{
    const char *name;
    const char *tempo_normal;
    const char *tempo_concert;
};

// Entered in this order; the selector lists them by name (Autumn, Summer, Winter).
const Song songs[] = {{"Winter Song", "96", "100"}, {"Autumn Leaves", "72", "76"}, {"Summer Rain", "140", "144"}};

// The stored playlist's song order and the song ids by name, read from the file itself.
struct Stored
{
    QList<qint64> song_order;
    QHash<QString, qint64> song_ids;
};

std::optional<Stored> read_library(const QString &file, const QString &playlist)
{
    const QString connection = QStringLiteral("set_list_check");
    std::optional<Stored> stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            Stored found;
            QSqlQuery order(db);
            order.prepare(QStringLiteral("SELECT song_order FROM playlist WHERE name = ?"));
            order.addBindValue(playlist);
            if (order.exec() && order.next()) {
                for (const QJsonValue &id : QJsonDocument::fromJson(order.value(0).toByteArray()).array())
                    found.song_order << id.toInteger();
                QSqlQuery ids(db);
                ids.exec(QStringLiteral("SELECT id, name FROM song"));
                while (ids.next())
                    found.song_ids.insert(ids.value(1).toString(), ids.value(0).toLongLong());
                stored = found;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return stored;
}

// The first item of that name that is shown: lists keep spare rows of the same name, unseen.
QQuickItem *visible_item(QQuickItem *from, const QString &name)
{
    for (QQuickItem *child : from->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = visible_item(child, name))
            return found;
    }
    return nullptr;
}

// The row of a list whose cell shows the name (rows are items of the list, not its QObject children).
QQuickItem *row_showing(QQuickItem *from, const QString &name)
{
    for (QQuickItem *child : from->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName().startsWith(QLatin1String("row_")))
            for (QQuickItem *cell : child->findChildren<QQuickItem *>())
                if (cell->metaObject()->indexOfProperty("details") >= 0 && cell->property("name").toString() == name)
                    return child;
        if (QQuickItem *found = row_showing(child, name))
            return found;
    }
    return nullptr;
}

}  // namespace

class TestSetList : public QObject
{
    Q_OBJECT
private slots:
    void a_set_list_built_and_played_by_touch_on_the_small_screen();
    void a_song_deleted_while_loaded_on_stage_leaves_the_list();

private:
    // The item of that name once it is shown, in sight and has stopped coming in (fades, screen
    // changes, the layout after a resize).
    QQuickItem *shown(const QString &name, QQuickItem *within = nullptr);
    void tap(const QString &name, QQuickItem *within = nullptr);
    void type(const QString &field, const QString &text);
    void tap_row(QQuickItem *list, const QString &name);
    void add_song(const Song &song);
    void delete_song(const QString &name);
    void picture(const QString &name);
    QString text_of(const QString &label);

    LibraryWindow *library = nullptr;
};

QQuickItem *TestSetList::shown(const QString &name, QQuickItem *within)
{
    QQuickItem *found = nullptr;
    auto settled = [&] {
        found = visible_item(within ? within : library->window()->contentItem(), name);
        if (!found || found->width() <= 0 || found->height() <= 0
            || !library->in_sight(found, found->mapToScene({found->width() / 2, found->height() / 2})))
            return false;
        for (QQuickItem *up = found; up; up = up->parentItem())
            if (up->opacity() < 1.0)
                return false;
        QQuickItem *sm = visible_item(library->window()->contentItem(), QStringLiteral("sm"));
        return !sm || !sm->property("busy").toBool();
    };
    return QTest::qWaitFor(settled) ? found : nullptr;
}

void TestSetList::tap(const QString &name, QQuickItem *within)
{
    QQuickItem *target = shown(name, within);
    QVERIFY2(target, qPrintable(name + QStringLiteral(" is not shown")));
    library->click(target);
}

void TestSetList::type(const QString &field, const QString &text)
{
    tap(field);
    QQuickItem *input = shown(field);
    QVERIFY(input);
    QTRY_VERIFY2(input->isAncestorOf(library->window()->activeFocusItem()),
                 qPrintable(field + QStringLiteral(" takes no focus from a tap")));
    for (const QChar letter : text)  // the texts here are plain ASCII
        QTest::keyClick(library->window(), letter.toLatin1());
}

void TestSetList::tap_row(QQuickItem *list, const QString &name)
{
    QVERIFY(list);
    QQuickItem *row = nullptr;
    QTRY_VERIFY2((row = row_showing(list, name)),
                 qPrintable(QStringLiteral("no row shows %1 in a list %2 px tall").arg(name).arg(list->height())));
    library->click(row);
}

QString TestSetList::text_of(const QString &label)
{
    QQuickItem *item = shown(label);
    return item ? item->property("text").toString() : QString();
}

void TestSetList::a_set_list_built_and_played_by_touch_on_the_small_screen()
{
    LibraryWindow window({480, 320});
    library = &window;
    QVERIFY(window.window());
    QTRY_COMPARE(window.window()->width(), 480);

    // Three songs, typed in the song form.
    STEP(tap(QStringLiteral("header_tab_settings")));
    STEP(tap(QStringLiteral("tile_songs")));
    for (const Song &song : songs) {
        STEP(tap(QStringLiteral("button_add")));
        STEP(type(QStringLiteral("form_input__songs__name"), QString::fromUtf8(song.name)));
        STEP(type(QStringLiteral("form_input__songs__tempo_normal"), QString::fromLatin1(song.tempo_normal)));
        STEP(type(QStringLiteral("form_input__songs__tempo_concert"), QString::fromLatin1(song.tempo_concert)));
        STEP(tap(QStringLiteral("save_button")));
        QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("save_button")));
    }
    auto *song_list = shown(QStringLiteral("rv_songs"));
    QVERIFY(song_list);
    QTRY_COMPARE(song_list->property("count").toInt(), 3);
    STEP(tap(QStringLiteral("button_back")));

    // A playlist filled through the selector: Winter, Autumn, Summer in the order of the taps.
    STEP(tap(QStringLiteral("tile_playlists")));
    STEP(tap(QStringLiteral("button_add")));
    STEP(type(QStringLiteral("form_input__playlists__name"), QStringLiteral("Friday")));
    STEP(tap(QStringLiteral("button_add_song")));
    QQuickItem *selector = shown(QStringLiteral("song_selector_box_list"));
    QVERIFY(selector);
    for (const char *name : {"Winter Song", "Autumn Leaves", "Summer Rain"})
        STEP(tap_row(selector, QString::fromUtf8(name)));
    STEP(tap(QStringLiteral("song_selector_add")));
    QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("song_selector_box_list")));

    // The second and third exchanged: Winter, Summer, Autumn.
    STEP(tap(QStringLiteral("button_toggle_edit_mode")));
    QQuickItem *order_list = shown(QStringLiteral("rv_playlist_song_list"));
    STEP(tap(QStringLiteral("swap_button"), shown(QStringLiteral("song_order_row_1"), order_list)));
    STEP(tap(QStringLiteral("swap_button"), shown(QStringLiteral("song_order_row_2"), order_list)));
    STEP(tap(QStringLiteral("save_button")));
    QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("save_button")));
    STEP(tap(QStringLiteral("button_back")));

    // On stage: loaded and stepped through, each step showing the song and its tempo.
    STEP(tap(QStringLiteral("header_tab_concert")));
    STEP(tap(QStringLiteral("button_concert_load_playlist")));
    QQuickItem *playlists = shown(QStringLiteral("playlist_selector_box_list"));
    STEP(tap_row(playlists, QStringLiteral("Friday")));
    STEP(tap(QStringLiteral("playlist_selector_load")));
    QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("playlist_selector_box_list")));
    const struct
    {
        const char *step;
        const char *counter;
        const char *song;
        const char *tempo;
    } steps[] = {{"", "1/3", "Winter Song", "96"},
                 {"button_concert_plus", "2/3", "Summer Rain", "140"},
                 {"button_concert_plus", "3/3", "Autumn Leaves", "72"},
                 {"button_concert_plus", "3/3", "Autumn Leaves", "72"},  // the last song stays
                 {"button_concert_minus", "2/3", "Summer Rain", "140"}};
    for (const auto &step : steps) {
        if (*step.step)
            STEP(tap(QString::fromLatin1(step.step)));
        QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_counter")), QString::fromLatin1(step.counter));
        QCOMPARE(text_of(QStringLiteral("label_concert_song_name")), QString::fromUtf8(step.song));
        QCOMPARE(text_of(QStringLiteral("label_concert_current_tempo")), QString::fromLatin1(step.tempo));
    }

    const std::optional<Stored> stored = read_library(window.library_file(), QStringLiteral("Friday"));
    QVERIFY2(stored, "the playlist is not in the library file");
    QCOMPARE(stored->song_ids.size(), 3);
    QCOMPARE(stored->song_order, QList<qint64>({stored->song_ids.value(QStringLiteral("Winter Song")),
                                                stored->song_ids.value(QStringLiteral("Summer Rain")),
                                                stored->song_ids.value(QStringLiteral("Autumn Leaves"))}));
    library = nullptr;
}

void TestSetList::add_song(const Song &song)
{
    STEP(tap(QStringLiteral("button_add")));
    STEP(type(QStringLiteral("form_input__songs__name"), QString::fromUtf8(song.name)));
    STEP(type(QStringLiteral("form_input__songs__tempo_normal"), QString::fromLatin1(song.tempo_normal)));
    STEP(type(QStringLiteral("form_input__songs__tempo_concert"), QString::fromLatin1(song.tempo_concert)));
    STEP(tap(QStringLiteral("save_button")));
    QTRY_VERIFY(!visible_item(library->window()->contentItem(), QStringLiteral("save_button")));
}

// From the hub: the song list, the song's form, its delete button and the confirmation; back to the hub.
void TestSetList::delete_song(const QString &name)
{
    STEP(tap(QStringLiteral("header_tab_settings")));
    STEP(tap(QStringLiteral("tile_songs")));
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = row_showing(shown(QStringLiteral("rv_songs")), name)));
    STEP(tap(QStringLiteral("view_button"), row));
    STEP(tap(QStringLiteral("delete_me_button")));
    STEP(tap(QStringLiteral("confirm_ok_button")));
    QTRY_VERIFY(!visible_item(library->window()->contentItem(), QStringLiteral("delete_me_button")));
    QTRY_VERIFY(!row_showing(shown(QStringLiteral("rv_songs")), name));
    STEP(tap(QStringLiteral("button_back")));
}

void TestSetList::picture(const QString &name)
{
    const QByteArray folder = qgetenv("ZELTAMAR_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(library->window()->grabWindow().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name));
}

void TestSetList::a_song_deleted_while_loaded_on_stage_leaves_the_list()
{
    LibraryWindow window({480, 320});
    library = &window;
    QVERIFY(window.window());
    QTRY_COMPARE(window.window()->width(), 480);

    STEP(tap(QStringLiteral("header_tab_settings")));
    STEP(tap(QStringLiteral("tile_songs")));
    for (const Song &song : songs)
        STEP(add_song(song));
    STEP(tap(QStringLiteral("button_back")));

    // The virtual playlist of all songs, in name order: Autumn, Summer, Winter; Summer on show.
    STEP(tap(QStringLiteral("header_tab_concert")));
    STEP(tap(QStringLiteral("button_concert_load_playlist")));
    QQuickItem *top = shown(QStringLiteral("playlist_top_selector_box"));
    QVERIFY(top);
    QQuickItem *all = nullptr;
    for (QQuickItem *button : top->childItems())
        if (button->property("w_data").toMap().value(QStringLiteral("name")) == QLatin1String("all"))
            all = button;
    QVERIFY(all);
    library->click(all);
    QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("playlist_selector_box")));
    STEP(tap(QStringLiteral("button_concert_plus")));
    QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_counter")), QStringLiteral("2/3"));
    STEP(tap(QStringLiteral("button_concert_play_pause")));

    // The song on show deleted in the library: its follower takes its place.
    STEP(delete_song(QStringLiteral("Summer Rain")));
    STEP(tap(QStringLiteral("header_tab_concert")));
    QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_counter")), QStringLiteral("2/2"));
    QCOMPARE(text_of(QStringLiteral("label_concert_song_name")), QStringLiteral("Winter Song"));
    QCOMPARE(text_of(QStringLiteral("label_concert_current_tempo")), QStringLiteral("96"));
    STEP(picture(QStringLiteral("concert_480x320_after_delete.png")));
    STEP(tap(QStringLiteral("button_concert_minus")));
    QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_name")), QStringLiteral("Autumn Leaves"));
    STEP(tap(QStringLiteral("button_concert_plus")));
    QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_name")), QStringLiteral("Winter Song"));

    // "adjust" opens the song on show, by its name.
    STEP(tap(QStringLiteral("button_concert_quick_edit")));
    QQuickItem *name_input = shown(QStringLiteral("form_input__songs__name"));
    QVERIFY2(name_input, "adjust opened nothing");
    QCOMPARE(name_input->property("text").toString(), QStringLiteral("Winter Song"));
    STEP(tap(QStringLiteral("close_button")));
    QTRY_VERIFY(!visible_item(window.window()->contentItem(), QStringLiteral("form_input__songs__name")));

    // Both others deleted: nothing is left to show, adjust or play.
    STEP(delete_song(QStringLiteral("Winter Song")));
    STEP(delete_song(QStringLiteral("Autumn Leaves")));
    STEP(tap(QStringLiteral("header_tab_concert")));
    QTRY_COMPARE(text_of(QStringLiteral("label_concert_song_counter")), QStringLiteral("0/0"));
    QCOMPARE(text_of(QStringLiteral("label_concert_song_name")), QString());
    QQuickItem *adjust = visible_item(window.window()->contentItem(), QStringLiteral("button_concert_quick_edit"));
    QVERIFY(adjust && !adjust->isEnabled());
    STEP(picture(QStringLiteral("concert_480x320_all_deleted.png")));
    library = nullptr;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestSetList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_set_list.moc"
