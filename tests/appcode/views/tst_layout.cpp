// Every screen and popup the window opens, in every language, at the desktop and the small unit's
// sizes, reached by taps from the hub: each control has a size and lies in the window, no label of
// ours is cut short or broken inside a word, every list shows at least one whole row.

#include "appcode/models/connection.h"
#include "appcode/queries/queries.h"
#include "appcode/views/helpers.h"
#include "main_app.h"
#include "support/layout_check.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// What a screen of the table needs besides taps: a state only code can make (a logged-in account,
// a screen no control opens, an error from background work).
using Arrange = std::function<void(MainApp &)>;

struct Screen
{
    Screen(const char *name_, const char *taps_, const char *shows_, Arrange arrange_ = {})
        : name(name_), taps(taps_), shows(shows_), arrange(std::move(arrange_))
    {
    }
    const char *name;
    // Items tapped in turn from the hub, separated by spaces; "a/b" is b inside a.
    const char *taps;
    // Shown once the screen is up: an objectName, or a QML type's name.
    const char *shows;
    Arrange arrange;
};

#define SETTINGS "header_tab_settings "
#define SONGS SETTINGS "tile_songs "
#define PLAYLISTS SETTINGS "tile_playlists "
#define LOADED "header_tab_concert button_concert_load_playlist playlist_selector_box_list/row_0 playlist_selector_load "

const QList<Screen> &screens()
{
    static const QList<Screen> all{
        {"metronome tab", "", "tab_metronome"},
        {"concert tab", "header_tab_concert", "tab_concert"},
        {"concert tab with a playlist", LOADED, "tab_concert"},
        {"playlist selector", "header_tab_concert button_concert_load_playlist", "playlist_selector_box_list"},
        {"quick edit form", LOADED "button_concert_quick_edit", "popup_song_form_layout"},
        {"settings tab", SETTINGS, "tab_settings"},
        {"song list", SONGS, "screen_song_list"},
        {"song form", SONGS "button_add", "popup_song_form_layout"},
        {"song form errors", SONGS "button_add save_button", "ErrorsBox"},
        {"song form drop-down", SONGS "button_add division_selector_input", "option_4"},
        {"song edit form", SONGS "rv_songs/row_0/view_button", "popup_song_form_layout"},
        {"delete confirmation", SONGS "rv_songs/row_0/view_button delete_me_button", "confirm_panel"},
        {"playlist list", PLAYLISTS, "screen_playlist_list"},
        {"playlist form", PLAYLISTS "button_add", "popup_playlist_form_layout"},
        {"playlist edit form", PLAYLISTS "rv_songs/row_0/view_button", "popup_playlist_form_layout"},
        {"songs selector", PLAYLISTS "button_add button_add_song", "song_selector_box_list"},
        {"preferences", SETTINGS "tile_preferences", "screen_preferences"},
        {"click sounds", SETTINGS "tile_sounds", "popup_click_sound_form_selector_layout"},
        {"language", SETTINGS "tile_language", "popup_language_form_selector_layout"},
        {"footswitch", SETTINGS "tile_footswitch", "screen_footswitch_configuration"},
        {"footswitch mapping", SETTINGS "tile_footswitch mapping_button", "footswitch_mapping_functions"},
        {"partners", SETTINGS "tile_partners", "screen_partners"},
        {"about", SETTINGS "tile_help", "screen_about"},
        {"not logged in", SETTINGS "tile_account", "login_required_message"},
        {"login form", SETTINGS "tile_account login_button", "popup_online_account_login_form_layout"},
        {"online account", SETTINGS "tile_account", "account_line",
         [](MainApp &app) {
             app.user_data = {{"username", "Anna Maria Katharina"}, {"token", "t0k3n"}};
         }},
        // No control of the window opens it: the navigator's key is the way in.
        {"platform", "", "screen_platform", [](MainApp &) { ScreenHelper::instance()->open("screen_platform"); }},
        // Errors from background work come from code, never from a tap.
        {"error overlay", "", "ErrorsBoxMainScreen",
         [](MainApp &app) { app.show_error("The footswitch 'USB MIDI Pedal Board Mk II' could not be opened"); }},
    };
    return all;
}

// Outside text, which may end in an ellipsis: names of songs, playlists, ports and accounts.
// Every unnamed label of a library row shows the song's or playlist's own name or its figures.
const layout_check::Rules rules{{
    QStringLiteral("CellDetailed.qml:"),
    QStringLiteral("RVSongOrderList.qml:"),
}};

bool matches(const QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return true;
    const QString type = QString::fromLatin1(item->metaObject()->className());
    return type == name || type.startsWith(name + QStringLiteral("_QML"));
}

// The shown item of that name, searched below `from`; the last one made wins (a popup over a form).
QQuickItem *shown_item(QQuickItem *from, const QString &name)
{
    QQuickItem *found = nullptr;
    std::function<void(QQuickItem *)> search = [&](QQuickItem *item) {
        if (!layout_check::is_shown(item))
            return;
        if (matches(item, name))
            found = item;
        for (QQuickItem *child : item->childItems())
            search(child);
    };
    search(from);
    return found;
}

// Nothing moves any more: screens and popups have faded in or out, layouts have settled.
// Where the controls and texts are and how they show: it stops changing once screens and popups
// have faded in or out and the layouts have settled. A text cursor's blink is not a move.
void scene_state(QQuickItem *item, QList<qreal> &state)
{
    if (item->width() > 2 && (layout_check::is_control(item) || item->inherits("QQuickText"))) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        state << box.x() << box.y() << box.width() << box.height()
              << (item->isVisible() ? layout_check::shown_opacity(item) : 0);
    }
    for (QQuickItem *child : item->childItems())
        scene_state(child, state);
}

// How long a step may take before it counts as a hang: far above what a busy machine needs (a
// screen that builds a large grid, such as the footswitch mapping, took over 20 s under load).
constexpr int patience = 120000;

bool settled(QQuickWindow *window)
{
    auto *sm = window->findChild<QQuickItem *>(QStringLiteral("sm"));
    QList<qreal> before, after;
    scene_state(window->contentItem(), before);
    QTest::qWait(40);
    if (!sm || sm->property("busy").toBool())
        return false;  // the screen manager is between two screens
    // A popup fading in or out still takes the taps meant for what lies under it; a busy machine
    // may render no frame of that fade between the two looks.
    for (const QObject *popup : window->contentItem()->findChildren<QObject *>())
        if (popup->inherits("QQuickPopup") && popup->property("visible") != popup->property("opened"))
            return false;
    scene_state(window->contentItem(), after);
    return after == before;
}

// A finger reaches the point: it lies in the window and in the view of every list or pane that
// clips what it holds.
bool in_view(const QQuickItem *target, QPointF point)
{
    for (const QQuickItem *up = target; up; up = up->parentItem())
        if ((up->clip() || !up->parentItem())
            && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(point))
            return false;
    return true;
}

// The item a finger at `point` lands on: the topmost shown item there that takes presses, or null.
// An overlay fading out takes them until it is gone, whatever its opacity.
QQuickItem *taker_at(QQuickItem *item, QPointF point)
{
    if (!item->isVisible())
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(point));
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem *hit = taker_at(*child, point))
            return hit;
    if (inside && item->isEnabled() && (item->acceptedMouseButtons() & Qt::LeftButton))
        return item;
    return nullptr;
}

// A tap at the point reaches the target: nothing that takes presses lies over it there.
bool reaches(QQuickWindow *window, QQuickItem *target, QPointF point)
{
    QQuickItem *hit = taker_at(window->contentItem(), point);
    return !hit || hit == target || target->isAncestorOf(hit) || hit->isAncestorOf(target);
}

// Turns the wheel over the nearest scrolling ancestor, towards the target.
void scroll_towards(QQuickWindow *window, QQuickItem *target, QPointF centre)
{
    QQuickItem *flickable = target->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return;
    const QPointF over = flickable->mapToScene({flickable->width() / 2, flickable->height() / 2});
    const int notch = centre.y() > over.y() ? -120 : 120;
    QWheelEvent wheel(over, window->mapToGlobal(over), {}, {0, notch}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
}

QQuickItem *shown_path(QQuickItem *root, const QString &path)
{
    QQuickItem *item = root;
    for (const QString &part : path.split(QLatin1Char('/')))
        if (!item || !(item = shown_item(item, part)))
            return nullptr;
    return item;
}

}  // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void every_screen_fits_data();
    void every_screen_fits();

private:
    QTemporaryDir dir;
    std::unique_ptr<MainApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

void TestLayout::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    initialize_connection_to_db(dir.path());
    SettingQueries([] { return QStringLiteral("EN"); }).init_if_empty();
    validate_database();
    // Names longer than a row (within the library's 64 characters), as a set list has them.
    SongQueries songs;
    QVariantList order;
    for (const char *name : {"Bohemian Rhapsody (extended live version with the piano intro)", "Hey Jude", "Wonderwall"}) {
        const QVariantMap data{
            {"name", name},  {"tempo_normal", 72}, {"tempo_concert", 76}, {"count_to", 4},
            {"division", 4}, {"is_cover", true},   {"favorite", false},   {"click_order", QVariantList{2, 1, 1, 1}}};
        order << songs.create_song(data).id();
    }
    PlaylistQueries().create_playlist(
        {{"name", "Saturday night at the harbour festival main stage"}, {"song_order", order}});
}

void TestLayout::cleanup()
{
    engine.reset();
    app.reset();
}

void TestLayout::every_screen_fits_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (int i = 0; i < screens().size(); ++i)
        for (const char *language : {"EN", "PL", "DE"})
            for (QSize size : {QSize(800, 360), QSize(480, 320)})
                QTest::addRow("%s, %s, %dx%d", screens()[i].name, language, size.width(), size.height())
                    << i << QString::fromLatin1(language) << size;
}

void TestLayout::every_screen_fits()
{
    QFETCH(int, screen);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    const Screen &wanted = screens()[screen];
    QTest::failOnWarning(QRegularExpression(".+"));  // a binding loop is a layout fault too

    app = std::make_unique<MainApp>(false);
    app->_init_translations(language);
    // The partners screen asks the service on entry unless it keeps a list.
    app->partners_cached = QVariantList{QVariantMap{{"name", "Music shop Harmonia, Gdańsk and Kraków"}}};
    ScreenHelper::instance()->reset();
    engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = load_main_window(*engine);
    QVERIFY(window);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);

    if (wanted.arrange)
        wanted.arrange(*app);
    for (const QString &tap : QString::fromLatin1(wanted.taps).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QQuickItem *target = nullptr;
        QPointF centre;
        QDeadlineTimer deadline(patience);
        while (!deadline.hasExpired()) {
            if (settled(window) && (target = shown_path(window->contentItem(), tap)) && target->isEnabled()) {
                centre = target->mapToScene({target->width() / 2, target->height() / 2});
                if (!in_view(target, centre))
                    scroll_towards(window, target, centre);
                else if (reaches(window, target, centre))
                    break;
            }
            target = nullptr;
        }
        QVERIFY2(target, qPrintable(QStringLiteral("%1: nothing to tap at %2").arg(wanted.name, tap)));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Judged once per look: QTRY_* looks again after its wait, and a scene that moved in that
    // second look (a busy machine's late frame) fails a step that had come true.
    QVERIFY2(QTest::qWaitFor([&] { return settled(window) && shown_item(window->contentItem(), wanted.shows); }, patience),
             qPrintable(QStringLiteral("%1 did not open").arg(wanted.name)));
    // A picture of every case, for a look by eye: ZELTAMAR_LAYOUT_SHOTS=folder.
    if (const QString shots = qEnvironmentVariable("ZELTAMAR_LAYOUT_SHOTS"); !shots.isEmpty())
        window->grabWindow().save(
            shots + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9x]+"), "_")
            + QStringLiteral(".png"));

    const QStringList faults = layout_check::find_faults(window, rules);

    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1, %2, %3x%4:\n  ").arg(wanted.name, language).arg(size.width()).arg(size.height())
                        + faults.join(QStringLiteral("\n  "))));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
