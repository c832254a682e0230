#pragma once
// The four stored tables as declared column lists: what CREATE TABLE writes, what every SELECT names,
// and the only source of column and table names in a statement.
//
// Files written by the earlier program must keep working, so table and column names and their types
// stay exactly as they were.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <vector>

enum class FieldKind { Auto, Char, Boolean, Integer, SmallInteger, Json, DateTime, Uuid, SecretUuid, Blob };

struct Field
{
    Field(QString column, FieldKind column_kind, bool nullable = false, bool unique_values = false,
          std::function<QVariant()> default_maker = {})
        : name(std::move(column)), kind(column_kind), null(nullable), unique(unique_values),
          default_value(std::move(default_maker))
    {
    }

    QString name;
    FieldKind kind;
    bool null = false;
    bool unique = false;
    std::function<QVariant()> default_value;  // empty: no default

    bool has_default() const { return bool(default_value); }
    // The column's declared type as a table definition writes it ("VARCHAR(255)", "JSON", ...).
    QString sql_type() const;
    // The full column definition for CREATE TABLE.
    QString sql_definition() const;
};

class Record;

// An index the store keeps beside the table, so a sort it names is read in order instead of
// being redone on every read. `columns` is the SQL list, expressions allowed.
struct Index
{
    QString name;
    QString columns;
};

class Model
{
public:
    Model(QString class_name, std::vector<Field> fields, std::vector<Index> indexes = {});

    const QString &class_name() const { return class_name_; }
    const QString &table() const { return table_; }
    const std::vector<Field> &fields() const { return fields_; }
    const Field *field(const QString &name) const;
    int field_index(const QString &name) const;
    QStringList field_names() const;

    bool table_exists() const;
    void create_table() const;
    // Adds every declared column the table lacks; the schema only grows (migration.cpp).
    // Declared indexes a table lacks are added too.
    void _verify_structure() const;
    void create_indexes() const;

    // A new record object: defaults filled in, then the given values.
    Record create(const QVariantMap &values = {}) const;
    // Rows of "SELECT <all declared columns> FROM table <tail>", with tail's values bound.
    std::vector<Record> select(const QString &tail = {}, const QVariantList &binds = {}) const;
    Record get_by_id(qint64 id) const;  // throws DoesNotExist
    qint64 count() const;

private:
    QString class_name_;
    QString table_;
    std::vector<Field> fields_;
    std::vector<Index> indexes_;
};

namespace models {
const Model &User();
const Model &Setting();
const Model &Song();
const Model &Playlist();
// In the order the structure check visits them.
std::vector<const Model *> all();
}  // namespace models
