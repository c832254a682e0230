#include "appcode/views/metronome/mixin_favorite.h"

#include "appcode/const.h"
#include "appcode/log/log.h"
#include "appcode/playing/playing_state.h"
#include "appcode/queries/song.h"
#include "appcode/services/library_service.h"

#include <QScopedValueRollback>

FavoriteMixin::FavoriteMixin(PlayingState *state, QObject *parent) : QObject(parent), state_(state)
{
    // Favourites are songs: a song saved or deleted elsewhere may be one, under its name.
    connect(&LibraryService::instance(), &LibraryService::songs_changed, this, [this] {
        if (!writing_ && !busy_)
            refresh_favorite_list();
    });
}

SongQueries &FavoriteMixin::song_queries()
{
    static SongQueries queries;
    return queries;
}

QString FavoriteMixin::favorite_name(int tempo, const QList<int> &clicks_params)
{
    // Favourites stored earlier are matched by this exact text.
    QStringList levels;
    for (int level : clicks_params)
        levels << QString::number(level);
    return QString::number(tempo) + QLatin1Char('\n') + QLatin1Char('[') + levels.join(QStringLiteral(", "))
           + QLatin1Char(']');
}

QString FavoriteMixin::_build_name_for_favorite() const
{
    return state_ ? favorite_name(state_->current_tempo(), state_->clicks_params()) : QString();
}

QVariantMap FavoriteMixin::favorite_data() const
{
    QVariantList click_order;
    if (state_)
        for (int level : state_->clicks_params())
            click_order << level;
    const int tempo = state_ ? state_->current_tempo() : Const::MetronomeConst::DEFAULT_TEMPO;
    return {
        {QStringLiteral("name"), _build_name_for_favorite()},
        {QStringLiteral("tempo_normal"), tempo},
        {QStringLiteral("tempo_concert"), tempo},
        {QStringLiteral("count_to"), state_ ? state_->count_to() : Const::MetronomeConst::DEFAULT_COUNT},
        {QStringLiteral("click_order"), click_order},
        // The division is no part of the name, so a favourite always carries the default one.
        {QStringLiteral("division"), Const::MetronomeConst::DEFAULT_DIVISION},
    };
}

void FavoriteMixin::init()
{
    debug_print("init favorite mixin");
    refresh_favorite_list();
}

void FavoriteMixin::_check_is_in_favorite()
{
    set_in_favorite(favorite_list_.contains(_build_name_for_favorite()));
}

void FavoriteMixin::refresh_favorite_list()
{
    QStringList names;
    try {
        for (const SongRow &row : song_queries().get_favorites())
            names << row.name;
    } catch (const StoreError &error) {
        // An unreadable store leaves the list as it was; the star still follows it.
        debug_print("favourites not read:", error.text());
        names = favorite_list_;
    }
    if (names != favorite_list_) {
        favorite_list_ = names;
        emit favorite_list_changed();
    }
    _check_is_in_favorite();
}

void FavoriteMixin::toggle_favorite()
{
    if (busy_)
        return;  // the list is being read again after a removal
    QVariantMap data = favorite_data();
    if (!in_favorite_) {
        try {
            const QScopedValueRollback writing(writing_, true);
            LibraryService::instance().create_favorite(data);
        } catch (const StoreError &error) {
            debug_print("favourite not stored:", error.text());
        }
        refresh_favorite_list();
        return;
    }
    try {
        const QScopedValueRollback writing(writing_, true);
        LibraryService::instance().remove_favorite(data.value(QStringLiteral("name")).toString());
    } catch (const StoreError &error) {
        // Deleted or renamed in the library since the list was read: the re-read shows the truth.
        debug_print("favourite not removed:", error.text());
    }
    // The pause keeps its place between removal and re-read, without holding the window.
    set_busy(true);
    clock_->schedule_once(this, removal_pause, [this] {
        refresh_favorite_list();
        set_busy(false);
    });
}

void FavoriteMixin::set_in_favorite(bool value)
{
    if (value == in_favorite_)
        return;
    in_favorite_ = value;
    emit in_favorite_changed();
}

void FavoriteMixin::set_busy(bool value)
{
    if (value == busy_)
        return;
    busy_ = value;
    emit busy_changed();
}
