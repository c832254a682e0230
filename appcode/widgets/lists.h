#pragma once
// The scrolling lists of stored elements (songs, playlists): rows are maps held by a list model,
// drawn by a ListView that makes views only for the rows in sight. The detailed list hands a row's
// id to its owner; the selectable list keeps any number of selected rows in the order they were
// chosen, the radio list one at most.

#include <QAbstractListModel>
#include <QJSValue>
#include <QList>
#include <QQuickItem>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One map per row, in display order. Row views read "name", "details", "selectable" (true when
// absent), "selected", and the whole map as "row".
class ListRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, DetailsRole, SelectableRole, SelectedRole, RowRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QVariantMap> &rows() const { return rows_; }
    // Replaces every row; no row stays selected.
    void reset_rows(const QList<QVariantMap> &rows);
    // Brings the rows to `rows` in place, matching old and new rows by their value of `key`: rows
    // that left are removed, new ones inserted, changed ones updated, so views keep their place.
    // Rows that kept their key keep their selection. Without a usable key (a row without it, or
    // two rows with one value) the rows are replaced as by reset_rows.
    void update_rows(const QList<QVariantMap> &rows, const QString &key);
    // Adds rows after the last one; the others and their selection stay as they are.
    void append_rows(const QList<QVariantMap> &rows);
    void set_selected(int row, bool selected);

private:
    void remove_run(int first, int last);
    void insert_run(int at, const QList<QVariantMap> &rows, int first, int last);

    QList<QVariantMap> rows_;
    QList<bool> selected_;
};

class RecycleList : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    // The row maps ("data" of a recycle view, a name the item itself already has).
    Q_PROPERTY(QVariantList rows READ rows WRITE set_rows NOTIFY rows_changed)
    Q_PROPERTY(int count READ count NOTIFY rows_changed)

public:
    explicit RecycleList(QQuickItem *parent = nullptr);

    QAbstractItemModel *model() { return &model_; }
    QVariantList rows() const;
    void set_rows(const QVariantList &rows);
    void set_rows(const QList<QVariantMap> &rows);
    int count() const { return int(model_.rows().size()); }
    Q_INVOKABLE QVariantMap get(int index) const { return model_.rows().value(index); }

signals:
    void rows_changed();

protected:
    // Runs after every replacement of the rows.
    virtual void on_rows_reset() {}
    // The rows updated in place (ListRowsModel::update_rows).
    void update_rows(const QList<QVariantMap> &rows, const QString &key);
    ListRowsModel model_;
};

// One row per element with a view button; a release on the button hands the element's id to the
// owner's `open_handler`.
class RVDetailedList : public RecycleList
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RVDetailedListBase)
    // A function of one argument, the element's id.
    Q_PROPERTY(QJSValue open_handler READ open_handler WRITE set_open_handler NOTIFY open_handler_changed)

public:
    explicit RVDetailedList(QQuickItem *parent = nullptr);

    QJSValue open_handler() const { return open_handler_; }
    void set_open_handler(const QJSValue &value);

    // One row per element, in order, holding its "id" as "idx", its "name" and "details". An
    // element without one of them throws std::out_of_range before anything changes. Rows are
    // matched by id and updated in place, so a refresh keeps the list where it was scrolled to.
    void populate_table(const QList<QVariantMap> &elements);
    // From QML: false, with a debug line, where the C++ form throws.
    Q_INVOKABLE bool populate_table(const QVariantList &elements);
    // Rows already keyed as the view reads them ("idx", "name", "details"), updated in place as above.
    void show_rows(const QList<QVariantMap> &rows) { update_rows(rows, QStringLiteral("idx")); }
    // More such rows after the last one, as a list read in parts comes in.
    void append_rows(const QList<QVariantMap> &rows);

    // The view button of row `index` was released: the row's "idx" goes to the handler.
    Q_INVOKABLE void open_row(int index);

signals:
    void open_handler_changed();
    // Every open, also without a handler.
    void opened(const QVariant &idx);

private:
    QJSValue open_handler_;
};

// The selection of the selectable and radio lists: positions in the order they were chosen.
class SelectionList : public RecycleList
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<int> selected_nodes READ selected_nodes NOTIFY selected_nodes_changed)
    Q_PROPERTY(bool multiselect READ multiselect CONSTANT)

public:
    QList<int> selected_nodes() const { return selected_nodes_; }
    bool multiselect() const { return multiselect_; }

    // A touch on row `index`; true when it was taken. A row whose map has "selectable" false
    // ignores it.
    Q_INVOKABLE virtual bool touch_row(int index);
    // Many rows: the row joins the end of the selection, or leaves it. One row: an unselected row
    // becomes the whole selection, a selected one leaves it.
    Q_INVOKABLE bool select_with_touch(int index);
    // The "id" of every selected row, in the order of the selection.
    Q_INVOKABLE QVariantList get_selected() const;

signals:
    void selected_nodes_changed();

protected:
    SelectionList(bool multiselect, QQuickItem *parent);
    // Replaced rows never keep positions that may now point elsewhere, or past the end.
    void on_rows_reset() override;
    void select(int index);
    void deselect(int index);
    bool is_selected(int index) const { return selected_nodes_.contains(index); }

private:
    bool multiselect_;
    QList<int> selected_nodes_;
};

class RVSelectableList : public SelectionList
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RVSelectableListBase)
public:
    explicit RVSelectableList(QQuickItem *parent = nullptr) : SelectionList(true, parent) {}
};

class RVRadioList : public SelectionList
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RVRadioListBase)
public:
    explicit RVRadioList(QQuickItem *parent = nullptr) : SelectionList(false, parent) {}

    // A selected radio row ignores touches: touching it again changes nothing.
    bool touch_row(int index) override;
    // Makes row `index` the only selected one.
    Q_INVOKABLE void select_radio(int index);
};
