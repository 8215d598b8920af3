/*
 * Saves one master database onto removable disks. SaveMasterToDisk checks the name, takes the save
 * lock and closes the master connections, then runs saveDatabase. saveDatabase detaches the
 * database, copies its .MDF and .ldf into a work folder, attaches it again, packs the copies into
 * an LHA archive and writes that archive across disks with File_Copy. After saveDatabase returns,
 * the connections are reopened and the lock is released, whatever the outcome.
 */
#include "archive/MasterSave.h"

#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/MasterWork.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/FaultPoint.h"
#include "platform/FileServices.h"

namespace zelbor::archive {

namespace files = platform::files;

namespace {

void showError(Prompter& prompter, const QString& text) {
    prompter.inform(text, MessageIcon::Error);
}

// The paths are joined by plain concatenation, so `master` and `work` must end in a separator.
// Existing copies are overwritten, and the log is not copied when the data file fails.
bool copyToWorkFolder(const QString& master, const QString& work, const QString& database) {
    const QString data = database + QStringLiteral(".MDF");
    const QString log = database + QStringLiteral(".ldf");
    return files::copyFile(master + data, work + data, true) == platform::FileError::None &&
           files::copyFile(master + log, work + log, true) == platform::FileError::None;
}

// The copies and the archive go into a folder of their own, removed on every way out.
ArchiveOutcome saveDatabase(const MasterArchiveContext& context, const QString& name,
                            const QString& drive) {
    Prompter& prompter = context.prompter;
    const QString database = data::names::programPrefix + name;
    const data::MasterWorkFolder folder(data::MasterWorkFolder::Kind::Save);
    if (!folder.isValid()) {
        showError(prompter, texts::copyFailed);
        return ArchiveOutcome::Failed;
    }
    const QString work = folder.path();

    // When the detach fails nothing has changed yet, so only the error is shown.
    if (!DetachMasterDatabase(database)) {
        showError(prompter, texts::invalidDatabase);
        return ArchiveOutcome::Failed;
    }
    platform::faultPoint("master-save.detached");
    context.copyWindow.show(texts::copyCaption, name + texts::copyMessageSuffix);
    const bool copied = copyToWorkFolder(masterFolderPath(), work, database);
    platform::faultPoint("master-save.copied");
    // The attach runs whether or not the copy worked, before any error is shown, so the database
    // is back on the server on every path past this point.
    const bool attached = AttachMasterDatabase(database) == 0;
    context.copyWindow.hide();
    if (!copied) {
        showError(prompter, texts::copyFailed);
        if (!attached)
            showError(prompter, texts::invalidDatabase);
        return ArchiveOutcome::Failed;
    }
    if (!attached) {
        showError(prompter, texts::invalidDatabase);
        return ArchiveOutcome::Failed;
    }

    const ArchiveContext archiveContext{prompter, context.library};
    // A nonzero result from either call counts as failure. File_Copy below expects the archive at
    // work & database & ".lzh".
    if (CompressToArchive(archiveContext, QStringLiteral("a -r"),
                          work + database + QStringLiteral(".MDF"), work) ||
        CompressToArchive(archiveContext, QStringLiteral("a -r"),
                          work + database + QStringLiteral(".ldf"), work)) {
        showError(prompter, texts::startAgain);
        return ArchiveOutcome::Failed;
    }
    platform::faultPoint("master-save.packed");
    bool stopped = false;
    const int written =
        File_Copy(prompter, context.status, work + database + QStringLiteral(".lzh"), drive,
                  context.volumeSize, defaultVolumePattern(), &stopped);
    // File_Copy returns 0 both when every volume was written and when the user cancelled at a disk
    // prompt; `stopped` tells the two apart.
    if (written != 0) {
        showError(prompter, texts::startAgain);
        return ArchiveOutcome::Failed;
    }
    return stopped ? ArchiveOutcome::StoppedByUser : ArchiveOutcome::Done;
}

} // namespace

ArchiveOutcome SaveMasterToDisk(const MasterArchiveContext& context, const QString& name,
                                const QString& drive) {
    const QString database = data::names::programPrefix + name;
    // A bad name returns NotStarted, which keeps the window open for another choice.
    if (!data::isValidDatabaseName(database)) {
        showError(context.prompter, texts::invalidDatabase);
        return ArchiveOutcome::NotStarted;
    }
    // If waitForLock gives up, the outcome is Failed without the record being tried.
    data::MasterWorkLock workLock(data::session().serverRoot);
    // Someone may have logged in since the main menu let the window open; the detach would end
    // their sessions. Once the record is held it keeps anyone else from logging in.
    const data::LockOutcome lock =
        workLock.waitForLock()
            ? data::TakeLockIfFree({database, data::lockstatus::savingToDisk, QString()},
                                   data::LockConflict::otherUserInSystem())
            : data::LockOutcome::Failed;
    // InUse returns Failed rather than NotStarted, so the window closes after telling the user.
    if (lock == data::LockOutcome::InUse) {
        context.prompter.inform(texts::othersLoggedInSave);
        return ArchiveOutcome::Failed;
    }
    if (lock == data::LockOutcome::Failed) {
        showError(context.prompter, QStringLiteral("元データベース状況のロックに失敗しました."));
        return ArchiveOutcome::NotStarted;
    }
    data::CloseMasterConnections();
    ArchiveOutcome outcome = saveDatabase(context, name, drive);
    // The connections are reopened even after a failed save. A reopen failure turns any outcome
    // into Failed, while a failed unlock is only shown and leaves the outcome as it was.
    if (!ReopenMasterConnections())
        outcome = ArchiveOutcome::Failed;
    if (!data::ReleaseLock(database, data::lockstatus::savingToDisk))
        showError(context.prompter, texts::unlockFailed);
    return outcome;
}

} // namespace zelbor::archive
