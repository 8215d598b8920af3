/*
 * Stores per-user secrets either in the desktop key store, through QtKeychain, or in an owner-only
 * INI file beside the settings file. value and setValue try the key store first and fall back to
 * the file whenever the key store is unreachable or a job fails. Reachability is remembered per
 * session bus, in a process-wide cache that noteAnswer fills after each job. While nothing is
 * known yet, the key store counts as reachable, so the first job gets to try. If a job times out
 * or fails with anything other than "not found", every later call skips the key store until
 * DBUS_SESSION_BUS_ADDRESS changes.
 */
#include "platform/SecretStore.h"

#include "platform/Home.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <qt6keychain/keychain.h>

namespace zelbor::platform {
namespace {

// A key store job that takes longer than this many milliseconds counts as unanswered, and that
// marks the key store unreachable.
constexpr int timeoutMs = 5000;

QString sessionBus() {
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

// Key store entries are kept apart per $ZTK_HOME, as the settings files are.
QString keyStoreService() {
    // The service name includes the home folder, so two homes never share entries.
    return QStringLiteral("Zelbor ") + ztkHome();
}

QString keyStoreKey(const QString& applicationName, const QString& section, const QString& key) {
    // For example, applicationName "ZTK3\UN", section "S" and key "sa" give "ZTK3\UN\S\sa".
    return applicationName + QLatin1Char('\\') + section + QLatin1Char('\\') + key;
}

// Defaults describe a job that never finished; the finished handler overwrites them.
struct JobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a key store job and waits for it, at most the timeout. A job that has not finished by
// then deletes itself whenever it does.
JobResult runJob(QKeychain::Job* job) {
    // The result is shared because the handler may run after runJob has returned, when a late job
    // finishes; it then writes into memory that still exists.
    auto result = std::make_shared<JobResult>();
    QEventLoop loop;
    // The QPointer goes null when the loop is destroyed, so a late finish does not quit a loop
    // that no longer exists.
    QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(true);
    // The connection uses the job as its context, so the handler is dropped when the auto-deleting
    // job goes away.
    QObject::connect(job, &QKeychain::Job::finished, job, [result, waiting](QKeychain::Job* done) {
        result->finished = true;
        result->error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result->text = read->textData();
        if (waiting)
            waiting->quit();
    });
    // The loop is the timer's context, so a timeout still pending when the loop is destroyed never
    // fires.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job can finish inside start(); the loop would then wait for the full timeout for nothing.
    // While waiting, user input is held back.
    if (!result->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}

// Whether the key store answered on this session bus; asked once per process and bus.
std::optional<bool>& keyStoreAnswered(const QString& bus) {
    // These statics form the one process-wide cache. A new bus address clears the cached answer,
    // so the key store is asked again on the new bus.
    static QString knownBus;
    static std::optional<bool> answered;
    if (bus != knownBus) {
        knownBus = bus;
        answered.reset();
    }
    return answered;
}

bool keyStoreReachable() {
    const QString bus = sessionBus();
    // With no session bus or no application object there is nothing to run the job's event loop
    // on, so the file is used. An unknown answer counts as reachable.
    return !bus.isEmpty() && QCoreApplication::instance() != nullptr &&
           keyStoreAnswered(bus).value_or(true);
}

void noteAnswer(const JobResult& result) {
    // "Not found" still proves that the key store replied. A timeout, or any other error, marks it
    // unreachable from then on.
    const bool answered = result.finished && (result.error == QKeychain::NoError ||
                                              result.error == QKeychain::EntryNotFound);
    keyStoreAnswered(sessionBus()) = answered;
}

std::optional<QString> readKeyStore(const QString& entry) {
    auto* job = new QKeychain::ReadPasswordJob(keyStoreService());
    job->setKey(entry);
    const JobResult result = runJob(job);
    noteAnswer(result);
    // A missing entry also gives nullopt, and the caller then reads the private file instead.
    if (!result.finished || result.error != QKeychain::NoError)
        return std::nullopt;
    return result.text;
}

bool writeKeyStore(const QString& entry, const QString& secret) {
    auto* job = new QKeychain::WritePasswordJob(keyStoreService());
    job->setKey(entry);
    job->setTextData(secret);
    const JobResult result = runJob(job);
    noteAnswer(result);
    return result.finished && result.error == QKeychain::NoError;
}

IniFile loadPrivateFile(const QString& applicationName) {
    IniFile file(IniFile::Encoding::Utf8);
    file.load(SecretStore::privateFilePath(applicationName));
    return file;
}

// The file is created readable by the user alone before anything is written to it; QSaveFile
// keeps an existing file's permissions when it replaces it.
bool savePrivateFile(const QString& applicationName, const IniFile& file) {
    const QString path = SecretStore::privateFilePath(applicationName);
    const QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (!QFile::exists(path)) {
        QFile created(path);
        // NewOnly creates the file with owner-only permissions. This fails if another process
        // created the file in the meantime.
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly))
            return false;
    }
    // An existing file with wider permissions is tightened before any secret is written into it.
    if (QFile::permissions(path) != userOnly && !QFile::setPermissions(path, userOnly))
        return false;
    return file.save(path);
}

QString readPrivateFile(const QString& applicationName, const QString& section,
                        const QString& key) {
    // A missing file, section or key gives an empty string.
    return loadPrivateFile(applicationName).value(section, key).value_or(QString());
}

bool writePrivateFile(const QString& applicationName, const QString& section, const QString& key,
                      const QString& secret) {
    IniFile file = loadPrivateFile(applicationName);
    file.setValue(section, key, secret);
    return savePrivateFile(applicationName, file);
}

// After the key store took a secret, a copy left in the file from a time without it goes.
void forgetInPrivateFile(const QString& applicationName, const QString& section,
                         const QString& key) {
    IniFile file = loadPrivateFile(applicationName);
    // The file is rewritten only when it actually holds the key.
    if (!file.value(section, key))
        return;
    file.setValue(section, key, QString());
    savePrivateFile(applicationName, file);
}

} // namespace

// The settings path with ".ini" replaced by ".secrets", for example …/settings/ZTK3/UN.ini becomes
// …/settings/ZTK3/UN.secrets.
QString SecretStore::privateFilePath(const QString& applicationName) {
    QString path = SettingsStore::filePath(applicationName);
    path.chop(QStringLiteral(".ini").size());
    return path + QStringLiteral(".secrets");
}

QString SecretStore::value(const QString& applicationName, const QString& section,
                           const QString& key) {
    // A read from the key store that fails falls through to the file, so secrets written while the
    // key store was unreachable are still found.
    if (keyStoreReachable()) {
        if (const auto stored = readKeyStore(keyStoreKey(applicationName, section, key)))
            return *stored;
    }
    return readPrivateFile(applicationName, section, key);
}

bool SecretStore::setValue(const QString& applicationName, const QString& section,
                           const QString& key, const QString& secret) {
    // The file copy is erased only after the key store has confirmed the write. If the write
    // fails, the secret goes to the file instead.
    if (keyStoreReachable() && writeKeyStore(keyStoreKey(applicationName, section, key), secret)) {
        forgetInPrivateFile(applicationName, section, key);
        return true;
    }
    return writePrivateFile(applicationName, section, key, secret);
}

SecretBackend SecretStore::backend() {
    if (!keyStoreReachable())
        return SecretBackend::PrivateFile;
    // If nothing is known yet, a probe read settles it. A "not found" answer is the expected reply
    // and marks the key store reachable.
    if (!keyStoreAnswered(sessionBus()).has_value())
        readKeyStore(keyStoreKey(QStringLiteral("Zelbor"), QStringLiteral("Probe"),
                                 QStringLiteral("Probe")));
    // Reachability is asked again because the probe may just have marked the key store
    // unreachable.
    return keyStoreReachable() ? SecretBackend::KeyStore : SecretBackend::PrivateFile;
}

} // namespace zelbor::platform
