#pragma once
// How long a thread was held from its own work: the wall time since start() less the time the
// thread stood ready to run and waited for a processor, as Linux's scheduler counts it for each
// task (/proc/.../schedstat). A busy machine makes a call take longer on the wall clock, not here;
// a call that waits on something (a server, a lock, another thread) counts its whole wait.
// Where the kernel keeps no such counts, the wall time.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

class HeldTime
{
public:
    // `task`: the thread under /proc: "thread-self", the caller; a process id, its main thread.
    explicit HeldTime(QString task = QStringLiteral("thread-self")) : path_(QStringLiteral("/proc/%1/schedstat").arg(task))
    {
    }

    void start()
    {
        wall_.start();
        first_ = read();
        last_ = first_;
    }
    // Reads the counts again; false once the thread is gone (the last reading stays).
    bool sample()
    {
        const qint64 waited = read();
        if (waited < 0)
            return false;
        last_ = waited;
        return true;
    }
    // Milliseconds since start(), less the time spent waiting for a processor up to the last
    // reading. Reads again first, while the thread is there.
    qint64 held_ms()
    {
        sample();
        const qint64 waited = first_ >= 0 && last_ >= first_ ? last_ - first_ : 0;
        return wall_.nsecsElapsed() / 1000000 - waited / 1000000;
    }

private:
    // Nanoseconds the thread has waited on a run queue, or -1.
    qint64 read() const
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 waited = fields.size() >= 2 ? fields[1].toLongLong(&ok) : -1;
        return ok ? waited : -1;
    }

    QString path_;
    QElapsedTimer wall_;
    qint64 first_ = -1;
    qint64 last_ = -1;
};
