#include "appcode/models/connection.h"

#include "appcode/log/log.h"
#include "appcode/models/private_paths.h"
#include "appcode/models/token_vault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    QString building;  // the file a new library is built in until it is complete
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

namespace {

// The name a new library is built under, beside the final one: only a complete library ever
// carries the final name, so a start that fails half-way (a full disk, a kill) leaves no file
// that a later start would take for an empty library.
QString building_name(const QString &location)
{
    return location + QStringLiteral(".new");
}

void remove_building_files(const QString &building)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal")})
        QFile::remove(building + suffix);
}

void drop_connection()
{
    if (!QSqlDatabase::contains(connection_name))
        return;
    {
        QSqlDatabase old = QSqlDatabase::database(connection_name, false);
        old.close();
    }
    QSqlDatabase::removeDatabase(connection_name);
}

// Opens file as the store's database; the errors name location, the library the user knows.
void open_connection(const QString &persistent_folder, const QString &location, const QString &file)
{
    drop_connection();
    Connection &state = connection();
    state = Connection{{}, {}, {}, 0, {}, state.serial + 1};
    token_vault::reset();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const SqlError error = sql_error(db.lastError());
        throw SqlError(location + QStringLiteral(": ") + error.text(), error.native_code);
    }
    state.folder = persistent_folder;
    state.file = location;
    if (file != location)
        state.building = file;
    try_a_write(db);
    if (store_read_only())
        report_store_failure(QStringLiteral("writing to ") + location, store_write_problem());
}

bool sync_path(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

void initialize_connection_to_db(const QString &persistent_folder)
{
    const QString location = QDir(persistent_folder).filePath(QStringLiteral("zeltamar.db"));
    debug_print("database_location", location);
    const QFileInfo existing(location);
    if (existing.exists() || existing.isSymLink()) {
        open_connection(persistent_folder, location, location);
        return;
    }
    // A new library: built under another name, owner-only (it holds the account's credentials)
    // before SQLite writes a byte; store_finish_new_library() gives it its name.
    const QString building = building_name(location);
    remove_building_files(building);  // never completed: a start that ended before its end
    const int fd = private_paths::create_file(building);
    if (fd < 0) {
        const int code = errno;
        throw SqlError(location + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)), sqlite_cantopen);
    }
    ::close(fd);
    try {
        open_connection(persistent_folder, location, building);
    } catch (...) {
        drop_connection();
        remove_building_files(building);
        throw;
    }
}

bool store_building_new_library()
{
    return !connection().building.isEmpty();
}

void store_finish_new_library()
{
    Connection &state = connection();
    if (state.building.isEmpty())
        return;
    const QString building = state.building;
    const QString location = state.file;
    const QString folder = state.folder;
    if (store_read_only()) {
        const QString problem = state.write_problem;
        store_discard_new_library();
        throw SqlError(location + QStringLiteral(": ") + problem, sqlite_full);
    }
    drop_connection();
    // Complete on disk before it takes the name, and the name lasting once it has it.
    const bool synced = sync_path(building, O_RDONLY);
    const QByteArray from = QFile::encodeName(building);
    const QByteArray to = QFile::encodeName(location);
    // A link never replaces a library another start completed meanwhile; rename does where
    // links are not supported.
    int moved = synced ? ::link(from.constData(), to.constData()) : -1;
    int code = synced ? errno : EIO;
    if (moved == 0) {
        ::unlink(from.constData());
    } else if (synced && code != EEXIST) {
        moved = ::rename(from.constData(), to.constData());
        code = errno;
    }
    if (moved != 0 && code != EEXIST) {
        remove_building_files(building);
        state = Connection{{}, {}, {}, 0, {}, state.serial};
        throw SqlError(location + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)), sqlite_ioerr);
    }
    remove_building_files(building);
    sync_path(folder, O_RDONLY | O_DIRECTORY);
    open_connection(folder, location, location);
}

void store_discard_new_library()
{
    Connection &state = connection();
    if (state.building.isEmpty())
        return;
    const QString building = state.building;
    drop_connection();
    state = Connection{{}, {}, {}, 0, {}, state.serial};
    remove_building_files(building);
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
