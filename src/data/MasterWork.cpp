/*
 * Provides the lock and the per-process work folder that a master save or load uses, and the
 * recovery that a start runs to undo or finish one that was cut off. Recovery holds the lock for
 * its whole run and does nothing when another process holds it. It walks the server's master
 * folder in a fixed order: it restores .old files, settles .new copies, attaches databases the
 * server lacks, and deletes work folders whose owning process is gone. Each database it touches or
 * fails on is gathered into one message at the end.
 */
#include "data/MasterWork.h"

#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Session.h"
#include "platform/DriveMap.h"
#include "platform/FileServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>

namespace zelbor::data {

namespace files = platform::files;

namespace {

const QString lockFileName = QStringLiteral(".master-work.lock");
// These prefixes are written by MasterWorkFolder and searched for by removeWorkFolders, so the two
// must agree.
const QString saveFolderPrefix = QStringLiteral("zelbor-save-");
const QString loadFolderPrefix = QStringLiteral("zelbor-load-");
// A recovery that finds the lock taken leaves everything alone; a save or load waits this long
// for a recovery to finish.
constexpr int operationWaitMilliseconds = 10000;

// This is where MasterWorkFolder makes its folders, as this PC reaches them; the result is empty
// when the path cannot be mapped, and then nothing is removed.
QString localWorkFolder() {
    return platform::DriveMap::localPath(session().hostTopPath + QStringLiteral("\\UN\\TEMP"));
}

// "X.MDF" → "X".
QString databaseOfFile(const QString& file) {
    // With no dot, lastIndexOf gives -1 and left returns the whole name.
    return file.left(file.lastIndexOf(QLatin1Char('.')));
}

class Recovery {
public:
    explicit Recovery(const QString& serverRoot) : folder_(serverRoot + names::masterFolder) {}

    // Old files go back before staged copies are settled, so a staged copy whose old file was
    // restored finds its place taken and is deleted; attaching comes last so it sees the settled
    // files.
    void run() {
        putKeptFilesBack();
        settleStagedFiles();
        attachDetachedDatabases();
        removeWorkFolders();
    }

    // Failures win: only the error line is shown. Otherwise the touched databases are listed, or,
    // failing that, the removed work folders; when nothing was found, nothing is shown.
    void report(Prompter& prompter) const {
        const QString start = QStringLiteral("中断されたﾏｽﾀｰの保存・読込から ");
        if (!failures_.isEmpty()) {
            prompter.inform(start + failures_.join(QStringLiteral("、")) +
                                QStringLiteral(" を元に戻せません。"),
                            MessageIcon::Error);
            return;
        }
        if (!databases_.isEmpty())
            prompter.inform(start + databases_.join(QStringLiteral("、")) +
                                QStringLiteral(" を元に戻しました。"),
                            MessageIcon::Information);
        else if (removedWorkFolders_)
            prompter.inform(QStringLiteral("中断されたﾏｽﾀｰの保存・読込の作業ﾌｧｲﾙを削除しました。"),
                            MessageIcon::Information);
    }

    bool succeeded() const { return failures_.isEmpty(); }

private:
    void touched(const QString& database) {
        if (!databases_.contains(database, Qt::CaseInsensitive))
            databases_.append(database);
    }

    // The old files of a replacement stay until the new database is attached: then they go,
    // otherwise they take their places again.
    void putKeptFilesBack() {
        // "X.MDF.old" gives the file "X.MDF" and the database "X". Once that database is attached
        // the old file is deleted; otherwise whatever sits in its place is removed and the old
        // file is renamed back.
        for (const QString& kept : files::list(folder_ + QLatin1Char('*') + keptSuffix).names) {
            const QString file = kept.chopped(keptSuffix.size());
            const QString database = databaseOfFile(file);
            touched(database);
            if (DatabaseExists(database)) {
                files::removeFile(folder_ + kept);
                continue;
            }
            if (files::exists(folder_ + file))
                files::removeFile(folder_ + file);
            files::renameFile(folder_ + kept, folder_ + file);
        }
    }

    // Staged copies are whole (a copy appears only once complete): one whose place is empty is
    // put there, which finishes placing a database that was new to the server; the others go.
    void settleStagedFiles() {
        // The place of "X.LDF.new" is "X.LDF", which is still empty only when there was neither a
        // current file nor a restored old one.
        for (const QString& staged : files::list(folder_ + QLatin1Char('*') + stagedSuffix).names) {
            const QString file = staged.chopped(stagedSuffix.size());
            touched(databaseOfFile(file));
            if (files::exists(folder_ + file))
                files::removeFile(folder_ + staged);
            else
                files::renameFile(folder_ + staged, folder_ + file);
        }
    }

    void attachDetachedDatabases() {
        // Attach gets the paths as the server sees them (the session's server drive), while the
        // listing and the checks use the folder as this PC reaches it.
        const QString serverFolder = session().serverDrive + names::masterFolder;
        for (const QString& data : files::list(folder_ + QStringLiteral("*.MDF")).names) {
            const QString database = databaseOfFile(data);
            const QString log = database + QStringLiteral(".LDF");
            // Only a complete pair that the server lacks is attached; a data file without its .LDF
            // is left alone.
            if (DatabaseExists(database) || !files::isFile(folder_ + log))
                continue;
            DbError error;
            if (AttachDatabase(database, serverFolder + data, serverFolder + log, &error)) {
                touched(database);
                continue;
            }
            // A failure keeps the database out of databases_, so report shows an error and
            // succeeded returns false.
            failures_.append(database + QStringLiteral(" (") + error.description +
                             QLatin1Char(')'));
        }
    }

    void removeWorkFolders() {
        const QString local = localWorkFolder();
        if (local.isEmpty())
            return;
        const QStringList folders = QDir(local).entryList(
            {saveFolderPrefix + QLatin1Char('*'), loadFolderPrefix + QLatin1Char('*')},
            QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& folder : folders) {
            // The pid is the third dash-separated part: "zelbor-load-1234-1a2b" gives 1234. The
            // folders of a running process belong to work under way and are kept.
            const qint64 pid = folder.section(QLatin1Char('-'), 2, 2).toLongLong();
            if (processIsAlive(pid))
                continue;
            // The removal comes first so it still runs once the flag is true; with the flag first,
            // || would skip it.
            removedWorkFolders_ =
                QDir(local + QLatin1Char('/') + folder).removeRecursively() || removedWorkFolders_;
        }
    }

    const QString folder_;
    QStringList databases_;
    QStringList failures_;
    bool removedWorkFolders_ = false;
};

} // namespace

// When the master folder cannot be mapped, no lock file exists and both lock methods fail.
MasterWorkLock::MasterWorkLock(const QString& serverRoot) {
    const QString local =
        platform::DriveMap::localPath(serverRoot + names::masterFolder + lockFileName);
    if (local.isEmpty())
        return;
    file_ = std::make_unique<QLockFile>(local);
    // Saves take minutes with disks to change; only a process that is gone frees the lock.
    file_->setStaleLockTime(0);
}

MasterWorkLock::~MasterWorkLock() = default;

bool MasterWorkLock::tryLock() {
    return file_ && file_->tryLock(0);
}

bool MasterWorkLock::waitForLock() {
    return file_ && file_->tryLock(operationWaitMilliseconds);
}

MasterWorkFolder::MasterWorkFolder(Kind kind) {
    // "zelbor-save-<pid>-<random hex>": the pid lets a later recovery check the owner, and the
    // random part keeps one process's folders apart.
    const QString name = (kind == Kind::Save ? saveFolderPrefix : loadFolderPrefix) +
                         QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                         QString::number(QRandomGenerator::global()->generate(), 16);
    const QString path = session().hostTopPath + QStringLiteral("\\UN\\TEMP\\") + name;
    // An existing folder is never reused; on any failure path_ stays empty and isValid is false.
    if (!files::exists(path) && files::makeDirectory(path) == platform::FileError::None)
        path_ = path + QLatin1Char('\\');
}

MasterWorkFolder::~MasterWorkFolder() {
    if (path_.isEmpty())
        return;
    const QString local = platform::DriveMap::localPath(path_);
    if (!local.isEmpty())
        QDir(local).removeRecursively();
}

bool RecoverMasterWork(const QString& serverRoot, Prompter& prompter) {
    MasterWorkLock lock(serverRoot);
    // A held lock means other work is under way, so recovery is skipped and reported as success.
    if (!lock.tryLock())
        return true;
    Recovery recovery(serverRoot);
    recovery.run();
    recovery.report(prompter);
    return recovery.succeeded();
}

} // namespace zelbor::data
