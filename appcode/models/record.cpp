/*
 * Holds one row as values that run parallel to the model's field list, and turns them into INSERT,
 * UPDATE and DELETE statements. values_ and present_ share the index of the model's fields, with
 * the id in slot 0; names that are not fields go to extras_. plain_save builds and runs the
 * statement and lets errors through. save wraps it, adds a missing column after a failed insert,
 * tries once more and notes the outcome for the caller.
 */
#include "appcode/models/record.h"

#include "appcode/log/log.h"
#include "appcode/models/connection.h"
#include "appcode/models/migration.h"
#include "appcode/models/stored_values.h"

#include <QSqlQuery>

Record::Record(const Model &model) : model_(&model), values_(model.fields().size()), present_(model.fields().size(), false)
{
}

// A name that is neither a field nor an extra gives an invalid QVariant, the same answer as for a
// field that was never set; has() tells the two apart from a stored null.
QVariant Record::value(const QString &name) const
{
    const int index = model_->field_index(name);
    if (index >= 0)
        return values_[size_t(index)];
    return extras_.value(name);
}

nlohmann::ordered_json Record::json(const QString &name) const
{
    return store_values::to_json(value(name));
}

void Record::set(const QString &name, const QVariant &value)
{
    const int index = model_->field_index(name);
    if (index < 0) {
        extras_.insert(name, value);
        return;
    }
    values_[size_t(index)] = value;
    // Marked present even when the value is null: such a field is written as NULL, while a field
    // never set is left out of the statement.
    present_[size_t(index)] = true;
}

bool Record::has(const QString &name) const
{
    const int index = model_->field_index(name);
    return index >= 0 ? present_[size_t(index)] : extras_.contains(name);
}

bool Record::has_id() const
{
    return !values_[0].isNull() && values_[0].isValid();
}

// Gives 0 for a record without an id, so ask has_id() first where the difference matters.
qint64 Record::id() const
{
    return values_[0].toLongLong();
}

QVariantMap Record::as_dict() const
{
    QVariantMap map;
    for (size_t i = 0; i < values_.size(); ++i) {
        if (!present_[i])
            continue;
        const QVariant &value = values_[i];
        map.insert(model_->fields()[i].name,
                   store_values::holds_json(value) ? store_values::from_json(value.value<nlohmann::ordered_json>()) : value);
    }
    // Of the extras, "details" alone goes into the mapping; the others can be read through value()
    // by name.
    if (extras_.contains(QStringLiteral("details")))
        map.insert(QStringLiteral("details"), extras_.value(QStringLiteral("details")));
    return map;
}

nlohmann::ordered_json Record::as_json() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (size_t i = 0; i < values_.size(); ++i)
        if (present_[i])
            object[model_->fields()[i].name.toStdString()] = store_values::to_json(values_[i]);
    if (extras_.contains(QStringLiteral("details")))
        object["details"] = store_values::to_json(extras_.value(QStringLiteral("details")));
    return object;
}

int Record::plain_save(bool force_insert)
{
    const auto &fields = model_->fields();
    const bool insert = !has_id() || force_insert;
    QStringList columns;
    QVariantList binds;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The id is skipped in an update, where it belongs in the WHERE clause, and in an insert
        // without one, so that SQLite assigns it. A forced insert of a record with id 7 does write
        // the 7.
        if (!present_[i] || (i == 0 && (!insert || !has_id())))
            continue;
        columns << quoted(fields[i].name);
        binds << store_values::to_stored(fields[i], values_[i]);
    }
    const QString table = quoted(model_->table());
    if (insert) {
        QString sql;
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery query = store_exec(sql, binds);
        // Taken from the database only when the record brought no id, so a given id stays as it
        // was.
        if (!has_id())
            values_[0] = query.lastInsertId().toLongLong();
        present_[0] = true;
        return 1;
    }
    // With no field to write, the SET list would be empty and the statement invalid.
    if (columns.isEmpty())
        return 0;
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column + QStringLiteral(" = ?");
    // The id is bound last because its placeholder follows those of the SET list.
    binds << id();
    QSqlQuery query = store_exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?").arg(table, assignments.join(QStringLiteral(", "))), binds);
    return query.numRowsAffected();
}

std::optional<int> Record::save(bool force_insert)
{
    last_save_failed_ = false;
    last_save_unwritten_ = false;
    last_save_problem_.clear();
    const bool insert = !has_id() || force_insert;
    // A refused insert stored nothing: an id the data carried names no row of this record.
    const auto refused = [&] {
        last_save_failed_ = true;
        if (insert) {
            values_[0] = QVariant();
            present_[0] = false;
        }
    };
    const QString what = QStringLiteral("saving a ") + model_->table();
    try {
        return plain_save(force_insert);
    } catch (const SqlError &error) {
        const QString text = error.text();
        // Only an insert is repaired: an update against a missing column fails as any other save.
        const Field *missing = insert && error.operational() ? first_missing_column() : nullptr;
        if (missing) {
            const QString column = missing->name;
            try {
                debug_print(QStringLiteral("Adding column '%1' to model '%2'").arg(column, model_->table()));
                // One column is added per call. If the table lacks two, the second attempt fails
                // on the other one and that error is thrown to the caller.
                add_column(*model_, *missing);
                debug_print(QStringLiteral("column '%1' addded").arg(column));
                return plain_save(force_insert);
            } catch (const StoreError &retry_error) {
                refused();
                report_store_failure(what, retry_error.text());
                throw;
            }
        }
        refused();
        last_save_unwritten_ = error.unwritable_file();
        last_save_problem_ = text;
        report_store_failure(what, text);
        debug_print(text);
        return std::nullopt;
    } catch (const StoreError &error) {
        refused();
        last_save_problem_ = error.text();
        report_store_failure(what, error.text());
        debug_print(error.text());
        return std::nullopt;
    }
}

// Null means that each field to be written has its column, so the insert failed for another reason
// and save reports that one.
const Field *Record::first_missing_column() const
{
    QStringList columns;
    try {
        columns = table_columns(model_->table());
    } catch (const StoreError &) {
        return nullptr;  // the table cannot be read either: the first failure is the one reported
    }
    const auto &fields = model_->fields();
    // In the insert's own column order, so the column named is the one SQLite stopped at.
    for (size_t i = 1; i < fields.size(); ++i)
        if (present_[i] && !columns.contains(fields[i].name))
            return &fields[i];
    return nullptr;
}

void Record::insert()
{
    plain_save(true);
}

// The object keeps its values and its id. A later plain save() is therefore an update that matches
// no row and returns 0; save(true) would insert the row again.
void Record::delete_instance()
{
    store_exec(QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(quoted(model_->table())), {id()});
}
