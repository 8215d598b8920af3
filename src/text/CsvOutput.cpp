/*
 * Carries out the OK button of the CSV list windows and writes the list file. OutputCsvList checks
 * and completes the typed path, asks before overwriting, checks the device and the folder, then
 * hands the final path to a CsvWriter. reportResult turns the writer's result into a message and
 * an outcome. WriteCsvList is the usual writer body: it opens a CsvListFile, writes the header,
 * lets the caller add lines, and either commits the temporary file or abandons it.
 */
#include "text/CsvOutput.h"

#include "platform/Cp932.h"
#include "platform/FileServices.h"
#include "text/PathUtil.h"
#include "text/TextUtil.h"

namespace zelbor::text {

namespace files = platform::files;
using platform::FileError;

namespace {

const QString droppedKeys = QStringLiteral("\"*/;<>?|");

// A name the file name box could not have taken: it would make the existence test a wildcard
// search. "/" stays allowed, since native paths are made of it.
bool hasDroppedKey(const QString& path) {
    for (const QChar c : path) {
        if (c != u'/' && IsDroppedFileNameKey(c))
            return true;
    }
    return false;
}

bool isBareName(const PathParts& parts) {
    return parts.drive.isEmpty() && parts.folder.isEmpty();
}

// NothingWritten shows nothing, since the writer has already explained why. Failed, and any value
// outside the enum, fall through to the error message below.
CsvOutputOutcome reportResult(CsvWriteResult result, Prompter& prompter) {
    switch (result) {
    case CsvWriteResult::Written:
        prompter.inform(QStringLiteral("ＣＳＶファイル出力終了"));
        return CsvOutputOutcome::Written;
    case CsvWriteResult::NothingWritten:
        return CsvOutputOutcome::Stayed;
    case CsvWriteResult::Failed:
        break;
    }
    prompter.inform(QStringLiteral("ＣＳＶ出力でエラー発生"), MessageIcon::Error);
    return CsvOutputOutcome::Failed;
}

} // namespace

bool IsDroppedFileNameKey(QChar key) {
    return droppedKeys.contains(key);
}

CsvOutputOutcome OutputCsvList(const QString& typedPath, const QString& programFolder,
                               Prompter& prompter, const CsvWriter& writer) {
    // A path made only of spaces counts as empty.
    if (TrimSpaces(typedPath).isEmpty()) {
        prompter.inform(QStringLiteral("ファイル名を入力してください。"), MessageIcon::Warning);
        return CsvOutputOutcome::Stayed;
    }
    const PathParts parts = SplitPath(typedPath);
    // A folder's name would become the name of a file beside it ("OUT" → "OUT.csv").
    if ((!parts.extension.isEmpty() && parts.extension.toLower() != QLatin1String("csv")) ||
        hasDroppedKey(typedPath) || (!isBareName(parts) && files::isDirectory(typedPath))) {
        prompter.inform(QStringLiteral("ﾌｧｲﾙ ") + typedPath +
                        QStringLiteral(" は正しくありません。"));
        return CsvOutputOutcome::Stayed;
    }
    QString path = typedPath;
    // Any extension that reaches here is csv in some letter case, so only an empty one needs
    // completing: LIST becomes LIST.csv.
    if (parts.extension.isEmpty())
        path += QStringLiteral(".csv");
    // A name with neither drive nor folder goes into the ZTK3 folder on the program's drive, which
    // is taken from the program folder.
    if (isBareName(parts))
        path = MidAnsi(programFolder, 1, 2) + QStringLiteral("\\ZTK3\\") + path;

    int deviceState = 0;
    // deviceState is consulted only when no file was found, so an existing file still leads to the
    // overwrite question.
    const bool exists = FileExists(path, deviceState);
    if (exists && !prompter.confirm(QStringLiteral("このﾌｧｲﾙは存在します。上書きしますか"),
                                    MessageIcon::Question, MessageAnswer::No))
        return CsvOutputOutcome::Stayed;
    // The file to replace stays until the writer has lines for it: a list with nothing to
    // write must not cost the user the old one.
    if (!exists && deviceState == 1) {
        prompter.inform(QStringLiteral("ﾄﾞﾗｲﾌﾞを読み取れません。ﾃﾞﾊﾞｲｽが正しく動作しているか、"
                                       "ｲﾝｽﾄｰﾙされているかなどを確認してください。"));
        return CsvOutputOutcome::Stayed;
    }
    if (!FolderOfPathExists(path)) {
        prompter.inform(
            QStringLiteral("出力先のﾌｫﾙﾀﾞが存在しません。出力先のﾌｫﾙﾀﾞを確認して下さい。"),
            MessageIcon::Error);
        return CsvOutputOutcome::Stayed;
    }
    return reportResult(writer(path), prompter);
}

bool CsvListFile::create(const QString& path) {
    return files::openForReplacing(path, file_) == FileError::None;
}

bool CsvListFile::addLine(const QList<CsvField>& fields) {
    const QByteArray line = encodeLine(fields);
    return file_.write(line) == line.size();
}

bool CsvListFile::close() {
    return file_.commit();
}

void CsvListFile::abandon() {
    // After cancelWriting, QSaveFile::commit discards the temporary file and leaves the file at
    // the path untouched.
    file_.cancelWriting();
    file_.commit();
}

QByteArray CsvListFile::encodeLine(const QList<CsvField>& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        // This is a copy because replace works in place and the fields are const.
        QString text = fields[i].text;
        if (!fields[i].quoted) {
            line += text;
            continue;
        }
        // A value ab"c is written as "ab""c".
        line += u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return platform::cp932::encode(line) + "\r\n";
}

CsvWriteResult WriteCsvList(const QString& path, const QStringList& header, Prompter& prompter,
                            const std::function<bool(CsvListFile& file)>& addLines) {
    CsvListFile file;
    if (!file.create(path)) {
        prompter.inform(QStringLiteral("出力ファイル名不正"), MessageIcon::None);
        return CsvWriteResult::NothingWritten;
    }
    QList<CsvField> headerFields;
    // Header fields keep CsvField's default, so every header text is quoted.
    for (const QString& text : header)
        headerFields.append(CsvField{text});
    // The header is written first; if it fails, addLines is never called.
    if (!file.addLine(headerFields) || !addLines(file)) {
        file.abandon();
        return CsvWriteResult::Failed;
    }
    // A commit that fails after every line was added is still reported as Failed.
    return file.close() ? CsvWriteResult::Written : CsvWriteResult::Failed;
}

} // namespace zelbor::text
