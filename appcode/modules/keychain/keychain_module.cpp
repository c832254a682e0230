// QtKeychain's password jobs behind the program's table: the module's one exported function.

#include "appcode/modules/keychain.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// Turns an asynchronous job into a blocking call by running a local event loop. Other events of
// this thread are still handled meanwhile, so the caller can be re-entered.
template <typename JobType>
bool run_job(JobType &job, int timeout_ms)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when the loop is destroyed
    // does not fire into it.
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack; by default it would delete itself after finishing.
    job.setAutoDelete(false);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

std::optional<QByteArray> read(const QString &service, const QString &key, int timeout_ms)
{
    QKeychain::ReadPasswordJob job(service);
    // Without a keyring the job fails rather than turning to unencrypted settings.
    job.setInsecureFallback(false);
    job.setKey(key);
    if (!run_job(job, timeout_ms))
        return std::nullopt;
    return job.binaryData();
}

bool write(const QString &service, const QString &key, const QByteArray &secret, int timeout_ms)
{
    QKeychain::WritePasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setBinaryData(secret);
    return run_job(job, timeout_ms);
}

const KeychainModuleTable table{{KeychainModuleTable::current_version, sizeof(KeychainModuleTable)}, &read, &write};

}  // namespace

extern "C" Q_DECL_EXPORT const program_modules::TableHead *zeltamar_module_table()
{
    return &table.head;
}
