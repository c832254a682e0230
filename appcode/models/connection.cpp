#include "appcode/models/connection.h"

#include "appcode/models/token_vault.h"
#include "appcode/utils/log.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

const QString connection_name = QStringLiteral("zeltamar_store");

// SQLite's primary result codes that mean the file itself cannot take a write.
constexpr int sqlite_perm = 3;
constexpr int sqlite_readonly = 8;
constexpr int sqlite_ioerr = 10;
constexpr int sqlite_full = 13;
constexpr int sqlite_cantopen = 14;

struct Connection
{
    QString folder;
    QString file;
    int transaction_depth = 0;
    QString write_problem;
    quint64 serial = 0;
};

Connection &connection()
{
    static Connection state;
    return state;
}

SqlError sql_error(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return SqlError(text, error.nativeErrorCode().toInt() & 0xff);
}

// The first refusal is kept: it says best why nothing can be saved.
void note_failed_write(const SqlError &error)
{
    if (error.unwritable_file() && connection().write_problem.isEmpty())
        connection().write_problem = error.text().isEmpty() ? QStringLiteral("the file cannot be written") : error.text();
}

// The error of a failed statement, noted first.
SqlError failed(const QSqlError &error)
{
    SqlError sql = sql_error(error);
    note_failed_write(sql);
    return sql;
}

// SQLite opens a file it may not write read-only without a word, and a folder with no room for the
// journal shows only at the first write: a write that is rolled back finds both before any repair.
void try_a_write(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return;
    const qint64 version = query.value(0).toLongLong();
    query.finish();
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        failed(query.lastError());
        return;
    }
    // The value is a number read from the file just now, not outside text.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        failed(query.lastError());
    query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace

bool SqlError::operational() const
{
    // Constraint, mismatch and too-big are the refusals of a value; the rest is operational.
    return native_code != 19 && native_code != 20 && native_code != 18;
}

bool SqlError::unwritable_file() const
{
    return native_code == sqlite_perm || native_code == sqlite_readonly || native_code == sqlite_ioerr
           || native_code == sqlite_full || native_code == sqlite_cantopen;
}

void initialize_connection_to_db(const QString &persistent_folder)
{
    const QString location = QDir(persistent_folder).filePath(QStringLiteral("zeltamar.db"));
    debug_print("database_location", location);
    // The file holds the account's credentials: make it owner-only before SQLite creates it.
    const QByteArray path = QFile::encodeName(location);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);

    if (QSqlDatabase::contains(connection_name)) {
        {
            QSqlDatabase old = QSqlDatabase::database(connection_name, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(connection_name);
    }
    Connection &state = connection();
    state = Connection{{}, {}, 0, {}, state.serial + 1};
    token_vault::reset();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(location);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const SqlError error = sql_error(db.lastError());
        throw SqlError(location + QStringLiteral(": ") + error.text(), error.native_code);
    }
    state.folder = persistent_folder;
    state.file = location;
    try_a_write(db);
    if (store_read_only())
        report_store_failure(QStringLiteral("writing to ") + location, store_write_problem());
}

QSqlDatabase store_database()
{
    if (connection().folder.isEmpty() || !QSqlDatabase::contains(connection_name))
        throw StoreError(QStringLiteral("Cannot use uninitialized Proxy."));
    return QSqlDatabase::database(connection_name, false);
}

QString store_folder()
{
    return connection().folder;
}

QString store_file_path()
{
    return connection().file;
}

quint64 store_connection_serial()
{
    return connection().serial;
}

bool store_read_only()
{
    return !connection().write_problem.isEmpty();
}

QString store_write_problem()
{
    return connection().write_problem;
}

QSqlQuery store_exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(store_database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw failed(query.lastError());
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw failed(query.lastError());
    return query;
}

QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void store_transaction(const std::function<void()> &fn)
{
    int &depth = connection().transaction_depth;
    if (depth > 0) {
        fn();  // already inside one: the outer transaction decides
        return;
    }
    QSqlDatabase db = store_database();
    if (!db.transaction())
        throw failed(db.lastError());
    ++depth;
    try {
        fn();
    } catch (...) {
        --depth;
        db.rollback();
        throw;
    }
    --depth;
    if (!db.commit()) {
        const SqlError error = failed(db.lastError());
        db.rollback();
        throw error;
    }
}

void report_store_failure(const QString &what, const QString &text)
{
    const QByteArray line = ("store: " + what + " failed: " + text + '\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
