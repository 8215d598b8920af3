/*
 * Wraps the archive library's calls in checks that catch a thrown LibraryCallError, show the
 * standard error text and return a failure value, alongside small path and message-text helpers.
 * ExtractArchive runs the availability, idle and archive checks in that order and stops at the
 * first that fails before it builds and runs the command line. CompressToArchive builds the
 * archive's path from the source file's name and, after the command, also requires that file to
 * exist. Titles, icons, quoting and whether a bad archive is explained all come from
 * context.style, and every message goes through context.prompter.
 */
#include "archive/LhaHelpers.h"

#include "platform/Cp932.h"
#include "platform/FileServices.h"

#include <QCoreApplication>

namespace zelbor::archive {
namespace {

// Each catch block below sends its error through here, so one failing library call produces one
// message under the style's call-error title.
void showCallError(const ArchiveContext& context, const lha::LibraryCallError& error) {
    context.prompter.inform(standardErrorText(error.number, error.source, error.description),
                            MessageIcon::Error, context.style.callErrorTitle);
}

// The numbers these errors carried on the system the program comes from.
int errorNumber(platform::FileError error) {
    using platform::FileError;
    // Every value not listed, whatever it is, falls to the default 75.
    switch (error) {
    case FileError::NotFound:
        return 53;
    case FileError::DeviceIoError:
        return 57;
    case FileError::AlreadyExists:
        return 58;
    case FileError::DeviceUnavailable:
        return 68;
    case FileError::WriteProtected:
        return 70;
    case FileError::DiskNotReady:
        return 71;
    default:
        return 75;
    }
}

// Keeps a path that contains spaces together as one argument of the command line handed to the
// library.
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Adds a backslash only when the path lacks one, so "A:" becomes "A:\" and "A:\" is left as it is;
// an empty path becomes "\".
QString AddBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

// With no backslash, lastIndexOf gives -1 and mid(0) returns the whole path; "C:\W\M.501" gives
// "M.501", and a path ending in a backslash gives an empty name.
QString MinusPathFile(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The source is joined straight after the number with no separator, and the description follows a
// lone CR.
QString standardErrorText(int number, const QString& source, const QString& description) {
    return QStringLiteral("エラー番号 ") + QString::number(number) + source +
           QStringLiteral(" でエラーが発生しました。 ") + QLatin1Char('\r') + description;
}

QString standardErrorText(platform::FileError error) {
    return standardErrorText(errorNumber(error), QCoreApplication::applicationName(),
                             platform::describe(error));
}

QString fileDateTimeText(const QString& path) {
    const std::optional<QDateTime> modified = platform::files::lastModified(path);
    return modified ? modified->toString(QStringLiteral("yyyy/MM/dd  H:mm:ss")) : QString();
}

// The value version() returns is ignored; only a thrown LibraryCallError makes the library count
// as unavailable.
bool CheckUnlhaAvailable(const ArchiveContext& context) {
    try {
        context.library.version();
        return true;
    } catch (const lha::LibraryCallError& error) {
        showCallError(context, error);
        return false;
    }
}

// A running library gets a fixed busy message with its own title, not the style's call-error
// title.
bool CheckUnlhaIdle(const ArchiveContext& context) {
    try {
        if (!context.library.running())
            return true;
        context.prompter.inform(QStringLiteral("＜unlha32.dll＞は現在作動中です。"),
                                MessageIcon::Error, QStringLiteral("Running Check Error"));
        return false;
    } catch (const lha::LibraryCallError& error) {
        showCallError(context, error);
        return false;
    }
}

bool CheckLhaArchive(const ArchiveContext& context, const QString& archivePath) {
    try {
        if (context.library.checkArchive(archivePath, lha::CheckMode::Full))
            return true;
        // With archiveCheckMessage off, a bad archive fails without any message.
        if (!context.style.archiveCheckMessage)
            return false;
        context.prompter.inform(QStringLiteral("ファイル ") + archivePath +
                                    QStringLiteral(" は LHx形式で圧縮されたファイルでないか、壊れ"
                                                   "ている可能性があります。\r\n　ファイルの解凍は"
                                                   "行われませんでした。"),
                                MessageIcon::Error);
        return false;
    } catch (const lha::LibraryCallError& error) {
        showCallError(context, error);
        return false;
    }
}

bool CompressToArchive(const ArchiveContext& context, const QString& command,
                       const QString& sourceFile, const QString& destinationFolder) {
    const QString fileName = MinusPathFile(sourceFile);
    // Example: sourceFile "C:\W\M.MDF" gives fileName "M.MDF", chopped to "M." plus "lzh", so the
    // archive is "<folder>\M.lzh". A name of three characters or fewer is chopped entirely,
    // leaving just "lzh".
    const QString archive = AddBackslash(destinationFolder) +
                            fileName.chopped(std::min<qsizetype>(3, fileName.size())) +
                            QStringLiteral("lzh");
    try {
        QString output;
        // The command's text output is collected but not looked at; only a nonzero return code
        // counts as failure here.
        if (context.library.execute(command + QLatin1Char(' ') + quoted(archive) +
                                        QLatin1Char(' ') + quoted(sourceFile),
                                    output) != 0) {
            context.prompter.inform(QStringLiteral("ファイルの圧縮中にエラーが発生しました。"),
                                    MessageIcon::None);
            return true;
        }
        // A zero return code alone is not enough: the archive must also be present on disk
        // afterwards.
        if (!platform::files::exists(archive)) {
            context.prompter.inform(
                QStringLiteral("物件の圧縮中にｴﾗｰが発生しました。\r(物件名にｽﾍﾟｰｽ､または記号を使"
                               "用している場合、\r FDD保存が異常終了する場合があります。\r 物件名を"
                               "変更後､再度FDD保存を実行して下さい。)"),
                MessageIcon::Error);
            return true;
        }
        return false;
    } catch (const lha::LibraryCallError& error) {
        showCallError(context, error);
        return true;
    }
}

int ExtractArchive(const ArchiveContext& context, const QString& command,
                   const QString& archivePath, const QString& destinationFolder) {
    if (!CheckUnlhaAvailable(context) || !CheckUnlhaIdle(context) ||
        !CheckLhaArchive(context, archivePath))
        return -1;
    const bool quote = context.style.quotedExtractPaths;
    try {
        QString output;
        if (context.library.execute(
                command + QLatin1Char(' ') + (quote ? quoted(archivePath) : archivePath) +
                    QLatin1Char(' ') + (quote ? quoted(destinationFolder) : destinationFolder),
                output) != 0) {
            context.prompter.inform(
                QStringLiteral("ファイルの解凍中にエラーが発生しました。ファ"
                               "イルは正常に解凍されていない可能性があります。"),
                context.style.extractFailureIcon, context.style.extractFailureTitle);
            return -1;
        }
        return 0;
    } catch (const lha::LibraryCallError& error) {
        showCallError(context, error);
        return -1;
    }
}

QString LHASrchArchiveFile(const ArchiveContext& context, const QString& archivePath) {
    const std::unique_ptr<lha::ArchiveFinder> finder = context.library.openArchive(archivePath);
    if (!finder)
        return {};
    QString last;
    // Each match overwrites `last`, so the final member found is the one returned. When
    // openArchive yields no finder, or nothing matches, the result is empty.
    for (auto member = finder->findFirst(QStringLiteral("*.MDF")); member;
         member = finder->findNext()) {
        // The raw name is cut at its first NUL, which drops anything after a terminator, before it
        // is decoded as CP932.
        const qsizetype end = member->fileName.indexOf('\0');
        last = platform::cp932::decode(end < 0 ? member->fileName : member->fileName.left(end));
    }
    return last;
}

} // namespace zelbor::archive
