#pragma once
// The library's two list screens: the stored songs and the stored playlists, each with an add
// button and a view button per row that opens the edit form. Each reads its list again when the
// library says its kind of entry changed.

#include "appcode/views/mixins.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "appcode/queries/song.h"
#include "appcode/widgets/lists.h"

#include <optional>

class ListScreenBase : public ZelScreen
{
    Q_OBJECT
    // The screen's list (the layout's rv_songs).
    Q_PROPERTY(RVDetailedList *target_rv READ target_rv WRITE set_target_rv NOTIFY target_rv_changed)

public:
    RVDetailedList *target_rv() const { return target_rv_; }
    void set_target_rv(RVDetailedList *value);

    Q_INVOKABLE void init() override;
    // The list is read as the fade begins, so its rows come with the first frames of the fade.
    void on_pre_enter() override;
    // Reads the list from the store and replaces the rows.
    Q_INVOKABLE virtual void show_elements();

signals:
    void target_rv_changed();
    // The layout builds the edit form with these and opens it; an empty data makes an add form.
    void form_requested(const QString &title, const QVariantMap &data);

protected:
    explicit ListScreenBase(QQuickItem *parent) : ZelScreen(parent) {}
    // Called by each screen's constructor with the library's signal of its kind of entry.
    template <typename Signal>
    void follow_library(Signal changed);
    // The list's rows as the view reads them ("idx", "name", "details"), in order.
    virtual QList<QVariantMap> read_rows() const = 0;
    // The stored record's fields; empty (with a debug line) when the store no longer holds it.
    virtual QVariantMap read_record(qint64 idx) const = 0;
    void open_add(const QString &title_key);
    void open_edit(const QString &title_key, const QVariant &idx);

private:
    QPointer<RVDetailedList> target_rv_;
};

class ListScreenSongs : public ListScreenBase
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ListScreenSongsBase)
public:
    // The first fill reads the rows of a screenful and more before the first frame, the rest a
    // part per turn of the event loop right after, each part well within a frame's time.
    static constexpr int first_part = 64;
    static constexpr int later_part = 250;

    explicit ListScreenSongs(QQuickItem *parent = nullptr);
    Q_INVOKABLE void open_add_song_screen() { open_add(QStringLiteral("Add song")); }
    Q_INVOKABLE void open_edit_song_screen(const QVariant &idx) { open_edit(QStringLiteral("Edit song"), idx); }

    Q_INVOKABLE void init() override;
    // The whole list at once, in place; parts still to come are no longer read.
    void show_elements() override;

protected:
    QList<QVariantMap> read_rows() const override;
    QVariantMap read_record(qint64 idx) const override;

private:
    void read_part(int limit);

    QTimer more_rows_;
    std::optional<SongListPlace> read_up_to_;
};

class ListScreenPlaylists : public ListScreenBase
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ListScreenPlaylistsBase)
public:
    explicit ListScreenPlaylists(QQuickItem *parent = nullptr);
    Q_INVOKABLE void open_add_playlist_screen() { open_add(QStringLiteral("Add playlist")); }
    Q_INVOKABLE void open_edit_playlist_screen(const QVariant &idx) { open_edit(QStringLiteral("Edit playlist"), idx); }

protected:
    QList<QVariantMap> read_rows() const override;
    QVariantMap read_record(qint64 idx) const override;
};
