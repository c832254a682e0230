/*
 * Keeps one song of a loaded playlist on show and tunes the shared playing state to it. Loading,
 * stepping and removals settle the index first and then call set_current_song, which copies the
 * entry and lets on_current_song pass tempo, pattern and division on and rewrite the labels. That
 * order matters, because the counter label is built from the index. Library edits arrive as row
 * signals of the playlist model and take the same path, so a song changed elsewhere is retuned as
 * well as redrawn.
 */
#include "appcode/views/concert.h"

#include "appcode/log/log.h"
#include "appcode/preferences/preferences.h"
#include "appcode/queries/song.h"
#include "kivy_translate/kvtranslate.h"

#include <algorithm>
#include <exception>

using Const::MetronomeConst;

ConcertTabbedPanelItem::ConcertTabbedPanelItem(QQuickItem *parent) : HubPlayingTab(parent)
{
    // Both signals arrive after the model has changed its rows, so the handlers read playlist() in
    // its new state. A model reset is not followed here: load_songs causes it and shows the first
    // song itself.
    connect(&playlist_, &QAbstractItemModel::dataChanged, this, &ConcertTabbedPanelItem::on_songs_edited);
    connect(&playlist_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { on_songs_removed(first, last); });
}

// The result says whether the function belongs to this tab, so a release counts as handled even
// where only the press acts. Queued actions have the tab as their context and are dropped if it is
// destroyed before they run.
bool ConcertTabbedPanelItem::command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point)
{
    // Pedal messages arrive one by one; each press acts at the next turn, in their order.
    const auto later = [this](auto action) { QMetaObject::invokeMethod(this, action, Qt::QueuedConnection); };
    const bool press = state == PedalState::press;
    switch (function) {
    case PedalFunction::play:
        if (press)
            later([this] { play_pause(); });
        return true;
    case PedalFunction::minus:
        if (press)
            later([this] { button_minus(); });
        else
            stop_hold_button();
        return true;
    case PedalFunction::plus:
        if (press)
            later([this] { button_plus(); });
        else
            stop_hold_button();
        return true;
    case PedalFunction::tap_tempo:
        return false;  // the tap-tempo pedal does nothing here
    }
    // Reached only by a value that matches none of the cases above.
    return false;
}

// Asking for the mode already in force also returns true, but emits nothing and retunes nothing.
// The signal goes out before on_tempo_mode runs, so its direct receivers still see the old tempo
// label.
bool ConcertTabbedPanelItem::set_tempo_mode(const QString &value)
{
    if (value != QLatin1String("normal") && value != QLatin1String("concert"))
        return false;
    if (value != tempo_mode_) {
        tempo_mode_ = value;
        emit tempo_mode_changed();
        on_tempo_mode();
    }
    return true;
}

void ConcertTabbedPanelItem::set_open_popup(PlaylistSelectorBox *value)
{
    if (value == open_popup_)
        return;
    // The tab does not own the box. The QPointer turns null by itself when the box is destroyed,
    // which is why _close_all_popups can simply test it.
    open_popup_ = value;
    emit open_popup_changed();
}

// The base part is set up again on every call, while initialized_changed goes out only once, after
// the first base init has finished.
void ConcertTabbedPanelItem::init()
{
    if (initialized_)
        debug_print("already initialized");
    HubPlayingTab::init();  // the engine may have been replaced since the last visit
    if (!initialized_) {
        initialized_ = true;
        emit initialized_changed();
    }
}

void ConcertTabbedPanelItem::_close_all_popups()
{
    if (open_popup_)
        open_popup_->close(true);
}

// Because this returns early without a song, on_songs_removed cannot use it once the list is empty
// and stops the click directly.
void ConcertTabbedPanelItem::play_pause(bool force_stop)
{
    if (!current_song_)
        return;
    HubPlayingTab::play_pause(force_stop);
}

void ConcertTabbedPanelItem::button_minus()
{
    // The index is 0 for an empty list too, so this one test covers both the first song and no
    // songs.
    if (current_song_index_ <= 0)
        return;
    set_current_song_index(current_song_index_ - 1);
    set_current_song(&playlist().at(current_song_index_));
}

void ConcertTabbedPanelItem::button_plus()
{
    // With three songs, index 2 is the last and stops here. With none, the signed size gives -1,
    // and index 0 is already past it.
    if (current_song_index_ >= playlist().size() - 1)
        return;
    set_current_song_index(current_song_index_ + 1);
    set_current_song(&playlist().at(current_song_index_));
}

void ConcertTabbedPanelItem::toggle_tempo_mode()
{
    set_tempo_mode(tempo_mode_ == QLatin1String("concert") ? QStringLiteral("normal") : QStringLiteral("concert"));
}

QString ConcertTabbedPanelItem::get_division_label(int division) const
{
    for (const auto &[allowed, label] : MetronomeConst::ALLOWED_DIVISIONS())
        if (allowed == division)
            return label;
    return {};
}

// Both lists are read before the signal goes out, so a failed read opens no selector at all
// instead of a half-filled one.
void ConcertTabbedPanelItem::open_playlist_popup()
{
    QVariantList top_elements;
    QVariantList elements;
    try {
        const PlaylistQueries playlist_queries([] { return Trans::_("Songs"); });
        if (Preferences::running().show_dynamic_playlists())
            top_elements = to_variant_list(playlist_queries.get_dynamic_playlists());
        elements = to_variant_list(playlist_queries.get_all_playlists());
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the playlists"), QString::fromUtf8(error.what()));
        return;
    }
    emit playlist_popup_requested(top_elements, elements);
}

void ConcertTabbedPanelItem::load_playlist(const PlaylistRow &playlist)
{
    load_songs(playlist.song_order, false);
}

void ConcertTabbedPanelItem::load_dynamic_playlist(const QList<qint64> &song_order, bool is_fav)
{
    load_songs(song_order, is_fav);
}

void ConcertTabbedPanelItem::load_songs(const QList<qint64> &song_order, bool is_fav)
{
    // A failed read leaves the playlist empty, which the steps below turn into no song and the
    // counter "0/0".
    playlist_.load(song_order);
    set_is_fav_playlist(is_fav);
    set_current_song_index(0);
    // Shown and sent also when the first song is the one on show: the counter has a new length,
    // and the engine is tuned to this list whatever it played before.
    set_current_song(playlist().isEmpty() ? nullptr : &playlist().first(), true);
    set_play(false);
    state()->stop_click();
}

void ConcertTabbedPanelItem::quick_edit_button()
{
    // Songs of a list loaded as favourites are not offered for quick editing.
    if (is_fav_playlist_ || !current_song_)
        return;
    const qint64 idx = current_song_->row.id;
    QVariantMap data;
    try {
        // Read from the library by id, not taken from the copy on show, so the form starts from
        // the stored values. If the read fails, no form is opened.
        data = SongQueries().get_by_id(idx).as_dict();
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot adjust a song the library no longer holds"), idx,
                    QString::fromUtf8(error.what()));
        return;
    }
    emit quick_edit_requested(Trans::_("adjust"), data);
}

// The song on show is a copy, so an edit in the model reaches the labels and the playing state
// only through here. Both ends of the row range are included.
void ConcertTabbedPanelItem::on_songs_edited(const QModelIndex &first, const QModelIndex &last)
{
    // Also when pedals stepped while a form was open: only the song on show is shown again.
    if (current_song_ && current_song_index_ >= first.row() && current_song_index_ <= last.row())
        set_current_song(&playlist().at(current_song_index_), true);
}

void ConcertTabbedPanelItem::on_songs_removed(int first, int last)
{
    if (!current_song_)
        return;
    // Both ends count: first 2 and last 4 make three removed rows.
    const int removed = last - first + 1;
    // Only later songs went, so the index holds and just the total changes, for example from "2/5"
    // to "2/4". Nothing is retuned, and a running click goes on undisturbed.
    if (current_song_index_ < first) {
        set_labels(QStringLiteral("%1/%2").arg(current_song_index_ + 1).arg(playlist().size()), label_tempo_,
                   label_division_, label_song_name_);
        return;
    }
    if (current_song_index_ > last) {
        // Only earlier songs went, so the same song moves up: at index 4, losing rows 1 and 2
        // gives index 2. The song itself is not set again, as only its position is new.
        set_current_song_index(current_song_index_ - removed);
        set_labels(QStringLiteral("%1/%2").arg(current_song_index_ + 1).arg(playlist().size()), label_tempo_,
                   label_division_, label_song_name_);
        return;
    }
    // The song on show has gone: the one that took its place, or the one before it at the end.
    if (playlist().isEmpty()) {
        set_current_song_index(0);
        set_current_song(nullptr, true);
        set_play(false);  // nothing is left to play
        state()->stop_click();
        return;
    }
    // With three songs and index 1 removed, min(1, 1) keeps 1, where the next song now stands.
    // With index 2 removed, min(2, 1) falls back to the new last song. Unlike the empty case, this
    // one does not stop the click.
    set_current_song_index(std::min(first, int(playlist().size()) - 1));
    set_current_song(&playlist().at(current_song_index_), true);
}

void ConcertTabbedPanelItem::set_current_song_index(int index)
{
    if (index == current_song_index_)
        return;
    current_song_index_ = index;
    emit current_song_index_changed();
}

// The pointer may lead into the playlist and is needed only during the call, since the song is
// copied. Later changes to the list therefore leave the song on show intact until it is set again.
void ConcertTabbedPanelItem::set_current_song(const PlayableSong *song, bool always)
{
    // Skipped when the same song is already on show, or when none is wanted and none is shown. A
    // first song after none passes the test.
    if (!always && (song ? current_song_ && *current_song_ == *song : !current_song_))
        return;
    if (song)
        current_song_ = *song;
    else
        current_song_.reset();
    emit current_song_changed();
    on_current_song();
}

void ConcertTabbedPanelItem::on_current_song()
{
    PlayingState *playing = state();
    if (!current_song_) {
        set_labels(QStringLiteral("0/0"), {}, {}, {});
        playing->set_current_tempo(MetronomeConst::DEFAULT_TEMPO);
        set_count_to(MetronomeConst::DEFAULT_COUNT);
        // Nothing plays without a song: the engine hears only of the tempo.
        playing->take_pattern_and_division(MetronomeConst::get_initial_click_order(), MetronomeConst::DEFAULT_DIVISION,
                                           false);
        debug_print(QStringLiteral("self.current_song"), QVariantMap());
        return;
    }
    const PlayableSong &song = *current_song_;
    const QString counter = QStringLiteral("%1/%2").arg(current_song_index_ + 1).arg(playlist().size());
    playing->set_current_tempo(song.tempo(concert_tempo()));  // the engine hears a real change
    set_count_to(song.count_to);
    // The tempo is read back from the playing state, so it must be set before this line for the
    // label to show the value actually held.
    set_labels(counter, QString::number(playing->current_tempo()), get_division_label(song.division), song.row.name);
    playing->take_pattern_and_division(song.pattern, song.division, true);
    debug_print(QStringLiteral("self.current_song"), song.row.to_map());
}

void ConcertTabbedPanelItem::on_tempo_mode()
{
    if (!current_song_)
        return;  // the mode applies to the next song shown
    // Only the tempo depends on the mode, so pattern and division are not sent again and the other
    // three labels are handed back as they are.
    state()->set_current_tempo(current_song_->tempo(concert_tempo()));
    set_labels(label_counter_, QString::number(state()->current_tempo()), label_division_, label_song_name_);
}

void ConcertTabbedPanelItem::set_count_to(int value)
{
    if (value == count_to_)
        return;
    count_to_ = value;
    emit count_to_changed();
}

void ConcertTabbedPanelItem::set_is_fav_playlist(bool value)
{
    if (value == is_fav_playlist_)
        return;
    is_fav_playlist_ = value;
    emit is_fav_playlist_changed();
}

// All four labels share one signal, so a new song reaches the layout as one change. Callers keep a
// label by passing the member itself, and assigning a QString to itself is harmless.
void ConcertTabbedPanelItem::set_labels(const QString &counter, const QString &tempo, const QString &division,
                                        const QString &name)
{
    if (counter == label_counter_ && tempo == label_tempo_ && division == label_division_ && name == label_song_name_)
        return;
    label_counter_ = counter;
    label_tempo_ = tempo;
    label_division_ = division;
    label_song_name_ = name;
    emit labels_changed();
}

// Everything but "concert" counts as normal, and set_tempo_mode lets no third value in.
bool ConcertTabbedPanelItem::concert_tempo() const
{
    return tempo_mode_ == QLatin1String("concert");
}
