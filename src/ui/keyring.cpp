/*
 * Reads and writes secrets through QtKeychain jobs that Finish runs to their end, with a
 * process-wide hash that answers later reads without the keyring and keeps a written secret for
 * the run even when no keyring takes it.
 */
#include "ui/keyring.h"

#include <QEventLoop>
#include <QHash>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("addressbook-carddav");

QHash<QString, QString>& ThisRun()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

// Runs job to its end in a loop of its own (the keyring answers over D-Bus).
bool Finish(QKeychain::Job& job)
{
    // The job lives on the stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

}  // namespace

namespace Keyring {

std::optional<QString> Read(const QString& key)
{
    if (const auto it = ThisRun().constFind(key); it != ThisRun().cend())
        return *it;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!Finish(job))
        return std::nullopt;
    ThisRun().insert(key, job.textData());
    return job.textData();
}

bool Write(const QString& key, const QString& secret)
{
    // Stored before the job runs, so a failed write still leaves the secret for this run.
    ThisRun().insert(key, secret);
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return Finish(job);
}

void ForgetForRun(const QString& key)
{
    ThisRun().remove(key);
}

}  // namespace Keyring
