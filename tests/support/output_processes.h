#pragma once
// The click's output processes this process has started and not yet reaped, found in /proc by their
// name and parent: the tests and the benchmarks signal them, wait for their end, count their CPU.

#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>
#include <unistd.h>

inline QList<pid_t> output_processes()
{
    QList<pid_t> found;
    const QByteArray self = QByteArray::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state parent ...; the name is cut to 15 characters
        const QByteArray line = stat.readAll();
        if (line.contains("(zeltoclicker_ou") && line.mid(line.lastIndexOf(')') + 2).split(' ').value(1) == self)
            found << pid_t(entry.toInt());
    }
    return found;
}
