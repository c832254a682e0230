#pragma once
// The stored record types (User, Setting, Song, Playlist), the connection to the one SQLite file,
// the structure check that adds missing columns, and the self-repairing save.
//
// Files written by the earlier program must keep working, so table and column names, stored JSON
// texts, 0/1 booleans, 32-digit UUIDs and date-times with microseconds stay exactly as they were.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// Any failure of the store that reaches a caller.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A statement the database refused; native_code is SQLite's primary result code.
class SqlError : public StoreError
{
public:
    SqlError(const QString &text, int native_code) : StoreError(text), native_code(native_code) {}
    int native_code;
    // Busy, locked, read-only, I/O, full, can't open and plain SQL errors; constraint breaks are not.
    bool operational() const;
};

// No row matched a lookup by id (or by name where the lookup must find one).
class DoesNotExist : public StoreError
{
public:
    using StoreError::StoreError;
};

enum class FieldKind { Auto, Char, Boolean, Integer, SmallInteger, Json, DateTime, Uuid, SecretUuid, Blob };

struct Field
{
    Field(QString name, FieldKind kind, bool null = false, bool unique = false,
          std::function<QVariant()> default_value = {})
        : name(std::move(name)), kind(kind), null(null), unique(unique), default_value(std::move(default_value))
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

class Model
{
public:
    Model(QString class_name, std::vector<Field> fields);

    const QString &class_name() const { return class_name_; }
    const QString &table() const { return table_; }
    const std::vector<Field> &fields() const { return fields_; }
    const Field *field(const QString &name) const;
    int field_index(const QString &name) const;
    QStringList field_names() const;

    bool table_exists() const;
    void create_table() const;
    // Adds every declared column the table lacks; the schema only grows.
    void _verify_structure() const;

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
};

namespace models {
const Model &User();
const Model &Setting();
const Model &Song();
const Model &Playlist();
// In the order the structure check visits them.
std::vector<const Model *> all();
}  // namespace models

// One row: values in declaration order, in their read-back forms (bool, qint64, QString, decoded JSON,
// date-time text, QUuid, QByteArray); a null QVariant is none. Entries that are not fields ("details")
// live beside them and are never written.
class Record
{
public:
    explicit Record(const Model &model);

    const Model &model() const { return *model_; }
    QVariant value(const QString &name) const;
    QVariant operator[](const QString &name) const { return value(name); }
    // The field at a declaration position.
    const QVariant &value_at(int index) const { return values_[size_t(index)]; }
    // Sets a field (stored at the next save) or, for any other name, an entry that is never stored.
    void set(const QString &name, const QVariant &value);
    bool has(const QString &name) const;

    bool has_id() const;
    qint64 id() const;

    // Field mapping, "details" included once computed.
    QVariantMap as_dict() const;
    // The same in declaration order, as JSON (bytes as text, UUIDs as 32 digits).
    nlohmann::ordered_json as_json() const;

    // Stores the record: insert when it has no id or force_insert, else update all fields by id.
    // A missing column on insert is added and the save retried (a failure of the retry throws).
    // Every other failure is written to standard error and gives nullopt; the record keeps no id.
    std::optional<int> save(bool force_insert = false);
    // Inserts the record as it stands, keeping a given id; throws on any failure (bulk restores).
    void insert();
    // True when the latest save of this object failed.
    bool last_save_failed() const { return last_save_failed_; }
    void delete_instance();

    // Song: "count_to | division label | tempo_normal | tempo_concert"; Playlist: "Songs: <count>".
    void add_details();

private:
    friend class Model;
    int plain_save(bool force_insert);

    const Model *model_;
    std::vector<QVariant> values_;
    std::vector<bool> present_;
    QVariantMap extras_;
    bool last_save_failed_ = false;
};

// Opens (creating it owner-only) "zeltamar.db" in persistent_folder and makes it the store's database.
void initialize_connection_to_db(const QString &persistent_folder);
// Adds the missing columns of the four tables.
void validate_database();
// The open database; throws when initialize_connection_to_db has not run.
QSqlDatabase store_database();
QString store_folder();

// Runs a statement with bound values; throws SqlError.
QSqlQuery store_exec(const QString &sql, const QVariantList &binds = {});
QString quoted(const QString &identifier);

// Runs fn inside one transaction: all of it is stored, or nothing.
void store_transaction(const std::function<void()> &fn);


// Stored forms.
namespace store_values {
// "YYYY-MM-DD HH:MM:SS.ffffff" in local time (no fraction when it is zero).
QString now_text();
// A date-time text in one of the three accepted forms, in the stored form; other text unchanged.
QString normalize_datetime(const QString &text);
// JSON text as the earlier program wrote it: ", " and ": " separators, non-ASCII escaped.
QString dump_json(const QVariant &value);
// Decoded JSON; a text that does not decode is returned as it stands.
QVariant load_json(const QString &text);
// The plain form for a value read from a JSON document.
QVariant from_json(const nlohmann::ordered_json &value);
nlohmann::ordered_json to_json(const QVariant &value);
// Bytes for a text given to a blob column: one byte per character up to U+00FF, escapes above.
QByteArray blob_from_text(const QString &text);
QString uuid_hex(const QUuid &uuid);
QUuid parse_uuid(const QString &text);  // null QUuid when the text is no UUID
// A version-1 UUID whose node is random, so it carries no hardware address.
QUuid new_device_uuid();
}  // namespace store_values
