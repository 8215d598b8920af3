/*
 * Installs an update set from a source folder onto a drive where the program is already set up.
 * InstallUpdate checks the drive and hands over to Installer::run. run reads the disk count,
 * obtains the archive (copied whole from one disk, or joined from several by JoinUpdateVolumes),
 * copies and checks the data list, verifies and extracts the archive into the temp folder, keeps a
 * dated copy of the program, then copies each listed file into place. Each failing step records a
 * reason through because(), and fail() shows it. The remaining free functions map a program folder
 * back to a drive-letter path, list fixed drives and pick the one already holding the program.
 */
#include "setup/UpdateInstaller.h"

#include "platform/Cp932.h"
#include "platform/FileServices.h"
#include "setup/UpdateSet.h"

#include <QDir>
#include <QFile>

namespace zelbor::setup {

namespace files = platform::files;
using platform::FileError;

namespace {

const QString confirmTitle = QStringLiteral("確認");
const QString errorTitle = QStringLiteral("エラーメッセージ");
const QString failedText = QStringLiteral("修正情報のセットアップが失敗しました。");

// Trailing separators go but one character always stays: "A:\src\" gives "A:\src", and "\" stays
// "\".
QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    return folder;
}

// n counts disks from 1.
QString diskPrompt(int n) {
    return QStringLiteral("修正ｼｰﾄ Disk") + QString::number(n) +
           QStringLiteral("をﾌﾛｯﾋﾟｰﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。");
}

// Masking with these keeps only the execute permission for owner, user, group and others.
constexpr QFileDevice::Permissions executeBits =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// Archives made on Windows carry no permission to execute, so a program replaced by an update
// keeps the permission the file before it had.
QFileDevice::Permissions executePermission(const QString& path) {
    // Paths use drive letters; with no local path behind one, no permission is read, and so none
    // is granted later.
    const QString local = platform::DriveMap::localPath(path);
    return local.isEmpty() ? QFileDevice::Permissions() : QFile::permissions(local) & executeBits;
}

void grantExecute(const QString& path, QFileDevice::Permissions permission) {
    // The bits are added to what the new file already has; nothing happens when there are none.
    const QString local = platform::DriveMap::localPath(path);
    if (permission && !local.isEmpty())
        QFile::setPermissions(local, QFile::permissions(local) | permission);
}

void showFileError(Prompter& prompter, FileError error) {
    prompter.inform(archive::standardErrorText(error), MessageIcon::Error, errorTitle);
}

// Holds references to the context and paths, so it lives only within InstallUpdate's call.
// readList fills records_ for installFiles, and reason_ keeps the latest failure for fail().
class Installer {
public:
    Installer(const InstallContext& context, const SetupPaths& paths)
        : context_(context), prompter_(context.prompter),
          paths_(paths), archiveContext_{context.prompter, context.library, setupHelperStyle()} {}

    InstallOutcome run() {
        context_.progress.setCaption(QStringLiteral("修正情報セットアップ中"));
        const std::optional<int> disks = readDiskCount();
        if (!disks)
            return fail();
        // With one disk, the first volume is the whole archive and is copied straight to the
        // joined archive's place.
        if (*disks == 1) {
            if (!copy(paths_.source(FillVolumeNames().first()), paths_.joinedArchive()) ||
                !copy(paths_.source(dataListFileName), paths_.copiedList()) || !readList())
                return fail();
        } else {
            // With several disks, the list is read and checked before any disk is asked for, so a
            // bad list stops the install early.
            if (!copy(paths_.source(dataListFileName), paths_.copiedList()) || !readList())
                return fail();
            // Declining a disk or a joining error gives GaveUp after its own message rather than
            // the failure message.
            if (!JoinUpdateVolumes(prompter_, paths_, *disks)) {
                prompter_.inform(QStringLiteral("処理に異常が発生しました。処理を中止します"),
                                 MessageIcon::None, confirmTitle);
                context_.progress.setCaption(QString());
                return InstallOutcome::GaveUp;
            }
        }
        if (!archive::CheckLhaArchive(archiveContext_, paths_.joinedArchive())) {
            because(paths_.joinedArchive() + QStringLiteral(" (") + piecesRead(*disks) +
                    QStringLiteral(") は LHx形式で圧縮されたファイルでないか、壊れています。"));
            return fail();
        }
        // "e" extracts into the temp folder, whose path needs the trailing backslash; any non-zero
        // result fails.
        if (archive::ExtractArchive(archiveContext_, QStringLiteral("e"), paths_.joinedArchive(),
                                    paths_.tempFolder + QLatin1Char('\\')) != 0) {
            because(paths_.joinedArchive() + QStringLiteral(" を ") + paths_.tempFolder +
                    QStringLiteral(" に解凍できません。"));
            return fail();
        }
        // The dated copy is made before anything is installed, so the earlier program remains.
        if (!keepDatedProgramCopy() || !installFiles())
            return fail();
        // The joined archive and the list copy are removed only on success; extracted files are
        // removed one by one in installFiles.
        files::removeFile(paths_.joinedArchive());
        files::removeFile(paths_.copiedList());
        context_.progress.setCaption(QString());
        prompter_.inform(QStringLiteral("修正情報のセットアップが終了しました。"),
                         MessageIcon::None, setupTitle);
        return InstallOutcome::Installed;
    }

private:
    // The failure message, with what failed on a second line: which file on which disk, why.
    InstallOutcome fail() const {
        context_.progress.setCaption(QString());
        prompter_.inform(reason_.isEmpty() ? failedText : failedText + QLatin1Char('\r') + reason_,
                         MessageIcon::Error, setupTitle);
        return InstallOutcome::Failed;
    }

    // Always returns false, so a step can end with return because(...).
    bool because(const QString& reason) {
        reason_ = reason;
        return false;
    }

    // A failure shows the standard error text and records "path：description" as the reason.
    bool check(FileError error, const QString& path) {
        if (error == FileError::None)
            return true;
        showFileError(prompter_, error);
        return because(path + QStringLiteral("：") + platform::describe(error));
    }

    // A link in the file's place goes first: the copy is a new file there, never one written
    // through the link to wherever it points.
    bool copy(const QString& from, const QString& to) {
        // A missing source is reported under its own path; otherwise the error names the target.
        return check(files::removeLink(to), to) &&
               check(files::copyFile(from, to, true), files::isFile(from) ? to : from);
    }

    // "A:\Data.001" or "A:\Data.001～Data.003": the pieces the archive was joined from.
    QString piecesRead(int disks) const {
        const QStringList names = FillVolumeNames();
        return disks == 1 ? paths_.source(names.first())
                          : paths_.source(names.first()) + QStringLiteral("～") + names[disks - 1];
    }

    std::optional<int> readDiskCount() {
        const QString path = paths_.source(diskCountFileName);
        FileError error = FileError::None;
        const std::optional<QByteArray> contents = files::readAll(path, &error);
        if (!contents) {
            check(error, path);
            return std::nullopt;
        }
        bool ok = false;
        // Only the first line counts, decoded as CP932 and trimmed: "3\r\n" gives 3. The count
        // must lie from 1 to maximumDisks.
        const int count = platform::cp932::decode(*contents)
                              .section(QLatin1Char('\n'), 0, 0)
                              .trimmed()
                              .toInt(&ok);
        if (ok && count >= 1 && count <= maximumDisks)
            return count;
        prompter_.inform(path + QStringLiteral(" の枚数が正しくありません。"), MessageIcon::Error,
                         errorTitle);
        because(path + QStringLiteral(" の枚数が正しくありません。"));
        return std::nullopt;
    }

    // Every record is read and checked before anything is installed: a target that would leave
    // the drive refuses the whole set.
    bool readList() {
        FileError error = FileError::None;
        const std::optional<QByteArray> contents = files::readAll(paths_.copiedList(), &error);
        if (!contents)
            return check(error, paths_.copiedList());
        // The malformed-list message names the list on the source disk, not the copy.
        const auto records = ParseDataList(*contents);
        if (!records) {
            const QString malformed =
                paths_.source(dataListFileName) + QStringLiteral(" の形式が正しくありません。");
            prompter_.inform(malformed, MessageIcon::Error, errorTitle);
            return because(malformed);
        }
        // The first record aimed off the drive stops the check; records_ is set only once all
        // pass.
        for (const DataListRecord& record : *records) {
            if (StaysOnDrive(record))
                continue;
            const QString target = record.folder + QLatin1Char('\\') + record.fileName;
            prompter_.inform(QStringLiteral("ﾄﾞﾗｲﾌﾞの外を指すｲﾝｽﾄｰﾙ先があるため、修正情報をｾｯﾄｱｯ"
                                            "ﾌﾟできません。\r") +
                                 target,
                             MessageIcon::Error, setupTitle);
            return because(paths_.source(dataListFileName) + QStringLiteral("：") + target);
        }
        records_ = *records;
        return true;
    }

    // The program file as it was, named after its own date: zelbor3_030415.
    bool keepDatedProgramCopy() {
        const QString program = paths_.programFile();
        const std::optional<QDateTime> modified = files::lastModified(program);
        // With no modification time, for example when the program file is missing, the dated copy
        // is skipped and the install goes on.
        if (!modified)
            return true;
        return copy(program, paths_.systemFolder + QLatin1Char('\\') + programFileName +
                                 QLatin1Char('_') + modified->toString(QStringLiteral("yyMMdd")));
    }

    bool installFiles() {
        for (const DataListRecord& record : records_) {
            const QString target =
                paths_.drive + record.folder + QLatin1Char('\\') + record.fileName;
            const QString extracted = paths_.tempFolder + QLatin1Char('\\') + record.fileName;
            if (!check(files::removeLink(target), target))
                return false;
            // The old file's execute permission is read before the copy replaces it.
            const QFileDevice::Permissions execute = executePermission(target);
            // Clearing read-only lets the copy overwrite the old file.
            files::setReadOnly(target, false); // fails when the target is new
            if (!copy(extracted, target))
                return false;
            // The new file is also left without read-only, and then gets the old execute
            // permission back.
            files::setReadOnly(target, false);
            grantExecute(target, execute);
            files::removeFile(extracted);
        }
        return true;
    }

    // References: an Installer must not outlive the context and paths it was built with.
    const InstallContext& context_;
    Prompter& prompter_;
    const SetupPaths& paths_;
    const archive::ArchiveContext archiveContext_;
    QList<DataListRecord> records_;
    QString reason_;
};

} // namespace

SetupPaths SetupPaths::forDrive(const QString& drive, const QString& sourceFolder) {
    // Only the first two characters count: "C:\" gives "C:", with system folder
    // "C:\ZTK3\UN\SYSTEM" and temp folder "C:\ZTK3\UN\TEMP".
    const QString letter = drive.left(2);
    return {letter, letter + QStringLiteral("\\ZTK3\\UN\\SYSTEM"),
            letter + QStringLiteral("\\ZTK3\\UN\\TEMP"), withoutTrailingSeparator(sourceFolder)};
}

QString SetupPaths::programFile() const {
    return systemFolder + QLatin1Char('\\') + programFileName;
}

QString SetupPaths::joinedArchive() const {
    return tempFolder + QStringLiteral("\\Data.lzh");
}

QString SetupPaths::copiedList() const {
    return tempFolder + QLatin1Char('\\') + dataListFileName;
}

QString SetupPaths::source(const QString& name) const {
    return joinPath(sourceFolder, name);
}

archive::HelperStyle setupHelperStyle() {
    archive::HelperStyle style;
    style.callErrorTitle = errorTitle;
    style.archiveCheckMessage = false;
    style.quotedExtractPaths = false;
    style.extractFailureIcon = MessageIcon::None;
    style.extractFailureTitle = QStringLiteral("setup");
    return style;
}

QString SetupSourceFolder(const QString& programFolder) {
    // The canonical program path is compared with each drive's canonical root. The first drive
    // whose root equals it or contains it gives the letter, with the rest of the path in
    // backslashes. The added "/" keeps a root "/x/c" from claiming "/x/cd".
    const QString program = QDir(programFolder).canonicalPath();
    for (const platform::DriveInfo& drive : platform::DriveMap::drives()) {
        const QString letter = QString(drive.letter) + QLatin1Char(':');
        const QString root =
            QDir(platform::DriveMap::localPath(letter + QLatin1Char('\\'))).canonicalPath();
        if (root.isEmpty() || (program != root && !program.startsWith(root + QLatin1Char('/'))))
            continue;
        return letter + program.mid(root.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    // When no drive holds the folder, it is returned unchanged.
    return programFolder;
}

QStringList ListFixedDrives() {
    QStringList drives;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const QString drive = QString(QChar(letter)) + QLatin1Char(':');
        const platform::DriveType type = platform::DriveMap::drive(QChar(letter)).type;
        // Fixed drives are taken and other known types skipped; only a letter of type None is
        // probed.
        if (type == platform::DriveType::Fixed) {
            drives.append(drive);
            continue;
        }
        if (type != platform::DriveType::None)
            continue;
        // No root directory: only a listing tells whether the letter holds anything. A letter
        // that names nothing is passed over; any other failure ends the search.
        const files::Listing root =
            files::list(drive + QStringLiteral("\\*.*"), files::IncludeDirectories);
        if (root.error == FileError::None) {
            if (!root.names.isEmpty())
                drives.append(drive);
            continue;
        }
        if (root.error != FileError::DeviceUnavailable && root.error != FileError::NotFound)
            break;
    }
    return drives;
}

int SelectInstalledDrive(const QStringList& drives) {
    for (int i = 0; i < drives.size(); ++i) {
        // Only the program file path is used, so the source folder can be empty; the result is the
        // index of the first match, or -1.
        if (files::isFile(SetupPaths::forDrive(drives[i], QString()).programFile()))
            return i;
    }
    return -1;
}

bool JoinUpdateVolumes(Prompter& prompter, const SetupPaths& paths, int diskCount) {
    const platform::ResolvedPath resolved = platform::DriveMap::resolve(paths.joinedArchive());
    QFile joined(resolved.local);
    // Opening the joined archive for writing replaces any earlier one; a failure here shows the
    // resolve error if there is one, else AccessDenied.
    if (resolved.error != FileError::None ||
        files::removeLink(paths.joinedArchive()) != FileError::None ||
        !joined.open(QIODevice::WriteOnly)) {
        showFileError(prompter,
                      resolved.error != FileError::None ? resolved.error : FileError::AccessDenied);
        return false;
    }
    const QStringList volumeNames = FillVolumeNames();
    MessageAnswer answer = MessageAnswer::Yes;
    for (int n = 1; n <= diskCount; ++n) {
        const QString piece = paths.source(volumeNames[n - 1]);
        // While piece n is missing, the user is told and asked to insert disk n; answering No ends
        // the join.
        while (answer == MessageAnswer::Yes && !files::isFile(piece)) {
            prompter.inform(piece + QStringLiteral("が存在しません。ﾌﾛｯﾋﾟｰｼｰﾄを確認して下さい。"),
                            MessageIcon::None, confirmTitle);
            answer = prompter.ask({diskPrompt(n), MessageIcon::None, MessageButtons::YesNo,
                                   MessageAnswer::Yes, confirmTitle});
        }
        // The answer carries over from the question about the next disk, so a No to disk n + 1
        // stops here even when its piece exists.
        if (answer != MessageAnswer::Yes)
            return false;
        FileError error = FileError::None;
        const std::optional<QByteArray> contents = files::readAll(piece, &error);
        // A short write is reported as DeviceIoError.
        if (!contents || joined.write(*contents) != contents->size()) {
            showFileError(prompter, contents ? FileError::DeviceIoError : error);
            return false;
        }
        if (n < diskCount)
            answer = prompter.ask({diskPrompt(n + 1), MessageIcon::None, MessageButtons::YesNo,
                                   MessageAnswer::Yes, confirmTitle});
    }
    return true;
}

InstallOutcome InstallUpdate(const InstallContext& context, const QString& drive,
                             const QString& sourceFolder) {
    const SetupPaths paths = SetupPaths::forDrive(drive, sourceFolder);
    // After forDrive keeps two characters, the drive must be a letter and a colon, and the program
    // must already be there.
    const bool isDrive =
        paths.drive.size() == 2 && paths.drive[0].isLetter() && paths.drive[1] == QLatin1Char(':');
    if (!isDrive || !files::isFile(paths.programFile())) {
        context.prompter.inform(QStringLiteral("選択したﾄﾞﾗｲﾌﾞには") + defaultMessageTitle() +
                                    QStringLiteral("がｾｯﾄｱｯﾌﾟされていません。"),
                                MessageIcon::Error, setupTitle);
        return InstallOutcome::NotInstalled;
    }
    return Installer(context, paths).run();
}

} // namespace zelbor::setup
