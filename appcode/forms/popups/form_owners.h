#pragma once
// What an edit form tells the widget that opened it, after the form has closed. The owner
// implements the interface; the form finds it with qobject_cast, never by a method name.

#include <QVariantMap>
#include <QtPlugin>

// A list screen: reads its list again after a save or a delete.
class ElementsOwner
{
public:
    virtual ~ElementsOwner() = default;
    virtual void show_elements() = 0;
};

// The concert tab: takes the song as the quick edit saved it.
class SongReloadOwner
{
public:
    virtual ~SongReloadOwner() = default;
    virtual void reload_song(const QVariantMap &cleaned_data) = 0;
};

// The playlist form: appends the songs chosen in the selector.
class SongsAppendOwner
{
public:
    virtual ~SongsAppendOwner() = default;
    virtual void add_more_songs_to_list(const QList<qint64> &idx_list) = 0;
};

namespace form_values {
// A stored record handed through QML holds its whole numbers as doubles; the forms write them
// into fields as whole numbers.
QVariant whole_numbers(const QVariant &value);
QVariantMap whole_numbers(const QVariantMap &data);
}  // namespace form_values

#define ElementsOwner_iid "zeltamar.ElementsOwner"
Q_DECLARE_INTERFACE(ElementsOwner, ElementsOwner_iid)
#define SongReloadOwner_iid "zeltamar.SongReloadOwner"
Q_DECLARE_INTERFACE(SongReloadOwner, SongReloadOwner_iid)
#define SongsAppendOwner_iid "zeltamar.SongsAppendOwner"
Q_DECLARE_INTERFACE(SongsAppendOwner, SongsAppendOwner_iid)
