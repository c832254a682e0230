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
    // The file itself refused the write (read-only, no room for the journal, I/O, disk full).
    bool unwritable_file() const;
};

// No row matched a lookup by id (or by name where the lookup must find one).
class DoesNotExist : public StoreError
{
public:
    using StoreError::StoreError;
};

// Opens "zeltamar.db" in persistent_folder and makes it the store's database. A file that opens but
// cannot be written is not an error here: store_read_only() tells. Throws SqlError naming the file
// when it cannot be opened at all. Where there is no library yet, a new one is built owner-only
// under another name in the same folder; store_finish_new_library() names it once it is complete.
void initialize_connection_to_db(const QString &persistent_folder);
// True while the open database is a new library that is not complete yet.
bool store_building_new_library();
// Gives a complete new library its name and opens it there; nothing while none is being built.
// A library that refused a write is no library: it is removed and SqlError says why.
void store_finish_new_library();
// Removes a new library that could not be completed, and closes it.
void store_discard_new_library();
// The open database; throws when initialize_connection_to_db has not run.
QSqlDatabase store_database();
QString store_folder();
// The full path of the open file; empty before initialize_connection_to_db.
QString store_file_path();
// Counts the connections opened so far: state kept for one connection compares it to notice a new one.
quint64 store_connection_serial();

// True once the file has refused a write (a test write at opening, or any later save): changes made
// from then on last only as long as the program runs.
bool store_read_only();
// The database's own words for that refusal ("attempt to write a readonly database"); empty while
// the file takes writes.
QString store_write_problem();

// Runs a statement with bound values; throws SqlError (a refusal of the file marks the store read-only).
QSqlQuery store_exec(const QString &sql, const QVariantList &binds = {});
QString quoted(const QString &identifier);

// Runs fn inside one transaction: all of it is stored, or nothing.
void store_transaction(const std::function<void()> &fn);

// One line on standard error: "store: <what> failed: <text>".
void report_store_failure(const QString &what, const QString &text);

// Runs fn; a StoreError leaving it is thrown again, of the same kind, with the file's path in front
// of its text: an error that stops the start must say which file it concerns.
template <typename Fn>
decltype(auto) naming_store_file(Fn &&fn)
{
    const auto named = [](const StoreError &error) { return store_file_path() + QStringLiteral(": ") + error.text(); };
    try {
        return fn();
    } catch (const SqlError &error) {
        throw SqlError(named(error), error.native_code);
    } catch (const DoesNotExist &error) {
        throw DoesNotExist(named(error));
    } catch (const StoreError &error) {
        throw StoreError(named(error));
    }
}
