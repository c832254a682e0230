#pragma once
// The playlist edit form: its name and the ordered list of its songs. The songs are shown in the
// song order list, exchanged by marking one row and tapping another, removed by their row's
// button, and added through the song selector laid over the form.

#include "appcode/forms/form_mixins.h"
#include "appcode/queries/song.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PopupPlaylistForm;
#include "appcode/widgets/lists.h"

// The rows of the song order list: one per song of the form's list, the same song possibly twice.
class SongOrderModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdxRole = Qt::UserRole + 1, NameRole, PositionRole, DetailsRole, SelectedRole };
    struct Row
    {
        qint64 idx = 0;
        QString name;
        int position = 0;
        QString details;
        bool selected = false;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return rows_; }
    void reset_rows(QList<Row> rows);
    void set_selected(int position, bool selected);

private:
    QList<Row> rows_;
};

class RVSongOrderList : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RVSongOrderListBase)
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(PopupPlaylistForm *handler READ handler WRITE set_handler NOTIFY handler_changed)
    // The rows' swap and remove buttons are disabled while this is true (outside edit mode).
    Q_PROPERTY(bool buttons_disabled READ buttons_disabled NOTIFY buttons_disabled_changed)
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    explicit RVSongOrderList(QQuickItem *parent = nullptr);

    QAbstractItemModel *model() { return &model_; }
    PopupPlaylistForm *handler() const { return handler_; }
    void set_handler(PopupPlaylistForm *value);
    bool buttons_disabled() const { return buttons_disabled_; }
    int count() const { return int(model_.rows().size()); }
    const QList<SongOrderModel::Row> &rows() const { return model_.rows(); }

    // One row per song, positions from 0, none marked.
    void populate_table(const QList<SongRow> &elements);
    Q_INVOKABLE void toggle_buttons_state(bool status);
    Q_INVOKABLE void unselect_all_buttons();
    void set_selected(int position, bool selected) { model_.set_selected(position, selected); }
    QList<qint64> get_current_song_order() const;

    // A row's buttons, released: they call the handler.
    Q_INVOKABLE void swap_released(int position);
    Q_INVOKABLE void remove_released(int position);

signals:
    void handler_changed();
    void buttons_disabled_changed();
    void count_changed();

private:
    SongOrderModel model_;
    QPointer<PopupPlaylistForm> handler_;
    bool buttons_disabled_ = true;
};

class PopupPlaylistForm : public PopupFormMixin
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupPlaylistFormBase)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY title_changed)
    Q_PROPERTY(bool edit_mode READ edit_mode WRITE set_edit_mode NOTIFY edit_mode_changed)
    // The position marked for an exchange, none when no row is marked.
    Q_PROPERTY(QVariant element_to_swap READ element_to_swap NOTIFY element_to_swap_changed)
    // The edit-mode toggle is enabled exactly while the list holds songs.
    Q_PROPERTY(bool has_songs READ has_songs NOTIFY song_list_changed)
    Q_PROPERTY(RVSongOrderList *rv READ rv WRITE set_rv NOTIFY rv_changed)
    Q_PROPERTY(QObject *name_input MEMBER name_input_ NOTIFY name_input_changed)

public:
    explicit PopupPlaylistForm(QQuickItem *parent = nullptr);

    QString title() const { return title_; }
    void set_title(const QString &value);
    bool edit_mode() const { return edit_mode_; }
    void set_edit_mode(bool value);
    QVariant element_to_swap() const { return element_to_swap_ < 0 ? QVariant() : QVariant(element_to_swap_); }
    bool has_songs() const { return !song_list_.isEmpty(); }
    const QList<SongRow> &song_list() const { return song_list_; }
    void set_song_list(const QList<SongRow> &value);
    RVSongOrderList *rv() const { return rv_; }
    void set_rv(RVSongOrderList *value);

    Q_INVOKABLE void open() override;
    Q_INVOKABLE void _toggle_edit_mode() { set_edit_mode(!edit_mode_); }
    Q_INVOKABLE void open_add_song_popup();
    // The song selector's choice, appended in the order chosen.
    void add_more_songs_to_list(const QList<qint64> &idx_list);
    Q_INVOKABLE void swap_songs_order(int position);
    Q_INVOKABLE void remove_song(int position);
    QList<qint64> get_song_order_for_save() const;

    Q_INVOKABLE void save_form() override { save_form(false); }
    Q_INVOKABLE void save_form(bool force_update);
    Q_INVOKABLE void delete_me() override { delete_me(false); }
    Q_INVOKABLE void delete_me(bool confirmed);
    Q_INVOKABLE void confirm(const QVariantMap &confirm_args);

signals:
    void title_changed();
    void edit_mode_changed();
    void element_to_swap_changed();
    void song_list_changed();
    void rv_changed();
    void name_input_changed();
    void confirm_requested(const QString &text, const QVariantMap &confirm_args);
    // The layout lays a SongsSelectorBox offering these songs over the form.
    void selector_requested(const QVariantList &elements);

protected:
    void draw_form() override;
    void save_values(const FormValues &values) override;

private:
    void set_element_to_swap(int position);
    void on_song_list();

    QString title_;
    bool edit_mode_ = false;
    int element_to_swap_ = -1;
    QList<SongRow> song_list_;
    QPointer<RVSongOrderList> rv_;
    QObject *name_input_ = nullptr;
    bool force_update_ = false;
};

// The overlay in which songs are chosen for the playlist form: "Add" hands the ids of the chosen
// songs, in the order they were chosen, to the form; "Cancel" hands nothing. Either acts once.
class SongsSelectorBox : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SongsSelectorBoxBase)
    Q_PROPERTY(QVariantList elements READ elements WRITE set_elements NOTIFY elements_changed)
    Q_PROPERTY(QString ok_text READ ok_text CONSTANT)
    Q_PROPERTY(QString cancel_text READ cancel_text CONSTANT)
    Q_PROPERTY(PopupPlaylistForm *owner READ owner WRITE set_owner NOTIFY owner_changed)
    Q_PROPERTY(RVSelectableList *list READ list WRITE set_list NOTIFY list_changed)
    Q_PROPERTY(bool closing READ closing NOTIFY closing_changed)

public:
    explicit SongsSelectorBox(QQuickItem *parent = nullptr);

    QVariantList elements() const { return elements_; }
    void set_elements(const QVariantList &value);
    QString ok_text() const { return ok_text_; }
    QString cancel_text() const { return cancel_text_; }
    PopupPlaylistForm *owner() const { return owner_; }
    void set_owner(PopupPlaylistForm *value);
    RVSelectableList *list() const { return list_; }
    void set_list(RVSelectableList *value);
    bool closing() const { return closing_; }

    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void after_close();

signals:
    void elements_changed();
    void owner_changed();
    void list_changed();
    void closing_changed();

private:
    void populate();
    bool close();

    QVariantList elements_;
    QString ok_text_;
    QString cancel_text_;
    QPointer<PopupPlaylistForm> owner_;
    QPointer<RVSelectableList> list_;
    bool closing_ = false;
    bool removed_ = false;
};
