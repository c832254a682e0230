#pragma once
// The connection to the library's one SQLite file: opening it, statements with bound values,
// transactions, and the errors every part of the store throws.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <stdexcept>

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
    SqlError(const QString &text, int code) : StoreError(text), native_code(code) {}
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

// Opens (creating it owner-only) "zeltamar.db" in persistent_folder and makes it the store's database.
void initialize_connection_to_db(const QString &persistent_folder);
// The open database; throws when initialize_connection_to_db has not run.
QSqlDatabase store_database();
QString store_folder();

// Runs a statement with bound values; throws SqlError.
QSqlQuery store_exec(const QString &sql, const QVariantList &binds = {});
QString quoted(const QString &identifier);

// Runs fn inside one transaction: all of it is stored, or nothing.
void store_transaction(const std::function<void()> &fn);

// One line on standard error: "store: <what> failed: <text>".
void report_store_failure(const QString &what, const QString &text);

