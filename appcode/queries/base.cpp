/*
 * Reads, counts, deletes and bulk-inserts rows of whichever table the given model describes. Each
 * call builds its statement from the model's table name or hands it to the model, and nothing is
 * cached in between.
 */
#include "appcode/queries/base.h"

#include "appcode/queries/backup.h"

#include <QHash>

#include <algorithm>

Record DBElementsBase::get_by_id(qint64 idx) const
{
    return model_->get_by_id(idx);
}

std::vector<Record> DBElementsBase::rows_by_list_of_id(const QList<qint64> &idx_list) const
{
    if (idx_list.isEmpty())
        return {};
    QVariantList ids;
    ids.reserve(idx_list.size());
    QHash<qint64, qsizetype> first_position;
    for (qsizetype i = 0; i < idx_list.size(); ++i) {
        ids << idx_list[i];
        // insert() overwrites, so the smaller index is kept: for ids 7, 3, 7 the map holds 7 at 0
        // and 3 at 1, and the result is row 7, then row 3.
        first_position.insert(idx_list[i], std::min(first_position.value(idx_list[i], i), i));
    }
    // One statement and one bound value, however long the list.
    std::vector<Record> rows = model_->select(QStringLiteral("WHERE \"id\" IN (SELECT value FROM json_each(?))"),
                                              {store_values::dump_json(ids)});
    // SQL promises no order for an IN condition, so the requested order is restored here.
    std::sort(rows.begin(), rows.end(),
              [&](const Record &a, const Record &b) { return first_position.value(a.id()) < first_position.value(b.id()); });
    return rows;
}

std::vector<Record> DBElementsBase::get_by_list_of_id(const QList<qint64> &idx_list) const
{
    return rows_by_list_of_id(idx_list);
}

void DBElementsBase::clear_table() const
{
    store_exec(QStringLiteral("DELETE FROM %1").arg(quoted(model_->table())));
}

std::vector<Record> DBElementsBase::get_all() const
{
    return model_->select(QStringLiteral("ORDER BY \"id\""));
}

qint64 DBElementsBase::count() const
{
    return model_->count();
}

void DBElementsBase::remove(qint64 id) const
{
    store_exec(QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(quoted(model_->table())), {id});
}

void DBElementsBase::insert_backup_rows(const QVariantList &data) const
{
    // Checking the whole list first means a bad last row is refused before the first insert.
    validate_backup_rows(*model_, data);
    if (data.isEmpty())
        return;
    store_transaction([&] {
        for (const QVariant &item : data)
            model_->create(item.toMap()).insert();
    });
}
