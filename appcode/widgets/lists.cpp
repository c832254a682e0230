/*
 * Keeps rows of named values in a model for list views, and builds the lists on top of it: one
 * that opens a row and others that select rows. New rows come in either by a full reset or by
 * update_rows, which matches old and new rows by a key and tells the views only of the
 * differences. Both paths in RecycleList call on_rows_reset before rows_changed. The selecting
 * lists keep row numbers of their own beside the model's highlight flags, and select and deselect
 * change the two together.
 */
#include "appcode/widgets/lists.h"

#include "appcode/log/log.h"

#include <QHash>
#include <QJSEngine>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

// ---- ListRowsModel -------------------------------------------------------------------------------

int ListRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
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
        // A row that does not say otherwise can be selected.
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
    return {{NameRole, "name"},
            {DetailsRole, "details"},
            {SelectableRole, "selectable"},
            {SelectedRole, "selected"},
            {RowRole, "row"}};
}

void ListRowsModel::reset_rows(const QList<QVariantMap> &rows)
{
    beginResetModel();
    rows_ = rows;
    // One flag for each row, at the same position; insert_run and remove_run must change both
    // lists alike, or data would read another row's flag.
    selected_ = QList<bool>(rows_.size(), false);
    endResetModel();
}

namespace {
// The positions of `positions` (old rows' places among the new rows) that form a longest
// increasing run: the rows that can stay where they are while the others leave and come back.
std::vector<bool> rows_in_order(const std::vector<int> &positions)
{
    // For positions {2, 0, 1}: 2 starts a run, 0 replaces it as the smaller tail, and 1 extends 0
    // to a run of two. The result is {false, true, true}, so only the first row has to move.
    std::vector<int> tails;  // index into positions of the smallest tail of each run length
    std::vector<int> before(positions.size(), -1);
    for (int i = 0; i < int(positions.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), positions[i],
                                         [&](int tail, int position) { return positions[tail] < position; });
        // Links to the tail of the run one shorter, so that the finished run can be walked back
        // from its last member.
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(positions.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept[i] = true;
    return kept;
}

// The key values of `rows`, or nothing when a row lacks the key or two rows share a value.
std::optional<QHash<QString, int>> keyed(const QList<QVariantMap> &rows, const QString &key)
{
    QHash<QString, int> places;
    places.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const auto value = rows.at(i).constFind(key);
        if (value == rows.at(i).constEnd() || !value->isValid())
            return std::nullopt;
        // Keys are compared as text, so the number 5 and the string "5" are the same key.
        const QString text = value->toString();
        if (places.contains(text))
            return std::nullopt;
        places.insert(text, i);
    }
    return places;
}
}  // namespace

// Turns the old rows into the new ones in three steps: match by key, remove what is gone or out of
// order, then insert and update. With old A, B, C and new C, A, D the places found are {1, 0}, so
// C alone stays; A and B are removed as one run, then A and D are inserted as one run after C. If
// either list cannot be keyed, the whole model is reset.
void ListRowsModel::update_rows(const QList<QVariantMap> &rows, const QString &key)
{
    if (rows_.isEmpty() || rows.isEmpty()) {  // nothing to keep: no need to match
        reset_rows(rows);
        return;
    }
    const std::optional<QHash<QString, int>> new_places = keyed(rows, key);
    if (!new_places || !keyed(rows_, key)) {
        reset_rows(rows);
        return;
    }
    // Old rows found among the new ones, by their new places; the longest run already in order stays.
    std::vector<int> positions;
    std::vector<int> old_rows;
    for (int i = 0; i < rows_.size(); ++i) {
        const int place = new_places->value(rows_.at(i).value(key).toString(), -1);
        if (place >= 0) {
            positions.push_back(place);
            old_rows.push_back(i);
        }
    }
    const std::vector<bool> in_order = rows_in_order(positions);
    std::vector<bool> stays(rows_.size(), false);
    for (size_t k = 0; k < old_rows.size(); ++k)
        stays[old_rows[k]] = in_order[k];

    // Removals from the end, a run of neighbours at a time.
    for (int last = int(rows_.size()) - 1; last >= 0;) {
        if (stays[last]) {
            --last;
            continue;
        }
        // Going from the end keeps the lower row numbers valid, so stays can still be read by the
        // old positions.
        int first = last;
        while (first > 0 && !stays[first - 1])
            --first;
        remove_run(first, last);
        last = first - 1;
    }
    // What is left is in the new order: insert around it and update the rows that changed.
    for (int i = 0; i < rows.size();) {
        const bool present = i < rows_.size() && rows_.at(i).value(key).toString() == rows.at(i).value(key).toString();
        if (present) {
            int last = i;
            while (last < rows_.size() && rows_.at(last) != rows.at(last)
                   && rows_.at(last).value(key).toString() == rows.at(last).value(key).toString()) {
                // Same key but other values: the row is replaced in place, and neighbours like it
                // share one dataChanged.
                rows_[last] = rows.at(last);
                ++last;
            }
            if (last > i) {
                emit dataChanged(index(i), index(last - 1));
                i = last;
            } else {
                ++i;
            }
            continue;
        }
        int last = i;
        // The new rows up to the next row that stayed go in together; when no old row is left at
        // this place, the run takes in all the remaining new rows.
        const QString next_kept = i < rows_.size() ? rows_.at(i).value(key).toString() : QString();
        while (last + 1 < rows.size() && (i >= rows_.size() || rows.at(last + 1).value(key).toString() != next_kept))
            ++last;
        insert_run(i, rows, i, last);
        i = last + 1;
    }
}

void ListRowsModel::append_rows(const QList<QVariantMap> &rows)
{
    if (!rows.isEmpty())
        insert_run(int(rows_.size()), rows, 0, int(rows.size()) - 1);
}

void ListRowsModel::remove_run(int first, int last)
{
    // The views must hear of the removal before the rows change; first and last are both included,
    // as Qt counts them.
    beginRemoveRows({}, first, last);
    rows_.remove(first, last - first + 1);
    selected_.remove(first, last - first + 1);
    endRemoveRows();
}

void ListRowsModel::insert_run(int at, const QList<QVariantMap> &rows, int first, int last)
{
    const int count = last - first + 1;
    beginInsertRows({}, at, at + count - 1);
    // Opens a gap of empty rows and fills it in one go, so the rows behind it shift once and not
    // for each row.
    rows_.insert(at, count, QVariantMap());
    std::copy(rows.begin() + first, rows.begin() + last + 1, rows_.begin() + at);
    selected_.insert(at, count, false);
    endInsertRows();
}

void ListRowsModel::set_selected(int row, bool selected)
{
    if (row < 0 || row >= selected_.size() || selected_.at(row) == selected)
        return;
    selected_[row] = selected;
    const QModelIndex changed = index(row);
    // Names the one role that changed, so a view need not read the texts again.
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
    // Before the signal, so a listener that asks for the selection does not get row numbers of the
    // old rows.
    on_rows_reset();
    emit rows_changed();
}

void RecycleList::update_rows(const QList<QVariantMap> &rows, const QString &key)
{
    model_.update_rows(rows, key);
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

// Makes a row of each element, with id renamed to idx, and drops any other fields: {id: 7, name,
// details, extra} becomes {idx: 7, name, details}. An element that lacks one of the three throws
// before the model is touched, so the list stays as it was. Rows are matched by idx.
void RVDetailedList::populate_table(const QList<QVariantMap> &elements)
{
    QList<QVariantMap> rows;
    rows.reserve(elements.size());
    for (const QVariantMap &element : elements) {
        QVariantMap row;
        for (const auto &[key, row_key] :
             {std::pair{"id", "idx"}, std::pair{"name", "name"}, std::pair{"details", "details"}}) {
            const auto value = element.constFind(QString::fromLatin1(key));
            if (value == element.constEnd())
                throw std::out_of_range(std::string("element without ") + key);
            row.insert(QString::fromLatin1(row_key), *value);
        }
        rows.append(row);
    }
    update_rows(rows, QStringLiteral("idx"));
}

void RVDetailedList::append_rows(const QList<QVariantMap> &rows)
{
    if (rows.isEmpty())
        return;
    // The rows go in as given, so they must already carry idx, which open_row reads, and not id.
    // Earlier rows keep their numbers.
    model_.append_rows(rows);
    emit rows_changed();
}

// The form for callers that cannot catch a C++ exception: false means the list was left unchanged.
// An entry that is no map becomes an empty one and so fails.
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
    // A copy, since a listener of opened may replace the rows before the handler is called.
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
    // The entries are row numbers and mean nothing once the rows are replaced.
    selected_nodes_.clear();  // the model has already dropped its highlights
    emit selected_nodes_changed();
}

// Gives no signal, so that a caller changing several rows can emit once at the end. The row must
// not be selected yet, or it would be listed twice.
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

// Toggles a row. Without multiselect, with row 2 selected, a touch on 5 deselects 2 and selects 5
// under one signal; a second touch on 5 leaves nothing selected. The selectable flag is checked in
// touch_row, not here.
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
    // In the order the rows were selected, not the order they are shown in.
    QVariantList ids;
    for (int index : selected_nodes_)
        ids.append(model_.rows().at(index).value(QStringLiteral("id")));
    return ids;
}

// ---- RVRadioList ---------------------------------------------------------------------------------

bool RVRadioList::touch_row(int index)
{
    // A touch on the chosen row would otherwise toggle it off and leave the group without a
    // choice.
    if (is_selected(index))
        return false;
    return SelectionList::touch_row(index);
}

void RVRadioList::select_radio(int index)
{
    // Nothing is signalled when the row is already the only one selected. With rows 1 and 4
    // selected, choosing 4 goes on and leaves 4 alone.
    if (index < 0 || index >= count() || (selected_nodes().size() == 1 && is_selected(index)))
        return;
    for (int selected : selected_nodes())
        deselect(selected);
    select(index);
    emit selected_nodes_changed();
}
