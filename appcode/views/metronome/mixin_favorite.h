#pragma once
// Favourites: the tab's tempo and accent pattern kept as a song of the library with its favourite
// flag set, named by those two values. The star shows whether the current settings are one.

#include "appcode/utils/ui_clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

class PlayingState;
class SongQueries;

class FavoriteMixin : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool in_favorite READ in_favorite NOTIFY in_favorite_changed)
    Q_PROPERTY(QStringList favorite_list READ favorite_list NOTIFY favorite_list_changed)
    // True from a removal until the list has been read again; the star takes no press meanwhile.
    Q_PROPERTY(bool busy READ busy NOTIFY busy_changed)

public:
    // Seconds between removing a favourite and reading the list again.
    static constexpr double removal_pause = 0.1;

    FavoriteMixin(PlayingState *state, QObject *parent = nullptr);

    void set_clock(UiClock *clock) { clock_ = clock; }
    // One query object for every tab: it holds no state.
    static SongQueries &song_queries();

    bool in_favorite() const { return in_favorite_; }
    const QStringList &favorite_list() const { return favorite_list_; }
    bool busy() const { return busy_; }

    void init();
    // "<tempo>\n[<s1>, <s2>, ...]": how a favourite is recognised, here and in the store.
    QString _build_name_for_favorite() const;
    // What the star hands the store.
    QVariantMap favorite_data() const;
    void _check_is_in_favorite();
    void refresh_favorite_list();
    Q_INVOKABLE void toggle_favorite();

    static QString favorite_name(int tempo, const QList<int> &clicks_params);

signals:
    void in_favorite_changed();
    void favorite_list_changed();
    void busy_changed();

private:
    void set_in_favorite(bool value);
    void set_busy(bool value);

    QPointer<PlayingState> state_;
    UiClock *clock_ = &UiClock::system();
    bool in_favorite_ = false;
    QStringList favorite_list_;
    bool busy_ = false;
    // While the star's own write runs: it reads the list again at its own time.
    bool writing_ = false;
};
