/*
 * Opens and closes secondary screens by asking a navigator through signals, without touching the
 * screen stack itself. A request is checked, then sent as push_requested, and screen_pushed takes
 * the created screen back. The screen's on_pre_enter runs there, and its on_enter follows once no
 * transition is busy. C++ and QML share one instance, so both see the same opened screen and
 * transition.
 */
#include "appcode/views/helpers.h"

#include "appcode/utils/misc.h"
#include "appcode/views/mixins.h"

#include <QMetaMethod>

#include <QJSEngine>
#include <QQmlEngine>

namespace {
const QUrl song_list_source(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ListScreenSongs.qml"));
const QUrl playlist_list_source(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ListScreenPlaylists.qml"));
}  // namespace

ScreenHelper *ScreenHelper::instance()
{
    static ScreenHelper *helper = new ScreenHelper;  // lives as long as the process
    return helper;
}

ScreenHelper *ScreenHelper::create(QQmlEngine *, QJSEngine *)
{
    ScreenHelper *helper = instance();
    // C++ callers hold this same object through instance(), so the QML engine must not delete it
    // when it shuts down.
    QJSEngine::setObjectOwnership(helper, QJSEngine::CppOwnership);
    return helper;
}

// Built at the first call and never changed afterwards, so the row pointer that open() takes into
// it stays valid.
const QList<ScreenHelper::Row> &ScreenHelper::screen_mapper()
{
    static const QList<Row> rows{
        {QStringLiteral("screen_song_list"), song_list_source},
        {QStringLiteral("screen_playlist_list"), playlist_list_source},
        {QStringLiteral("screen_preferences"),
         QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenPreferences.qml"))},
        {QStringLiteral("screen_platform"), QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenPlatform.qml"))},
        {QStringLiteral("screen_about"), QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenAbout.qml"))},
        {QStringLiteral("screen_footswitch_configuration"),
         QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenFootswitchConfiguration.qml"))},
        {QStringLiteral("screen_partners"), QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenPartners.qml"))},
        {QStringLiteral("screen_backups"), QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/screens/ScreenBackups.qml"))},
    };
    return rows;
}

// Every check comes before the first change of state, so a refused request leaves the last opened
// screen and the transition as they were. The second argument is ignored.
void ScreenHelper::open(const QString &screen_to_open, const QVariant &)
{
    const Row *row = nullptr;
    for (const Row &r : screen_mapper())
        if (r.key == screen_to_open)
            row = &r;
    if (!row) {
        debug_print("no screen for the key", screen_to_open);
        return;
    }
    // With no receiver the push would vanish unnoticed, after the state had already been changed
    // for it.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ScreenHelper::push_requested))) {
        debug_print("no screen manager to open", screen_to_open);
        return;
    }
    // One secondary screen at a time, always opened from the hub: the navigator keeps a single
    // way back.
    if (stack_depth_ > 1) {
        debug_print("a screen is already open, not opening", screen_to_open);
        return;
    }
    // Opened from the hub, which is what lies under every secondary screen.
    const QString current_name = QStringLiteral("hub");
    if (current_name != last_opened_screen_) {
        last_opened_screen_ = current_name;
        emit last_opened_screen_changed();
    }
    // Set before the push, so that a directly connected receiver can read which transition to run.
    transition_ = Transition::ENTER;

    const QVariantMap properties{{QStringLiteral("objectName"), row->key}, {QStringLiteral("name"), row->key}};
    emit push_requested(row->source, properties);
}

void ScreenHelper::screen_pushed(QQuickItem *screen, bool busy)
{
    // A null screen is stored and announced too, so a failed creation does not leave the previous
    // screen named as the open one.
    opened_screen_ = screen;
    emit opened_screen_changed();
    if (!screen) {
        debug_print("the screen could not be made");
        return;
    }
    // Items of another type are shown all the same, but get neither of the two enter calls.
    if (auto *zel_screen = qobject_cast<ZelScreen *>(screen))
        zel_screen->on_pre_enter();
    if (!busy)
        on_transition_finished(screen, false);  // no fade ran: the screen is entered at once
}

void ScreenHelper::close()
{
    // The hub alone is depth 1, so there is something to close from depth 2 on.
    if (stack_depth_ < 2) {
        debug_print("no screen to close");
        return;
    }
    transition_ = Transition::CLOSE;
    // The manager removes and releases the screen it made once the fade back has ended.
    emit pop_requested();
    // CLOSE holds only while the signal is being delivered. A receiver must be connected directly
    // to see it, as a queued one would find DEFAULT.
    transition_ = Transition::DEFAULT;
}

void ScreenHelper::on_transition_finished(QQuickItem *current, bool busy)
{
    // Only the opened screen is entered, and only when the transition has ended. Another current
    // item, such as one lying beneath it, is passed over.
    if (busy || !current || current != opened_screen_)
        return;
    if (auto *screen = qobject_cast<ZelScreen *>(current))
        screen->on_enter();
}

// Forgets the names and the transition quietly: no change signal goes out and no screen is closed.
void ScreenHelper::reset()
{
    last_opened_screen_.clear();
    opened_screen_.clear();
    transition_ = Transition::Framework;
}
