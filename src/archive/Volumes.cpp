/*
 * Cuts an archive file into numbered volumes, one per disk, and joins such volumes back into one
 * archive. File_Copy and JoinVolumes run each disk access through DiskSteps. DiskSteps turns a
 * disk error into a retry question or a final error message, using retryText to choose between
 * them. Paths on drive letters pass through DriveMap in openFile, and volume names come from
 * formatNumber applied to a digit pattern.
 */
#include "archive/Volumes.h"

#include "archive/LhaHelpers.h"
#include "platform/DriveMap.h"
#include "platform/FileServices.h"

#include <QFile>
#include <functional>

namespace zelbor::archive {
namespace {

using platform::FileError;
namespace files = platform::files;

// The message that offers a retry for a disk error, or empty for an error that only stops.
QString retryText(FileError error, bool writing) {
    // An error that gets a retry question gets this line, and a cancel line is appended to all of
    // them.
    const QString hint = QStringLiteral("続ける時は､フロッピーをセットし<OK>(Enter)を選んで下さい");
    QString text;
    switch (error) {
    case FileError::NotFound:
        text = QStringLiteral("対象ファイルがありません内容を確認して下さい\r\n") + hint;
        break;
    case FileError::DeviceIoError:
        text = QStringLiteral("フロッピーのフォーマットが違います\r\nフロッピーディスクを確認して"
                              "下さい\r\n処理を") +
               hint;
        break;
    case FileError::DeviceUnavailable:
        text = QStringLiteral("ドライブの準備ができていません フロッピーをセットして下さい\r\n") +
               hint;
        break;
    case FileError::WriteProtected:
        // A write-protected disk only matters when writing; while reading it falls through to the
        // stop-only error.
        if (!writing)
            return {};
        text = QStringLiteral("フロッピーがライトプロテクト状態です。\r\n") + hint;
        break;
    case FileError::DiskNotReady:
        text = QStringLiteral("ディスクの準備ができていません フロッピーをセットして下さい\r\n") +
               hint;
        break;
    default:
        return {};
    }
    return text + QStringLiteral("\r\n処理を中止する時は、<ｷｬﾝｾﾙ>(Esc)を選んで下さい");
}

// Runs one step on a disk; a disk error asks whether to try the step again.
class DiskSteps {
public:
    DiskSteps(Prompter& prompter, bool writing, QString title, QString errorTitle)
        : prompter_(prompter), writing_(writing), title_(std::move(title)),
          errorTitle_(std::move(errorTitle)) {}

    // The same step is repeated for as long as the user answers OK to a retry question. An error
    // without retry text shows the standard error text and returns false, and Cancel also returns
    // false.
    bool run(const std::function<FileError()>& step) const {
        for (;;) {
            const FileError error = step();
            if (error == FileError::None)
                return true;
            const QString text = retryText(error, writing_);
            if (text.isEmpty()) {
                prompter_.inform(standardErrorText(error), MessageIcon::Error, errorTitle_);
                return false;
            }
            if (prompter_.ask({text, MessageIcon::Information, MessageButtons::OkCancel,
                               MessageAnswer::Ok, title_}) != MessageAnswer::Ok)
                return false;
        }
    }

private:
    Prompter& prompter_;
    bool writing_;
    QString title_;
    QString errorTitle_;
};

FileError openFile(QFile& file, const QString& path, QIODevice::OpenMode mode) {
    const platform::ResolvedPath resolved = platform::DriveMap::resolve(path);
    if (resolved.error != FileError::None)
        return resolved.error;
    file.setFileName(resolved.local);
    // A missing file for reading is reported as NotFound, which offers a retry. Any other open
    // failure becomes AccessDenied, which only stops.
    if ((mode & QIODevice::ReadOnly) && !file.exists())
        return FileError::NotFound;
    return file.open(mode) ? FileError::None : FileError::AccessDenied;
}

} // namespace

QString formatNumber(qint64 number, const QString& pattern) {
    // Example: pattern "500" and number 100 give two places and the digits "100", so extra is 1.
    // '5' is kept, the first '0' takes "1" and then '0', and the second '0' takes the last '0',
    // giving "5100". A pattern without any '0' comes back unchanged.
    const qsizetype places = pattern.count(QLatin1Char('0'));
    const QString digits = QString::number(number).rightJustified(places, QLatin1Char('0'));
    const qsizetype extra = digits.size() - places;
    QString result;
    qsizetype next = 0;
    for (const QChar c : pattern) {
        if (c != QLatin1Char('0')) {
            result.append(c);
            continue;
        }
        if (next == 0) {
            result.append(digits.left(extra));
            next = extra;
        }
        result.append(digits[next++]);
    }
    return result;
}

int File_Copy(Prompter& prompter, const Progress& progress, const QString& archivePath,
              const QString& drive, qint64 volumeSize, const QString& volumePattern,
              bool* stoppedByUser) {
    if (stoppedByUser)
        *stoppedByUser = false;
    const DiskSteps steps(prompter, true, defaultMessageTitle(), defaultMessageTitle());
    QFile archive;
    if (!steps.run([&] { return openFile(archive, archivePath, QIODevice::ReadOnly); }))
        return -1;
    const qint64 size = archive.size();
    // Example: a 3,000,000-byte archive with 1,400,000-byte volumes gives rest 200,000 and count
    // 3, and the third volume holds 200,000 bytes. An empty archive gives count 0, so no disk is
    // asked for and the finish message is shown at once.
    const qint64 rest = size % volumeSize;
    const qint64 count = size / volumeSize + (rest != 0 ? 1 : 0);
    const QString root = AddBackslash(drive.left(2));
    // Volume names drop the archive's last four characters (its extension) and add "." plus the
    // numbered pattern, so volume 1 with "500" ends in ".501", on the drive's root.
    const QString base = root + MinusPathFile(archivePath).chopped(4);

    for (qint64 n = 1; n <= count; ++n) {
        const qint64 needed = (n == count && rest != 0) ? rest : volumeSize;
        const QString volume = base + QLatin1Char('.') + formatNumber(n, volumePattern);
        // Each pass asks for disk n again. A full disk or a declined overwrite returns here, and
        // only a successful write moves on to the next volume.
        for (;;) {
            progress.setCaption(QString());
            if (prompter.ask(
                    {QString::number(n) +
                         QStringLiteral(" 枚目のフロッピーディスクをＦＤＤに入れてください。"),
                     MessageIcon::Information, MessageButtons::OkCancel, MessageAnswer::Ok,
                     defaultMessageTitle()}) == MessageAnswer::Cancel) {
                if (stoppedByUser)
                    *stoppedByUser = true;
                // Volumes already written stay on their disks. The result is 0 with
                // `stoppedByUser` set.
                return 0;
            }
            progress.setCaption(QStringLiteral("ＦＤＤ書込み中"));
            qint64 free = 0;
            if (!steps.run([&] {
                    FileError error = FileError::None;
                    free = files::freeSpace(root, &error).value_or(0);
                    return error;
                }))
                return -1;
            if (free < needed) {
                prompter.inform(formatNumber(needed - free, QStringLiteral("0000000")) +
                                QStringLiteral(" バイト容量が不足しています。\rこのﾌﾛｯﾋﾟｰﾃﾞｨｽｸ"
                                               "には保存できません。\r別のﾌﾛｯﾋﾟｰﾃﾞｨｽｸに交換して"
                                               "下さい。"));
                continue;
            }
            // The overwrite question defaults to No, and No goes back to the disk prompt for the
            // same volume.
            if (files::exists(volume)) {
                if (!prompter.confirm(volume +
                                          QStringLiteral("が既に存在しています。\r      作成日"
                                                         "時 ") +
                                          fileDateTimeText(volume) +
                                          QStringLiteral("\r 上書きしてもよろしいですか？"),
                                      MessageIcon::Question, MessageAnswer::No))
                    continue;
                if (!steps.run([&] { return files::removeFile(volume); }))
                    return -1;
            }
            const bool written = steps.run([&] {
                // The piece is read again from its offset on every retry. A failed seek or short
                // read is reported as a device I/O error, so the user is offered a retry.
                if (!archive.seek((n - 1) * volumeSize))
                    return FileError::DeviceIoError;
                const QByteArray piece = archive.read(needed);
                if (piece.size() != needed)
                    return FileError::DeviceIoError;
                return files::writeAll(volume, piece);
            });
            if (!written)
                return -1;
            break;
        }
    }
    archive.close();
    progress.setCaption(QString());
    prompter.inform(QStringLiteral("ＦＤＤへの保存が終了しました。"));
    return 0;
}

int JoinVolumes(Prompter& prompter, const Progress& progress, const QString& firstVolume,
                const QString& destinationFolder, const QString& volumePattern,
                const QString& applicationTitle) {
    const DiskSteps steps(prompter, false, applicationTitle, QStringLiteral("エラーメッセージ"));
    const QString name = MinusPathFile(firstVolume);
    // The output and every volume, including volume 1, are named from the first volume's name
    // minus its last four characters, in the first volume's folder.
    const QString base = name.chopped(std::min<qsizetype>(4, name.size()));
    const QString folder = firstVolume.left(firstVolume.size() - name.size());
    const QString outputPath = destinationFolder + base + QStringLiteral(".lzh");
    // An existing output is removed first, because the volumes are appended to it.
    if (files::exists(outputPath) && !steps.run([&] { return files::removeFile(outputPath); }))
        return -1;
    QFile output;
    if (!steps.run([&] { return openFile(output, outputPath, QIODevice::WriteOnly); }))
        return -1;

    auto volumePath = [&](int n) {
        return folder + base + QLatin1Char('.') + formatNumber(n, volumePattern);
    };
    // The loop ends only by a return. It reads volume n whole and appends it, then asks for the
    // disk holding volume n+1. No ends the join with 0, and Yes on a disk without that volume
    // repeats the question.
    for (int n = 1;; ++n) {
        progress.setValue(n, 0);
        const bool appended = steps.run([&] {
            FileError error = FileError::None;
            const std::optional<QByteArray> piece = files::readAll(volumePath(n), &error);
            if (!piece)
                return error;
            return output.write(*piece) == piece->size() ? FileError::None : FileError::Other;
        });
        if (!appended)
            return -1;
        const QString next = volumePath(n + 1);
        for (;;) {
            if (!prompter.confirm(
                    QStringLiteral("継続する場合は、") + next +
                        QStringLiteral("の存在するフロッピーに入替えて’はい’を、\rそう"
                                       "でなければ､ 'いいえ’を選択してください。"),
                    MessageIcon::None, MessageAnswer::No, applicationTitle))
                return 0;
            if (files::exists(next))
                break;
            prompter.inform(next + QStringLiteral("が存在しませんＦＤＤを確認してください"),
                            MessageIcon::None, applicationTitle);
        }
    }
}

} // namespace zelbor::archive
