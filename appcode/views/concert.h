#pragma once
// The concert tab: a playlist loaded through the playlist selector, one song on show at a time
// (position, name, tempo, division), stepped with two big buttons or the pedals, each song
// retuning the shared click at once, also while it runs; a second tempo per song for the whole
// list; the quick edit of the song on show; play, pause and the screen lock. What it plays lives in
// the playing state its engine follows; the layout lives in ConcertTabbedPanelItem.qml.

#include "appcode/playing/pedal.h"
#include "appcode/queries/playlist.h"
#include "appcode/views/concert_playlist.h"
#include "appcode/views/hub_playing_tab.h"
#include "appcode/views/playlist_selector.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class ConcertTabbedPanelItem : public HubPlayingTab, public PedalTarget
{
    Q_OBJECT
    Q_INTERFACES(PedalTarget)
    QML_NAMED_ELEMENT(ConcertTabbedPanelItemBase)
    // "normal" or "concert": which of the song's two tempos is played.
    Q_PROPERTY(QString tempo_mode READ tempo_mode WRITE set_tempo_mode NOTIFY tempo_mode_changed)
    // The loaded songs in play order; they follow the library's changes.
    Q_PROPERTY(QAbstractItemModel *playlist READ playlist_model CONSTANT)
    // The song on show, its own copy of the playlist's entry; empty when none.
    Q_PROPERTY(QVariantMap current_song READ current_song_map NOTIFY current_song_changed)
    Q_PROPERTY(bool has_song READ has_song NOTIFY current_song_changed)
    Q_PROPERTY(int current_song_index READ current_song_index NOTIFY current_song_index_changed)
    // Beats per bar of the song on show; shown, never sent to the engine.
    Q_PROPERTY(int count_to READ count_to NOTIFY count_to_changed)
    Q_PROPERTY(bool is_fav_playlist READ is_fav_playlist NOTIFY is_fav_playlist_changed)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initialized_changed)
    // The selector opened last; it stays named after it has gone.
    Q_PROPERTY(PlaylistSelectorBox *open_popup READ open_popup WRITE set_open_popup NOTIFY open_popup_changed)
    // What the header and body labels show; written when a song is shown or the tempo mode changes.
    Q_PROPERTY(QString label_counter READ label_counter NOTIFY labels_changed)
    Q_PROPERTY(QString label_tempo READ label_tempo NOTIFY labels_changed)
    Q_PROPERTY(QString label_division READ label_division NOTIFY labels_changed)
    Q_PROPERTY(QString label_song_name READ label_song_name NOTIFY labels_changed)

public:
    explicit ConcertTabbedPanelItem(QQuickItem *parent = nullptr);

    // Its beat blinks its single dot.
    VisualClicker::Mode metronome_mode() const override { return VisualClicker::Mode::concert; }

    QString tempo_mode() const { return tempo_mode_; }
    // Refused (nothing changes, false) unless it is "normal" or "concert".
    bool set_tempo_mode(const QString &value);
    const QList<PlayableSong> &playlist() const { return playlist_.songs(); }
    QAbstractItemModel *playlist_model() { return &playlist_; }
    const PlayableSong *current_song() const { return current_song_ ? &*current_song_ : nullptr; }
    QVariantMap current_song_map() const { return current_song_ ? current_song_->row.to_map() : QVariantMap(); }
    bool has_song() const { return current_song_.has_value(); }
    int current_song_index() const { return current_song_index_; }
    int count_to() const { return count_to_; }
    bool is_fav_playlist() const { return is_fav_playlist_; }
    bool initialized() const { return initialized_; }
    PlaylistSelectorBox *open_popup() const { return open_popup_; }
    void set_open_popup(PlaylistSelectorBox *value);
    QString label_counter() const { return label_counter_; }
    QString label_tempo() const { return label_tempo_; }
    QString label_division() const { return label_division_; }
    QString label_song_name() const { return label_song_name_; }

    Q_INVOKABLE void init() override;
    bool has_close_all_popups() const override { return true; }
    // Takes the selector away at once, without its fade.
    Q_INVOKABLE void _close_all_popups() override;
    // Without a song on show nothing happens, a forced stop included.
    Q_INVOKABLE void play_pause(bool force_stop = false) override;

    // One song back or forward; nothing at either end (no wrap-around) or without songs.
    Q_INVOKABLE void button_minus();
    Q_INVOKABLE void button_plus();
    // The tab has no hold-to-repeat: a held pedal steps one song.
    void start_hold_button() {}
    void stop_hold_button() {}
    Q_INVOKABLE void toggle_tempo_mode();
    // The label of an allowed division; empty for any other value.
    Q_INVOKABLE QString get_division_label(int division) const;

    // The "load" button: asks the layout for a selector with the virtual playlists (while the
    // preference "show_dynamic_playlists" is on) and the stored ones.
    Q_INVOKABLE void open_playlist_popup();
    // Loading always shows the first song and retunes the engine, and ends stopped.
    void load_playlist(const PlaylistRow &playlist);
    Q_INVOKABLE void load_dynamic_playlist(const QList<qint64> &song_order, bool is_fav = false);

    // The "adjust" button: the song on show, read afresh, in the quick-edit form. Its save
    // reaches the list through the library, as any other edit does.
    Q_INVOKABLE void quick_edit_button();

    // Play, minus and plus; no tap tempo. A press acts at the next turn.
    using PedalTarget::command_mapping;
    bool command_mapping(PedalFunction function, PedalState state, PedalTarget::Clock::time_point at) override;

signals:
    void tempo_mode_changed();
    void current_song_changed();
    void current_song_index_changed();
    void count_to_changed();
    void is_fav_playlist_changed();
    void initialized_changed();
    void open_popup_changed();
    void labels_changed();
    // The layout lays a PlaylistSelectorBox with these lists over the tab and names it open_popup.
    void playlist_popup_requested(const QVariantList &top_elements, const QVariantList &elements);
    // The layout opens the quick-edit form with this title and stored song.
    void quick_edit_requested(const QString &title, const QVariantMap &data);

private:
    void load_songs(const QList<qint64> &song_order, bool is_fav);
    void set_current_song_index(int index);
    // Takes the song (none: no song) and shows it; `always` shows it also when it equals the one on show.
    void set_current_song(const PlayableSong *song, bool always = false);
    // The library changed loaded songs: the one on show is shown again, or left for its neighbour.
    void on_songs_edited(const QModelIndex &first, const QModelIndex &last);
    void on_songs_removed(int first, int last);
    void on_current_song();
    void on_tempo_mode();
    void set_count_to(int value);
    void set_is_fav_playlist(bool value);
    void set_labels(const QString &counter, const QString &tempo, const QString &division, const QString &name);
    bool concert_tempo() const;

    QString tempo_mode_ = QStringLiteral("normal");
    ConcertPlaylist playlist_;
    std::optional<PlayableSong> current_song_;
    int current_song_index_ = 0;
    int count_to_ = Const::MetronomeConst::DEFAULT_COUNT;
    bool is_fav_playlist_ = false;
    bool initialized_ = false;
    QPointer<PlaylistSelectorBox> open_popup_;
    QString label_counter_ = QStringLiteral("0/0");
    QString label_tempo_;
    QString label_division_;
    QString label_song_name_;
};
