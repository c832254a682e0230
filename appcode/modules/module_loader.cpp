#include "appcode/modules/module_loader.h"

#include "appcode/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace program_modules {

namespace {

struct Loaded
{
    const TableHead *table = nullptr;
    QString error;
};

struct Registry
{
    QMutex mutex;
    QString folder;
    QHash<QString, Loaded> modules;  // every path tried, kept with its answer
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

Loaded load_file(const QString &path, std::uint32_t version, std::size_t struct_size)
{
    // Never unloaded: tables and objects made by the module live to the end of the run.
    QLibrary library(path);
    if (!library.load())
        return {nullptr, library.errorString()};
    const auto entry = reinterpret_cast<TableEntry>(library.resolve(entry_symbol));
    if (!entry)
        return {nullptr, library.errorString()};
    const TableHead *table = entry();
    if (!table || table->version != version || table->struct_size < struct_size)
        return {nullptr, QStringLiteral("%1: unsupported interface version").arg(path)};
    return {table, QString()};
}

}  // namespace

QString folder()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.folder.isEmpty() ? QCoreApplication::applicationDirPath() : r.folder;
}

void set_folder(const QString &path)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.folder = path;
}

const TableHead *load(const char *file_name, std::uint32_t version, std::size_t struct_size, QString *error)
{
    const QString dir = folder();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString path = QDir(dir).absoluteFilePath(QString::fromLatin1(file_name));
    auto found = r.modules.find(path);
    if (found == r.modules.end()) {
        found = r.modules.insert(path, load_file(path, version, struct_size));
        // Said once, in every mode: what needs the module stays off for the whole run.
        if (!found->table)
            print_line(QStringLiteral("cannot load %1: %2").arg(QString::fromLatin1(file_name), found->error));
    }
    if (error)
        *error = found->error;
    return found->table;
}

}  // namespace program_modules
