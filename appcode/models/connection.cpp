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

struct Connection
{
    QString folder;
    int transaction_depth = 0;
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

}  // namespace

bool SqlError::operational() const
{
    // Constraint, mismatch and too-big are the refusals of a value; the rest is operational.
    return native_code != 19 && native_code != 20 && native_code != 18;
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
    connection() = Connection{};
    token_vault::reset();

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(location);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw sql_error(db.lastError());
    connection().folder = persistent_folder;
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

QSqlQuery store_exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(store_database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw sql_error(query.lastError());
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw sql_error(query.lastError());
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
        throw sql_error(db.lastError());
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
        const SqlError error = sql_error(db.lastError());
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
