/*
 * Keeps one running copy of a program per home folder, using a lock file and a request file in
 * $ZTK_HOME/run. The first process calls acquire and watches the folder. A later process calls
 * requestActivation, which writes the request file, and the first process then emits
 * activationRequested.
 */
#include "platform/SingleInstance.h"

#include "platform/Home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelbor::platform {

SingleInstance::SingleInstance(const QString& programName, QObject* parent) : QObject(parent) {
    const QString folder = ztkHome() + QStringLiteral("/run");
    lockPath_ = folder + QLatin1Char('/') + programName + QStringLiteral(".lock");
    requestPath_ = folder + QLatin1Char('/') + programName + QStringLiteral(".activate");
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    QDir().mkpath(QFileInfo(lockPath_).path());
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // A stale time of zero means age never breaks the lock; only a lock whose owning process is
    // gone can be taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // A request left over from an earlier run is removed, so it does not raise the window at once.
    QFile::remove(requestPath_);
    // The folder is watched, not the request file, because that file does not exist until a later
    // start creates it.
    watcher_.addPath(QFileInfo(lockPath_).path());
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::checkRequest);
    return true;
}

bool SingleInstance::requestActivation() {
    QLockFile probe(lockPath_);
    probe.setStaleLockTime(0);
    // If the probe gets the lock, no first instance holds it. The probe releases it and reports
    // that none runs.
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    QFile request(requestPath_);
    return request.open(QIODevice::WriteOnly) && request.write("raise\n") > 0;
}

void SingleInstance::checkRequest() {
    if (!QFile::exists(requestPath_))
        return;
    // The request is removed before the signal, so each request raises the window once. The
    // removal changes the folder again, and that second notice finds no file.
    QFile::remove(requestPath_);
    Q_EMIT activationRequested();
}

} // namespace zelbor::platform
