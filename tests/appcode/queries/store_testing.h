#pragma once
// Shared helpers of the store tests: fixture files, the start-up steps, and output capture.

#include "appcode/log/log.h"
#include "appcode/models/models.h"
#include "appcode/models/token_vault.h"
#include "appcode/queries/queries.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// A JSON value that fails a comparison is shown as its text.
template <>
inline char *QTest::toString(const nlohmann::ordered_json &value)
{
    return qstrdup(value.dump().c_str());
}

namespace store_testing {

using nlohmann::ordered_json;

inline QString fixture_path(const QString &name)
{
    return QStringLiteral(ZELTAMAR_SOURCE_DIR "/tests/data/") + name;
}

// Runs the statements of the named SQL fixtures into folder/zeltamar.db, through a separate
// connection, as an earlier version would have left the file.
inline bool write_fixture(const QString &folder, const QStringList &fixtures)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(folder + QStringLiteral("/zeltamar.db"));
        ok = db.open();
        for (const QString &name : fixtures) {
            QFile file(fixture_path(name));
            ok = ok && file.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(file.readAll());
            for (QString statement : text.split(QStringLiteral(";\n"))) {
                QStringList lines;
                for (const QString &line : statement.split(QLatin1Char('\n')))
                    if (!line.startsWith(QStringLiteral("--")))
                        lines << line;
                statement = lines.join(QLatin1Char('\n')).trimmed();
                if (statement.isEmpty())
                    continue;
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    qWarning("fixture %s: %s", qPrintable(name), qPrintable(query.lastError().text()));
                    ok = false;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// The start-up steps 4 to 9 on a folder; the loaded settings.
inline ordered_json start_store(const QString &folder)
{
    initialize_connection_to_db(folder);
    SettingQueries queries([] { return QStringLiteral("PL"); });
    queries.init_if_empty();
    validate_database();
    queries.fix_if_needed();
    return queries.load_settings();
}

inline QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a folder's library file, or the folder itself, refuse writes while it lives, as a file copied
// from a read-only medium or a folder without room for SQLite's journal would. Root writes through
// any permission, so the capability that lets it is dropped for the calling thread (SQLite runs on it)
// and taken back at the end.
class WriteRefusal
{
public:
    enum Where { File, Folder };

    WriteRefusal(const QString &folder, Where where)
        : path_(where == File ? folder + QStringLiteral("/zeltamar.db") : folder), where_(where)
    {
        struct stat status
        {};
        if (::stat(QFile::encodeName(path_).constData(), &status) != 0)
            return;
        mode_ = status.st_mode & 07777;
        ::chmod(QFile::encodeName(path_).constData(), where == File ? 0444 : 0555);
        if (::syscall(SYS_capget, &header_, data_) == 0 && (data_[0].effective & (1u << CAP_DAC_OVERRIDE))) {
            data_[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            dropped_ = ::syscall(SYS_capset, &header_, data_) == 0;
        }
    }
    ~WriteRefusal()
    {
        if (dropped_) {
            data_[0].effective |= 1u << CAP_DAC_OVERRIDE;
            ::syscall(SYS_capset, &header_, data_);
        }
        if (mode_)
            ::chmod(QFile::encodeName(path_).constData(), mode_);
    }
    WriteRefusal(const WriteRefusal &) = delete;
    WriteRefusal &operator=(const WriteRefusal &) = delete;

    // Whether writes really are refused on this machine now.
    bool active() const
    {
        const QByteArray target = QFile::encodeName(where_ == File ? path_ : path_ + QStringLiteral("/probe"));
        const int fd = ::open(target.constData(), where_ == File ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        if (where_ == Folder)
            ::unlink(target.constData());
        return false;
    }

private:
    QString path_;
    Where where_;
    mode_t mode_ = 0;
    bool dropped_ = false;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[2]{};
};

// One row of a table as raw stored values, for checking stored forms.
inline QVariantList raw_row(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery query = store_exec(sql, binds);
    QVariantList values;
    if (query.next())
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i);
    return values;
}

inline QStringList column_names(const QString &table)
{
    QSqlQuery query = store_exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// Everything in the file, as text, to prove a second start changes nothing.
inline QString dump_database()
{
    QStringList lines;
    QSqlQuery master = store_exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    QStringList tables;
    while (master.next()) {
        lines << master.value(0).toString() + QLatin1Char(' ') + master.value(1).toString() + QLatin1Char(' ')
                     + master.value(2).toString();
        if (master.value(0).toString() == QLatin1String("table"))
            tables << master.value(1).toString();
    }
    for (const QString &table : tables) {
        QSqlQuery rows = store_exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(quoted(table)));
        while (rows.next()) {
            QStringList values;
            for (int i = 0; i < rows.record().count(); ++i)
                values << rows.value(i).toString();
            lines << table + QStringLiteral(": ") + values.join(QStringLiteral(" | "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Catches what is written to standard output (fd 1) or standard error (fd 2) while it lives.
class OutputCapture
{
public:
    explicit OutputCapture(int fd) : fd_(fd)
    {
        file_.open();
        if (fd == 1)
            app_log::flush();  // the log's queued lines go out before the capture
        std::fflush(fd == 1 ? stdout : stderr);
        saved_ = ::dup(fd);
        ::dup2(file_.handle(), fd);
    }
    ~OutputCapture() { restore(); }
    QString text()
    {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        if (fd_ == 1)
            app_log::flush();
        std::fflush(fd_ == 1 ? stdout : stderr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }
    int fd_;
    int saved_ = -1;
    QTemporaryFile file_;
};

}  // namespace store_testing
