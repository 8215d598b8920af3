/*
 * Reads and writes the user's output folder row, keyed by user number, and falls back to the
 * host's top folder when none is stored.
 */
#include "shell/OutputFolder.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "platform/FileServices.h"
#include "text/TextUtil.h"

namespace zelbor::shell {

namespace {

constexpr qint32 tooLongBytes = 256;

QString readStoredFolder(qint32 userNumber) {
    const auto folder = data::managementConnection().scalar(
        QStringLiteral("SELECT フォルダ名 FROM ＲＩＢＣ出力フォルダ WHERE キー = ?"), {userNumber});
    // No row or a failed query gives an empty string, which ReadOutputFolder turns into
    // hostTopPath.
    return folder ? text::TrimSpaces(folder->toString()) : QString();
}

} // namespace

QString ReadOutputFolder() {
    const QString folder = readStoredFolder(data::session().userNumber);
    return folder.isEmpty() ? data::session().hostTopPath : folder;
}

FolderSave SaveOutputFolder(qint32 userNumber, const QString& pathText, Prompter& prompter) {
    const QString trimmed = pathText.trimmed();
    // Existence is checked on the trimmed text, but the untrimmed text is measured and stored.
    if (!trimmed.isEmpty() && !platform::files::isDirectory(trimmed)) {
        prompter.inform(QStringLiteral("指定されたﾌｫﾙﾀﾞは存在しません。"), MessageIcon::Error);
        return FolderSave::KeptOpen;
    }
    // AnsiLength counts bytes, so 256 or more is refused and at most 255 bytes are kept.
    if (text::AnsiLength(pathText) >= tooLongBytes) {
        prompter.inform(QStringLiteral("選択したﾌｫﾙﾀﾞのﾊﾟｽ名が長すぎます。ﾊﾟｽ名は255ﾊﾞｲﾄ以内で設"
                                       "定して下さい。"),
                        MessageIcon::Error);
        return FolderSave::KeptOpen;
    }
    if (trimmed.isEmpty())
        return FolderSave::NothingToSave;

    data::Connection& management = data::managementConnection();
    // The insert comes first. Only a duplicate key error, meaning the user already has a row,
    // falls back to an update; any other error keeps the window open.
    if (management.execute(
            QStringLiteral("INSERT INTO ＲＩＢＣ出力フォルダ (キー, フォルダ名) VALUES (?, ?)"),
            {userNumber, pathText}))
        return FolderSave::Saved;
    const bool rowExists =
        !management.errors().isEmpty() && management.errors().first().isDuplicateKey();
    if (rowExists &&
        management.execute(
            QStringLiteral("UPDATE ＲＩＢＣ出力フォルダ SET フォルダ名 = ? WHERE キー = ?"),
            {pathText, userNumber}))
        return FolderSave::Saved;
    return FolderSave::KeptOpen;
}

} // namespace zelbor::shell
