/*
 * Loads a master database from a disk set. LoadMasterFromDisk checks the first volume's name,
 * takes the work lock and the loading locks on both masters, and closes the master connections. It
 * then runs a Loader, and afterwards reopens the connections and releases the locks whatever the
 * Loader returned. The Loader joins the volumes into its own work folder, extracts the archive,
 * takes the last "*.MDF" member, and checks the extracted file before it touches the master
 * folder. Every change to the master folder is recorded in a Changes object, which undoes the
 * recorded steps in reverse unless keep() is called.
 */
#include "archive/MasterLoad.h"

#include "data/Connections.h"
#include "data/DatabaseCheck.h"
#include "data/FolderServer.h"
#include "data/MasterWork.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/FaultPoint.h"
#include "platform/FileServices.h"

#include <functional>
#include <vector>

namespace zelbor::archive {

namespace files = platform::files;
using platform::FileError;

namespace {

const QString dataExtension = QStringLiteral(".MDF");
const QString logExtension = QStringLiteral(".LDF");

void showError(Prompter& prompter, const QString& text, MessageIcon icon = MessageIcon::Error) {
    prompter.inform(text, icon);
}

void removeIfPresent(const QString& path) {
    if (files::exists(path))
        files::removeFile(path);
}

// A member that names a database by itself: no folders, and a name the server accepts.
bool isDatabaseMember(const QString& member) {
    // "M.MDF" passes. ".MDF" fails the length test, "sub\M.MDF" fails the separator test, and the
    // base "M" must also satisfy isValidDatabaseName.
    return member.size() > dataExtension.size() &&
           member.endsWith(dataExtension, Qt::CaseInsensitive) &&
           !member.contains(QLatin1Char('\\')) && !member.contains(QLatin1Char('/')) &&
           data::isValidDatabaseName(member.chopped(dataExtension.size()));
}

// Steps that change the master folder, undone in reverse order when a later one fails.
class Changes {
public:
    Changes() = default;
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;
    // A Changes that leaves scope without keep() rolls back everything it recorded.
    ~Changes() { undo(); }

    // The undo is recorded only after its step succeeds, so a failed step is never undone itself;
    // only the steps before it are.
    bool run(const std::function<FileError()>& step, std::function<void()> undo) {
        if (step() != FileError::None)
            return false;
        undos_.push_back(std::move(undo));
        return true;
    }
    // Records an undo with no step. Registered before any file step, it runs last, after every
    // rename has been reversed.
    void onUndo(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
    void undo() {
        while (!undos_.empty()) {
            // Calling from the back gives reverse order, and each undo is removed only after it
            // has run.
            undos_.back()();
            undos_.pop_back();
        }
    }
    // Drops the undos without running them, so the destructor then does nothing.
    void keep() { undos_.clear(); }

private:
    std::vector<std::function<void()>> undos_;
};

// Every file of the load (the joined archive, whatever it holds) goes into a folder of its own,
// removed at the end: nothing else in the work folder is overwritten or left behind.
class Loader {
public:
    // name_ reads firstVolume_, and work_ reads folder_. This relies on the fields' declaration
    // order below, which puts those members first.
    Loader(const MasterArchiveContext& context, QString firstVolume)
        : context_(context), prompter_(context.prompter), firstVolume_(std::move(firstVolume)),
          name_(MinusPathFile(firstVolume_)), folder_(data::MasterWorkFolder::Kind::Load),
          work_(folder_.path()), master_(masterFolderPath()) {}

    ArchiveOutcome run() {
        if (name_.isEmpty()) {
            showError(prompter_, QStringLiteral("ﾌｧｲﾙが見つかりませんでした"));
            return ArchiveOutcome::Failed;
        }
        // The test is case-sensitive, so ".501" is accepted but ".501" in other cases or widths is
        // not.
        if (!name_.endsWith(QLatin1String(".501"))) {
            showError(prompter_, QStringLiteral("拡張子が<.501>>のファイルを選択してください"));
            return ArchiveOutcome::Failed;
        }
        if (!folder_.isValid() || JoinVolumes(prompter_, context_.status, firstVolume_, work_,
                                              defaultVolumePattern()) != 0) {
            showError(prompter_, texts::startAgain);
            return ArchiveOutcome::Failed;
        }
        // Example: a first volume "M.501" gives work_ + "M.lzh".
        const QString archive = work_ + name_.chopped(4) + QStringLiteral(".lzh");
        const ArchiveContext archiveContext{prompter_, context_.library};
        if (ExtractArchive(archiveContext, QStringLiteral("e"), archive, work_) != 0) {
            showError(prompter_, texts::startAgain);
            return ArchiveOutcome::Failed;
        }
        platform::faultPoint("master-load.extracted");
        member_ = LHASrchArchiveFile(archiveContext, archive);
        if (!isDatabaseMember(member_)) {
            showError(prompter_, QStringLiteral("このﾌｧｲﾙはＶ３ﾃﾞｰﾀではありません。"));
            return ArchiveOutcome::Failed;
        }
        base_ = member_.chopped(dataExtension.size());
        return replaceDatabase();
    }

private:
    QString extractedData() const { return work_ + member_; }
    QString extractedLog() const { return work_ + base_ + logExtension; }

    // Whoever wrote the archive also wrote the manifest the server checks, so the copy itself
    // is looked into before the database it replaces is given up.
    std::optional<QString> damage() const {
        return data::checkDatabaseFile(platform::DriveMap::localPath(extractedData()),
                                       data::programDatabaseKind(base_));
    }

    ArchiveOutcome replaceDatabase() {
        // Only a result of exactly 1 counts as in use; any other value goes on to the damage
        // check.
        if (data::IsLockedByOthers(base_, 0, QString()) == 1) {
            showError(prompter_, QStringLiteral("指定したデータベースは使用中です."),
                      MessageIcon::Information);
            return ArchiveOutcome::Failed;
        }
        if (const auto problem = damage()) {
            showError(prompter_, texts::invalidDatabase + QLatin1Char('\r') + *problem,
                      MessageIcon::Warning);
            return ArchiveOutcome::Failed;
        }
        const QString target = master_ + member_;
        // The stored name may differ from member_ in case or width, so the old and new file names
        // can differ.
        const QString existing = FindMasterDatabaseFile(target);
        // With no existing file there is no overwrite question and no detach.
        if (existing.isEmpty())
            return placeNewDatabase();

        const QString existingData = master_ + existing + dataExtension;
        // No is the default answer. Declining returns StoppedByUser before any file or database
        // has changed.
        if (!prompter_.confirm(target +
                                   QStringLiteral("が既に存在しています。\r      コピー先ファ"
                                                  "イル  作成日時  ") +
                                   fileDateTimeText(existingData) +
                                   QStringLiteral("\r      コピー元ファイル  作成日時  ") +
                                   fileDateTimeText(extractedData()) +
                                   QStringLiteral("\r 上書きしてもよろしいですか？"),
                               MessageIcon::Question, MessageAnswer::No))
            return ArchiveOutcome::StoppedByUser;
        // When read-only status cannot be determined, the file is treated as writable.
        if (files::isReadOnly(target).value_or(false)) {
            showError(prompter_, QStringLiteral("コピー先のファイルは読み取り専用のため上書きでき"
                                                "ません。"));
            return ArchiveOutcome::Failed;
        }
        // Files a killed load left without attaching them are no database to take off.
        if (data::DatabaseExists(base_) && !DetachMasterDatabase(base_)) {
            showError(prompter_, texts::invalidDatabase, MessageIcon::Warning);
            return ArchiveOutcome::Failed;
        }
        platform::faultPoint("master-load.detached");
        return replaceDetachedDatabase(existing);
    }

    // No database file of that name yet: the pair is copied in beside its places, moved into
    // them and attached; a failure takes the copies out again.
    ArchiveOutcome placeNewDatabase() {
        const QString newData = master_ + member_;
        const QString newLog = master_ + base_ + logExtension;
        const QString stagedData = newData + data::stagedSuffix;
        const QString stagedLog = newLog + data::stagedSuffix;
        // A lone .LDF of this name is cleared together with the staged leftovers, since no data
        // file of the name was found.
        for (const QString& leftover : {stagedData, stagedLog, newLog})
            removeIfPresent(leftover);
        context_.copyWindow.show(texts::copyCaption, base_ + texts::copyMessageSuffix);
        Changes changes;
        // && stops at the first failing step, so only the steps before it have undos to run.
        const bool placed = copyIn(changes, extractedData(), stagedData) &&
                            copyIn(changes, extractedLog(), stagedLog) &&
                            move(changes, stagedData, newData) && move(changes, stagedLog, newLog);
        return attachPlacedPair(changes, placed);
    }

    // The old pair stays until the new one sits beside it; then the two are swapped and the new
    // one attached. Any failure puts the old pair back and attaches it again.
    ArchiveOutcome replaceDetachedDatabase(const QString& existing) {
        const QString oldData = master_ + existing + dataExtension;
        const QString oldLog = master_ + existing + logExtension;
        const QString newData = master_ + member_;
        const QString newLog = master_ + base_ + logExtension;
        const QString stagedData = newData + data::stagedSuffix;
        const QString stagedLog = newLog + data::stagedSuffix;
        const QString keptData = oldData + data::keptSuffix;
        const QString keptLog = oldLog + data::keptSuffix;
        for (const QString& leftover : {stagedData, stagedLog, keptData, keptLog})
            removeIfPresent(leftover);

        context_.copyWindow.show(texts::copyCaption, base_ + texts::copyMessageSuffix);
        Changes changes;
        // Because it runs last on undo, the old database is attached again only after its files
        // are back under their own names. This also covers an attach failure after every move
        // succeeded.
        changes.onUndo([this] { AttachMasterDatabase(base_); });
        // Example: with existing "M" and member "M.MDF", the old "M.MDF" and "M.LDF" get
        // keptSuffix, and then the staged copies take the plain names. Between these moves,
        // neither pair sits under the plain names.
        const bool swapped = copyIn(changes, extractedData(), stagedData) &&
                             copyIn(changes, extractedLog(), stagedLog) &&
                             step("master-load.staged") && move(changes, oldData, keptData) &&
                             step("master-load.kept-data") && move(changes, oldLog, keptLog) &&
                             move(changes, stagedData, newData) &&
                             step("master-load.placed-data") && move(changes, stagedLog, newLog);
        const ArchiveOutcome outcome = attachPlacedPair(changes, swapped);
        platform::faultPoint("master-load.attached");
        // Kept files are deleted only on Done. On failure, the undos have already renamed them
        // back.
        if (outcome == ArchiveOutcome::Done) {
            removeIfPresent(keptData);
            removeIfPresent(keptLog);
        }
        return outcome;
    }

    // Attaches the pair the changes put in place, or undoes them all when that failed.
    ArchiveOutcome attachPlacedPair(Changes& changes, bool placed) {
        if (!placed) {
            changes.undo();
            return fail(texts::copyFailed, MessageIcon::Error);
        }
        if (AttachMasterDatabase(base_) != 0) {
            changes.undo();
            return fail(texts::invalidDatabase, MessageIcon::Warning);
        }
        // Without this, the destructor would undo a pair that is already attached.
        changes.keep();
        return finish();
    }

    bool copyIn(Changes& changes, const QString& from, const QString& to) const {
        // The step may capture by reference because run calls it at once; the undo captures `to`
        // by value because it can run after this call has returned.
        return changes.run([&] { return files::copyFile(from, to, true); },
                           [to] { removeIfPresent(to); });
    }

    bool move(Changes& changes, const QString& from, const QString& to) const {
        return changes.run([&] { return files::renameFile(from, to); },
                           [from, to] { files::renameFile(to, from); });
    }

    // Always true, so it can sit in the && chains without changing their result.
    static bool step(const char* point) {
        platform::faultPoint(point);
        return true;
    }

    ArchiveOutcome fail(const QString& text, MessageIcon icon) const {
        context_.copyWindow.hide();
        showError(prompter_, text, icon);
        return ArchiveOutcome::Failed;
    }

    ArchiveOutcome finish() const {
        context_.copyWindow.hide();
        prompter_.inform(QStringLiteral("ＦＤＤ読み込みが終了しました。"));
        return ArchiveOutcome::Done;
    }

    const MasterArchiveContext& context_;
    Prompter& prompter_;
    const QString firstVolume_;
    const QString name_;
    const data::MasterWorkFolder folder_;
    const QString work_;
    const QString master_;
    QString member_;
    QString base_;
};

} // namespace

ArchiveOutcome LoadMasterFromDisk(const MasterArchiveContext& context, const QString& firstVolume) {
    // The name is checked before any lock is taken, so a wrong file returns NotStarted with
    // nothing held.
    if (!MinusPathFile(firstVolume).startsWith(data::names::programPrefix)) {
        showError(context.prompter, QStringLiteral("RIBCﾃﾞｰﾀ変換ｼｽﾃﾑのﾏｽﾀｰﾌｧｲﾙではありません．"));
        return ArchiveOutcome::NotStarted;
    }
    data::MasterWorkLock workLock(data::session().serverRoot);
    if (!workLock.waitForLock()) {
        showError(context.prompter, QStringLiteral("データベース状況のロックに失敗しました."));
        return ArchiveOutcome::NotStarted;
    }
    const QString masters[] = {data::names::managementMaster, data::names::conversionMaster};
    // As for the save: nobody may have logged in since the window opened.
    const data::LockAttempt lock =
        data::TakeLocksIfFree({data::LockConflict::otherUserInSystem()},
                              {{masters[0], data::lockstatus::loadingFromDisk, QString()},
                               {masters[1], data::lockstatus::loadingFromDisk, QString()}});
    // Other users being logged in closes the window (Failed), while a lock that cannot be taken
    // leaves it open (NotStarted).
    if (lock.outcome == data::LockOutcome::InUse) {
        context.prompter.inform(texts::othersLoggedInLoad);
        return ArchiveOutcome::Failed;
    }
    if (lock.outcome == data::LockOutcome::Failed) {
        showError(context.prompter, QStringLiteral("データベース状況のロックに失敗しました."));
        return ArchiveOutcome::NotStarted;
    }
    // The connections are closed before the Loader detaches or replaces files, and reopened below
    // whatever it returned.
    data::CloseMasterConnections();
    ArchiveOutcome outcome = Loader(context, firstVolume).run();
    // A failed reopen turns even a Done load into Failed.
    if (!ReopenMasterConnections())
        outcome = ArchiveOutcome::Failed;
    bool released = true;
    for (const QString& database : masters)
        released = data::ReleaseLock(database, data::lockstatus::loadingFromDisk) && released;
    if (!released)
        showError(context.prompter, texts::unlockFailed);
    return outcome;
}

} // namespace zelbor::archive
