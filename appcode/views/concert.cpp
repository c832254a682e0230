#include "appcode/views/concert.h"

#include "appcode/queries/song.h"
#include "appcode/log/log.h"
#include "appcode/utils/misc.h"
#include "appcode/widgets/lists.h"
#include "kivy_translate/kvtranslate.h"

#include <algorithm>
#include <exception>

using Const::MetronomeConst;

namespace {

bool is_none(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

qint64 song_id(const QVariantMap &song)
{
    return song.value(QStringLiteral("id")).toLongLong();
}

// The forms store a count with every song; one without is played as a bar of four.
int song_count_to(const QVariantMap &song)
{
    const QVariant value = song.value(QStringLiteral("count_to"));
    if (is_none(value)) {
        debug_print(QStringLiteral("song without a beats count, taken as"), MetronomeConst::DEFAULT_COUNT, song_id(song));
        return MetronomeConst::DEFAULT_COUNT;
    }
    const int count = value.toInt();
    if (count > MetronomeConst::MAXIMUM_COUNT)
        return MetronomeConst::MAXIMUM_COUNT;
    return count < MetronomeConst::MINIMUM_COUNT ? MetronomeConst::MINIMUM_COUNT : count;
}

// Favourites are stored without a division until the next start-up repairs them: the default.
int song_division(const QVariantMap &song)
{
    const QVariant value = song.value(QStringLiteral("division"));
    if (is_none(value))
        return MetronomeConst::DEFAULT_DIVISION;
    bool whole = false;
    const int division = value.toInt(&whole);
    if (!whole || !MetronomeConst::get_supported_divisions().contains(division)) {
        debug_print(QStringLiteral("song division not allowed, taken as"), MetronomeConst::DEFAULT_DIVISION,
                    song_id(song), value.toString());
        return MetronomeConst::DEFAULT_DIVISION;
    }
    return division;
}

// An empty pattern plays as the song form shows it; one the engine cannot take, the same way.
QList<int> song_pattern(const QVariantMap &song)
{
    QList<int> pattern;
    bool valid = true;
    for (const QVariant &strength : song.value(QStringLiteral("click_order")).toList()) {
        bool whole = false;
        const int value = strength.toInt(&whole);
        valid = valid && whole && value >= 0 && value <= 3;
        pattern.append(value);
    }
    if (pattern.isEmpty())
        return MetronomeConst::get_initial_click_order();
    if (!valid || pattern.size() > MetronomeConst::MAXIMUM_COUNT) {
        debug_print(QStringLiteral("song accent pattern not playable, taken as the default"), song_id(song));
        return MetronomeConst::get_initial_click_order();
    }
    return pattern;
}

}  // namespace

ConcertTabbedPanelItem::ConcertTabbedPanelItem(QQuickItem *parent) : HubPlayingTab(parent) {}

bool ConcertTabbedPanelItem::command_mapping(PedalFunction function, PedalState state)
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
    return false;
}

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

QVariantList ConcertTabbedPanelItem::playlist_variant() const
{
    QVariantList list;
    list.reserve(playlist_.size());
    for (const QVariantMap &song : playlist_)
        list.append(song);
    return list;
}

void ConcertTabbedPanelItem::set_open_popup(PlaylistSelectorBox *value)
{
    if (value == open_popup_)
        return;
    open_popup_ = value;
    emit open_popup_changed();
}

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

void ConcertTabbedPanelItem::play_pause(bool force_stop)
{
    if (current_song_.isEmpty())
        return;
    HubPlayingTab::play_pause(force_stop);
}

void ConcertTabbedPanelItem::button_minus()
{
    if (current_song_index_ <= 0)
        return;
    set_current_song_index(current_song_index_ - 1);
    set_current_song(playlist_.at(current_song_index_));
}

void ConcertTabbedPanelItem::button_plus()
{
    if (current_song_index_ >= playlist_.size() - 1)
        return;
    set_current_song_index(current_song_index_ + 1);
    set_current_song(playlist_.at(current_song_index_));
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

void ConcertTabbedPanelItem::open_playlist_popup()
{
    QVariantList top_elements;
    QVariantList elements;
    try {
        const PlaylistQueries playlist_queries([] { return Trans::_("Songs"); });
        if (get_preference(QStringLiteral("show_dynamic_playlists")).toBool())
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
    QList<QVariantMap> songs;
    try {
        const QList<SongRow> rows = SongQueries().get_by_list_of_id(song_order);
        songs.reserve(rows.size());
        for (const SongRow &row : rows)
            songs.append(row.to_map());
    } catch (const std::exception &error) {
        debug_print(QStringLiteral("cannot read the playlist's songs"), QString::fromUtf8(error.what()));
        songs.clear();
    }
    set_is_fav_playlist(is_fav);
    playlist_ = songs;
    emit playlist_changed();
    set_current_song_index(0);
    // Shown and sent also when the first song is the one on show: the counter has a new length,
    // and the engine is tuned to this list whatever it played before.
    set_current_song(songs.isEmpty() ? QVariantMap() : songs.first(), true);
    set_play(false);
    state()->stop_click();
}

void ConcertTabbedPanelItem::quick_edit_button()
{
    if (is_fav_playlist_ || current_song_.isEmpty())
        return;
    const qint64 idx = song_id(current_song_);
    QVariantMap data;
    try {
        data = SongQueries().get_by_id(idx).as_dict();
    } catch (const std::exception &error) {
        // Deleted from the library since the list was loaded: nothing to edit.
        debug_print(QStringLiteral("cannot adjust a song the library no longer holds"), idx, QString::fromUtf8(error.what()));
        return;
    }
    quick_edit_song_id_ = idx;
    emit quick_edit_requested(Trans::_("adjust"), data);
}

void ConcertTabbedPanelItem::reload_song(const QVariantMap &new_data)
{
    // Pedals may have stepped while the form was open: the values belong to the song it was
    // opened for, which is re-shown and retuned only when it is still the one on show.
    const qint64 target = quick_edit_song_id_ ? *quick_edit_song_id_ : song_id(current_song_);
    quick_edit_song_id_.reset();
    const auto merge = [&new_data](QVariantMap &song) {
        for (auto it = new_data.cbegin(); it != new_data.cend(); ++it)
            if (it.key() != QLatin1String("id"))
                song.insert(it.key(), it.value());
    };
    bool merged = false;
    for (QVariantMap &entry : playlist_) {
        if (song_id(entry) == target) {
            merge(entry);
            merged = true;
        }
    }
    if (merged)
        emit playlist_changed();
    if (!current_song_.isEmpty() && song_id(current_song_) == target) {
        merge(current_song_);
        emit current_song_changed();  // an update in place always notifies
        on_current_song();
    }
}

void ConcertTabbedPanelItem::set_current_song_index(int index)
{
    if (index == current_song_index_)
        return;
    current_song_index_ = index;
    emit current_song_index_changed();
}

void ConcertTabbedPanelItem::set_current_song(const QVariantMap &song, bool always)
{
    if (!always && song == current_song_)
        return;
    current_song_ = song;
    emit current_song_changed();
    on_current_song();
}

void ConcertTabbedPanelItem::on_current_song()
{
    PlayingState *playing = state();
    if (current_song_.isEmpty()) {
        set_labels(QStringLiteral("0/0"), {}, {}, {});
        playing->set_current_tempo(MetronomeConst::DEFAULT_TEMPO);
        set_count_to(MetronomeConst::DEFAULT_COUNT);
        // Nothing plays without a song: the engine hears only of the tempo.
        playing->take_pattern_and_division(MetronomeConst::get_initial_click_order(), MetronomeConst::DEFAULT_DIVISION, false);
    } else {
        const QString counter = QStringLiteral("%1/%2").arg(current_song_index_ + 1).arg(playlist_.size());
        playing->set_current_tempo(current_song_.value(tempo_key()).toInt());  // the engine hears a real change
        set_count_to(song_count_to(current_song_));
        const int division = song_division(current_song_);
        const QList<int> pattern = song_pattern(current_song_);
        set_labels(counter, QString::number(playing->current_tempo()), get_division_label(division),
                   current_song_.value(QStringLiteral("name")).toString());
        playing->take_pattern_and_division(pattern, division, true);
    }
    debug_print(QStringLiteral("self.current_song"), current_song_);
}

void ConcertTabbedPanelItem::on_tempo_mode()
{
    if (current_song_.isEmpty())
        return;  // the mode applies to the next song shown
    state()->set_current_tempo(current_song_.value(tempo_key()).toInt());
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

QString ConcertTabbedPanelItem::tempo_key() const
{
    return tempo_mode_ == QLatin1String("concert") ? QStringLiteral("tempo_concert") : QStringLiteral("tempo_normal");
}

PlaylistSelectorBox::PlaylistSelectorBox(QQuickItem *parent)
    : QQuickItem(parent),
      ok_text_(Trans::_("Load")),
      cancel_text_(Trans::_("Cancel")),
      show_top_(get_preference(QStringLiteral("show_dynamic_playlists")).toBool())
{
}

void PlaylistSelectorBox::set_w_root(ConcertTabbedPanelItem *value)
{
    if (value == w_root_)
        return;
    w_root_ = value;
    emit w_root_changed();
}

void PlaylistSelectorBox::set_top_elements(const QVariantList &value)
{
    // Buttons only while the preference is on, as the row that holds them.
    top_elements_ = show_top_ ? value : QVariantList();
    emit top_elements_changed();
}

void PlaylistSelectorBox::set_elements(const QVariantList &value)
{
    elements_ = value;
    emit elements_changed();
    populate();
}

void PlaylistSelectorBox::set_list(RVRadioList *value)
{
    if (value == list_)
        return;
    list_ = value;
    emit list_changed();
    populate();
}

void PlaylistSelectorBox::populate()
{
    if (list_)
        list_->set_rows(elements_);  // no row chosen yet
}

QString PlaylistSelectorBox::caption(const QString &name) const
{
    return Trans::_(name);
}

void PlaylistSelectorBox::ok()
{
    get_selected();
    close();
}

void PlaylistSelectorBox::cancel()
{
    close();
}

void PlaylistSelectorBox::select(const QVariantMap &w_data)
{
    // The untranslated name decides, whatever language the caption shows.
    const bool is_fav = w_data.value(QStringLiteral("name")).toString() == QLatin1String("favorites");
    QList<qint64> song_order;
    for (const QVariant &id : w_data.value(QStringLiteral("song_order")).toList())
        song_order.append(id.toLongLong());
    if (w_root_)
        w_root_->load_dynamic_playlist(song_order, is_fav);
    close();
}

void PlaylistSelectorBox::get_selected()
{
    if (!list_ || !w_root_)
        return;
    const QVariantList chosen = list_->get_selected();
    if (chosen.isEmpty())
        return;
    const qint64 idx = chosen.first().toLongLong();
    PlaylistRow playlist;
    try {
        playlist = PlaylistRow::from_record(PlaylistQueries().get_by_id(idx));
    } catch (const std::exception &error) {
        // Gone from the store since the selector was opened: nothing is loaded.
        debug_print(QStringLiteral("cannot load a playlist the library no longer holds"), idx, QString::fromUtf8(error.what()));
        return;
    }
    w_root_->load_playlist(playlist);
}

void PlaylistSelectorBox::close(bool no_animation)
{
    if (removed_)
        return;
    if (no_animation) {
        remove_box();
        return;
    }
    if (closing_)
        return;  // the fade is under way
    closing_ = true;
    emit closing_changed();
}

void PlaylistSelectorBox::remove_box()
{
    if (removed_)
        return;
    removed_ = true;
    setVisible(false);
    setParentItem(nullptr);
    deleteLater();
}
