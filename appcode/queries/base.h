#pragma once
// The shared base of the song and playlist queries. Query objects hold no state: every call goes to
// the database, so any number of them may exist at once.

#include "appcode/models/models.h"

#include <QList>
#include <QVariantList>

#include <vector>

class DBElementsBase
{
public:
    explicit DBElementsBase(const Model &model) : model_(&model) {}
    const Model &model() const { return *model_; }

    Record get_by_id(qint64 idx) const;  // throws DoesNotExist
    // Plain rows in the order of the ids' first occurrence; unknown ids are left out.
    std::vector<Record> get_by_list_of_id(const QList<qint64> &idx_list) const;
    void clear_table() const;
    // Plain rows in ascending id order.
    std::vector<Record> get_all() const;
    qint64 count() const;
    void remove(qint64 id) const;

protected:
    // The rows whose id is in idx_list, read with one statement, ordered by first occurrence.
    std::vector<Record> rows_by_list_of_id(const QList<qint64> &idx_list) const;
    // Validates a backup's rows, then inserts them all in one transaction; throws and writes nothing
    // when any row is refused.
    void insert_backup_rows(const QVariantList &data) const;

private:
    const Model *model_;
};
