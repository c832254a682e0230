#include "appcode/widgets/lists.h"

#include "appcode/utils/log.h"

#include <QJSEngine>

#include <stdexcept>

// ---- ListRowsModel -------------------------------------------------------------------------------

int ListRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ListRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const QVariantMap &row = rows_.at(index.row());
    switch (role) {
    case NameRole:
        return row.value(QStringLiteral("name")).toString();
    case DetailsRole:
        return row.value(QStringLiteral("details")).toString();
    case SelectableRole:
        return row.value(QStringLiteral("selectable"), true).toBool();
    case SelectedRole:
        return selected_.at(index.row());
    case RowRole:
        return row;
    default:
        return {};
    }
}

QHash<int, QByteArray> ListRowsModel::roleNames() const
{
    return {{NameRole, "name"}, {DetailsRole, "details"}, {SelectableRole, "selectable"},
            {SelectedRole, "selected"}, {RowRole, "row"}};
}

void ListRowsModel::reset_rows(const QList<QVariantMap> &rows)
{
    beginResetModel();
    rows_ = rows;
    selected_ = QList<bool>(rows_.size(), false);
    endResetModel();
}

void ListRowsModel::set_selected(int row, bool selected)
{
    if (row < 0 || row >= selected_.size() || selected_.at(row) == selected)
        return;
    selected_[row] = selected;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {SelectedRole});
}

// ---- RecycleList ---------------------------------------------------------------------------------

RecycleList::RecycleList(QQuickItem *parent) : QQuickItem(parent), model_(this) {}

QVariantList RecycleList::rows() const
{
    QVariantList rows;
    for (const QVariantMap &row : model_.rows())
        rows.append(row);
    return rows;
}

void RecycleList::set_rows(const QVariantList &rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant &row : rows)
        maps.append(row.toMap());
    set_rows(maps);
}

void RecycleList::set_rows(const QList<QVariantMap> &rows)
{
    // Every assignment counts, an equal one too: the rows are built anew and the selection ends.
    model_.reset_rows(rows);
    on_rows_reset();
    emit rows_changed();
}

// ---- RVDetailedList ------------------------------------------------------------------------------

RVDetailedList::RVDetailedList(QQuickItem *parent) : RecycleList(parent) {}

void RVDetailedList::set_open_handler(const QJSValue &value)
{
    if (value.strictlyEquals(open_handler_))
        return;
    open_handler_ = value;
    emit open_handler_changed();
}

void RVDetailedList::populate_table(const QList<QVariantMap> &elements)
{
    QList<QVariantMap> rows;
    rows.reserve(elements.size());
    for (const QVariantMap &element : elements) {
        QVariantMap row;
        for (const auto &[key, row_key] : {std::pair{"id", "idx"}, std::pair{"name", "name"}, std::pair{"details", "details"}}) {
            const auto value = element.constFind(QString::fromLatin1(key));
            if (value == element.constEnd())
                throw std::out_of_range(std::string("element without ") + key);
            row.insert(QString::fromLatin1(row_key), *value);
        }
        rows.append(row);
    }
    set_rows(rows);
}

bool RVDetailedList::populate_table(const QVariantList &elements)
{
    QList<QVariantMap> maps;
    maps.reserve(elements.size());
    for (const QVariant &element : elements)
        maps.append(element.toMap());
    try {
        populate_table(maps);
    } catch (const std::out_of_range &error) {
        debug_print("list not filled:", error.what());
        return false;
    }
    return true;
}

void RVDetailedList::open_row(int index)
{
    if (index < 0 || index >= count())
        return;
    const QVariant idx = model_.rows().at(index).value(QStringLiteral("idx"));
    emit opened(idx);
    if (!open_handler_.isCallable())
        return;
    QJSEngine *engine = qjsEngine(this);
    const QJSValue result = open_handler_.call({engine ? engine->toScriptValue(idx) : QJSValue(idx.toInt())});
    if (result.isError())
        print_line(QStringLiteral("unexpected error handled: ") + result.toString());
}

// ---- SelectionList -------------------------------------------------------------------------------

SelectionList::SelectionList(bool multiselect, QQuickItem *parent) : RecycleList(parent), multiselect_(multiselect) {}

void SelectionList::on_rows_reset()
{
    if (selected_nodes_.isEmpty())
        return;
    selected_nodes_.clear();  // the model has already dropped its highlights
    emit selected_nodes_changed();
}

void SelectionList::select(int index)
{
    selected_nodes_.append(index);
    model_.set_selected(index, true);
}

void SelectionList::deselect(int index)
{
    selected_nodes_.removeAll(index);
    model_.set_selected(index, false);
}

bool SelectionList::touch_row(int index)
{
    if (index < 0 || index >= count() || !model_.data(model_.index(index), ListRowsModel::SelectableRole).toBool())
        return false;
    return select_with_touch(index);
}

bool SelectionList::select_with_touch(int index)
{
    if (index < 0 || index >= count())
        return false;
    if (is_selected(index)) {
        deselect(index);
    } else {
        if (!multiselect_)
            for (int selected : QList<int>(selected_nodes_))
                deselect(selected);
        select(index);
    }
    emit selected_nodes_changed();
    return true;
}

QVariantList SelectionList::get_selected() const
{
    QVariantList ids;
    for (int index : selected_nodes_)
        ids.append(model_.rows().at(index).value(QStringLiteral("id")));
    return ids;
}

// ---- RVRadioList ---------------------------------------------------------------------------------

bool RVRadioList::touch_row(int index)
{
    if (is_selected(index))
        return false;
    return SelectionList::touch_row(index);
}

void RVRadioList::select_radio(int index)
{
    if (index < 0 || index >= count() || (selected_nodes().size() == 1 && is_selected(index)))
        return;
    for (int selected : selected_nodes())
        deselect(selected);
    select(index);
    emit selected_nodes_changed();
}
