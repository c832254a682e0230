/*
 * Passes a playlist choice to the concert tab and then dismisses the overlay. A choice comes
 * either from a button's map, through select(), or from the list's chosen row, through ok(). Both
 * end in close(), which with the fade only raises closing; the overlay leaves the tab in
 * remove_box(). Rows reach the list whichever of elements and list is set first, because both
 * setters call populate().
 */
#include "appcode/views/playlist_selector.h"

#include "appcode/log/log.h"
#include "appcode/preferences/preferences.h"
#include "appcode/views/concert.h"
#include "kivy_translate/kvtranslate.h"

#include <exception>

PlaylistSelectorBox::PlaylistSelectorBox(QQuickItem *parent)
    : QQuickItem(parent), ok_text_(Trans::_("Load")), cancel_text_(Trans::_("Cancel")),
      show_top_(Preferences::running().show_dynamic_playlists())
{
}

ConcertTabbedPanelItem *PlaylistSelectorBox::w_root() const
{
    return w_root_;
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
    // Closes even when get_selected() returned without loading anything.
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
    // The order of the ids is kept as given. A map without "song_order" yields an empty list,
    // which is still handed to the tab.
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
    // Only the first chosen value counts, and it is read as the playlist's id in the store.
    const qint64 idx = chosen.first().toLongLong();
    PlaylistRow playlist;
    try {
        playlist = PlaylistRow::from_record(PlaylistQueries().get_by_id(idx));
    } catch (const std::exception &error) {
        // Gone from the store since the selector was opened: nothing is loaded.
        debug_print(QStringLiteral("cannot load a playlist the library no longer holds"), idx,
                    QString::fromUtf8(error.what()));
        return;
    }
    w_root_->load_playlist(playlist);
}

void PlaylistSelectorBox::close(bool no_animation)
{
    if (removed_)
        return;
    // Tested before closing_, so close(true) during a fade removes the overlay at once instead of
    // being ignored.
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
    // Deletion waits for the event loop because the call can come from one of the overlay's own
    // handlers, which must return to a live object. Until then removed_ turns later calls away.
    deleteLater();
}
