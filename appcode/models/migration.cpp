/*
 * Brings the tables of an existing library up to what the models declare: each model compares its
 * fields with its table's columns, adds the missing ones, then creates its indexes. A nullable
 * column is appended in place, while a NOT NULL one goes through a rebuilt copy that takes over
 * the table's name. The connection must be open first, because store_exec throws without one.
 * Columns are only added here, so one that no field names stays.
 */
#include "appcode/models/migration.h"

#include "appcode/log/log.h"
#include "appcode/models/connection.h"
#include "appcode/models/stored_values.h"

namespace {

QString python_list(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items)
        parts << QLatin1Char('\'') + item + QLatin1Char('\'');
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

QStringList table_columns(const QString &table)
{
    QSqlQuery query = store_exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList columns;
    while (query.next())
        columns << query.value(1).toString();
    query.finish();
    return columns;
}

// A NOT NULL column needs a table rebuild, which runs inside one transaction: a crash between
// dropping the old table and renaming the copy must not lose it.
void add_column(const Model &model, const Field &field)
{
    if (!field.null && !field.has_default())
        throw StoreError(field.name + QStringLiteral(" is not null but has no default"));
    const QString table = quoted(model.table());
    if (field.null) {
        store_exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, quoted(field.name), field.sql_type()));
        return;
    }
    const QVariant fill = store_values::to_stored(field, field.default_value());  // one value for every row
    store_transaction([&] {
        QSqlQuery master = store_exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                      {model.table()});
        if (!master.next())
            throw StoreError(QStringLiteral("no table ") + model.table());
        const QString create_sql = master.value(0).toString();
        // Only one row was read, so the statement is still open, and SQLite refuses to drop a
        // table while a read is pending.
        master.finish();
        // DROP TABLE takes the indexes with it. Those without SQL belong to UNIQUE or PRIMARY KEY
        // clauses and return with the copied definition.
        QStringList index_sqls;
        QSqlQuery indexes = store_exec(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
            {model.table()});
        while (indexes.next())
            index_sqls << indexes.value(0).toString();
        indexes.finish();
        const QStringList old_columns = table_columns(model.table());

        const int open = create_sql.indexOf(QLatin1Char('('));
        const int close = create_sql.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            throw StoreError(QStringLiteral("unreadable definition of ") + model.table());
        const QString copy = quoted(model.table() + QStringLiteral("__tmp__"));
        // The slice keeps the opening bracket but not the last closing one: ("id" INTEGER) becomes
        // ("id" INTEGER, "n" TEXT NOT NULL).
        const QString copy_sql = QStringLiteral("CREATE TABLE %1 ").arg(copy) + create_sql.mid(open, close - open)
                                 + QStringLiteral(", %1 %2 NOT NULL)").arg(quoted(field.name), field.sql_type());
        QStringList column_list;
        for (const QString &column : old_columns)
            column_list << quoted(column);
        const QString columns = column_list.join(QStringLiteral(", "));

        store_exec(copy_sql);
        store_exec(
            QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, ? FROM %4").arg(copy, columns, quoted(field.name), table),
            {fill});
        store_exec(QStringLiteral("DROP TABLE %1").arg(table));
        store_exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, table));
        // Must follow the rename, since the saved statements name the original table.
        for (const QString &sql : index_sqls)
            store_exec(sql);
    });
}

void Model::_verify_structure() const
{
    const QStringList columns = table_columns(table());
    QStringList missing;
    for (const Field &f : fields())
        if (!columns.contains(f.name))
            missing << f.name;
    if (!missing.isEmpty()) {
        debug_print("Missing columns, need to make migration:");
        debug_print(python_list(missing));
        // Two missing NOT NULL fields mean two rebuilds, the second starting from the definition
        // the first left.
        for (const QString &name : missing) {
            debug_print(table(), name);
            add_column(*this, *field(name));
        }
    }
    // Comes last because an index may cover a column just added.
    create_indexes();
}

void validate_database()
{
    naming_store_file([] {
        for (const Model *model : models::all())
            model->_verify_structure();
    });
}
