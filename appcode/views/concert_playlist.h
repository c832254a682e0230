#pragma once
// The songs the concert tab has loaded, typed and checked once when read, in play order. It follows
// the library: an edited song is read again in place, a deleted one leaves the list (as the
// standard row signals say, which the tab follows for its song on show); after a restore every
// loaded song is read again.

#include "appcode/queries/song.h"

#include <QAbstractListModel>
#include <QList>

class ConcertPlaylist : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdxRole = Qt::UserRole + 1, NameRole, TempoNormalRole, TempoConcertRole, CountToRole, DivisionRole };

    explicit ConcertPlaylist(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PlayableSong> &songs() const { return songs_; }
    // Reads the songs of these ids (deleted ones give none, a repeated one its first place); a
    // store that cannot be read gives an empty list.
    void load(const QList<qint64> &song_order);

private:
    void follow_library(const QList<qint64> &ids);
    int position_of(qint64 id) const;

    QList<PlayableSong> songs_;
};
