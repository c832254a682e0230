#include "appcode/utils/file_tools.h"

#include "appcode/utils/misc.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

QString prepare_temp_dir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zeltamar_XXXXXXXX"));  // created 0700
    if (!dir.isValid())
        throw std::runtime_error("cannot create the temporary directory: " + dir.errorString().toStdString());
    dir.setAutoRemove(false);  // removed by the exit clean-up
    return QFileInfo(dir.path()).absoluteFilePath();
}

void clean_temp_dir(const QString &folder)
{
    debug_print("cleaning cache");
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    QDir dir(folder);
    if (!dir.removeRecursively() || QFileInfo::exists(folder))
        throw std::runtime_error("cannot remove the temporary directory: " + folder.toStdString());
    debug_print(QStringLiteral("Temporary directory and all its contents removed: ") + folder);
}
