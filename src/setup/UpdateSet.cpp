/*
 * Reads and writes the set's list of target folders and builds a whole update set from loose
 * files. ParseDataList runs FieldReader over the CP932-decoded text, two fields a record, and
 * FormatDataList writes the quoted form that ParseDataList reads back. MakeUpdateSet checks every
 * file's target with StaysOnDrive and for clashing names, packs all files into one archive in a
 * temporary folder through the archive library, cuts its bytes into the pieces FillVolumeNames
 * names and then writes the disk count and the data list beside them with joinPath.
 */
#include "setup/UpdateSet.h"

#include "archive/LhaHelpers.h"
#include "archive/Volumes.h"
#include "platform/Cp932.h"
#include "platform/FileServices.h"

#include <QSet>
#include <QTemporaryDir>

namespace zelbor::setup {

namespace files = platform::files;

namespace {

// Only space and tab are blanks; line ends are kept apart so that a blank line between records can
// be recognised.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Reads the field at `pos` and moves past its separator. Returns false at the end of the text.
class FieldReader {
public:
    explicit FieldReader(QString text) : text_(std::move(text)) {}

    // Skipping blanks here also leaves pos_ on the next field's first character. next() reads
    // text_[pos_] directly, so it must only be called after atEnd() returned false.
    bool atEnd() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
        return pos_ >= text_.size();
    }
    // Skips no blanks itself; in ParseDataList it always follows atEnd(), which already did.
    bool atLineEnd() const { return pos_ < text_.size() && isLineEnd(text_[pos_]); }
    void skipLineEnd() { skipSeparator(); }

    // A quoted field's value is everything up to the next quotation mark, and whatever follows
    // that mark up to the comma or line end is dropped. For `"\ZTK3\UN\SYSTEM" ,"a.exe"` CR LF the
    // first call returns \ZTK3\UN\SYSTEM, the second a.exe. An unquoted field keeps its trailing
    // blanks.
    QString next() {
        QString value;
        if (text_[pos_] == u'"') {
            const qsizetype close = text_.indexOf(u'"', pos_ + 1);
            const qsizetype end = close < 0 ? text_.size() : close;
            value = text_.mid(pos_ + 1, end - pos_ - 1);
            // With no closing mark pos_ lands one past the end, which atEnd() and skipSeparator()
            // both treat as the end of the text.
            pos_ = end + 1;
            while (pos_ < text_.size() && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
                ++pos_;
        } else {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
                ++pos_;
            value = text_.mid(start, pos_ - start);
        }
        // Exactly one comma or one line end is consumed. A folder field ended by a line end is
        // therefore followed by its file name on the next line.
        skipSeparator();
        return value;
    }

private:
    void skipSeparator() {
        if (pos_ >= text_.size())
            return;
        // CR LF counts as a single separator; a lone CR or LF also ends a field.
        if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n')
            ++pos_;
        ++pos_;
    }

    QString text_;
    qsizetype pos_ = 0;
};

// Both separators count alike, and split keeps empty parts: "/a//b" gives "", "a", "", "b".
QStringList components(const QString& path) {
    QString unified = path;
    unified.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return unified.split(QLatin1Char('\\'));
}

UpdateSetResult failure(const QString& error) {
    return {false, 0, error};
}

} // namespace

// Empty or blank-only contents give an empty list, not nothing.
std::optional<QList<DataListRecord>> ParseDataList(const QByteArray& contents) {
    FieldReader reader(platform::cp932::decode(contents));
    QList<DataListRecord> records;
    while (!reader.atEnd()) {
        if (reader.atLineEnd()) { // a blank line between records
            reader.skipLineEnd();
            continue;
        }
        DataListRecord record;
        record.folder = reader.next();
        // One folder without its file name makes the whole parse fail, not just that record.
        if (reader.atEnd())
            return std::nullopt;
        record.fileName = reader.next();
        records.append(record);
    }
    return records;
}

// Fields are written without escaping. MakeUpdateSet refuses a folder or name holding a double
// quotation mark, so each record reads back unchanged.
QByteArray FormatDataList(const QList<DataListRecord>& records) {
    QString text;
    for (const DataListRecord& record : records)
        text += QLatin1Char('"') + record.folder + QStringLiteral("\",\"") + record.fileName +
                QStringLiteral("\"\r\n");
    return platform::cp932::encode(text);
}

bool StaysOnDrive(const DataListRecord& record) {
    // "\ZTK3\UN\" splits into "", "ZTK3", "UN", "": the root and a trailing separator.
    QStringList parts = components(record.folder);
    // The size guards leave a lone empty part for "" or "\", so the drive's root stays an allowed
    // target, while "\\x" keeps an empty part beside "x" and is refused.
    if (parts.size() > 1 && parts.first().isEmpty())
        parts.removeFirst();
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')) ||
            (part.isEmpty() && parts.size() > 1))
            return false;
    }
    // The name must be one plain component, with no separator or colon and neither dot name.
    const QString& name = record.fileName;
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':'));
}

// Only a leading '/' selects the native separator: "A:" gives "A:\Data.001", "/media/set" gives
// "/media/set/Data.001". The folder is expected without a trailing separator.
QString joinPath(const QString& folder, const QString& name) {
    return folder + (folder.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\')) +
           name;
}

// One name per possible disk; index n - 1 names disk n.
QStringList FillVolumeNames() {
    QStringList names;
    for (int n = 1; n <= maximumDisks; ++n)
        names.append(QStringLiteral("Data.") + archive::formatNumber(n, QStringLiteral("000")));
    return names;
}

UpdateSetResult MakeUpdateSet(const QList<UpdateFile>& updateFiles, const QString& outputFolder,
                              qint64 volumeSize, lha::ArchiveLibrary& library) {
    if (updateFiles.isEmpty() || volumeSize <= 0)
        return failure(QStringLiteral("no files, or a volume size that is not positive"));
    // The temporary folder and the archive in it go when the function returns by any path; the
    // packed bytes are read into memory before that.
    const QTemporaryDir work;
    const QString archive = work.path() + QStringLiteral("/Data.lzh");
    // Every path is quoted in the command, one reason names with quotation marks are refused.
    QString command = QStringLiteral("a -r \"") + archive + QLatin1Char('"');
    QList<DataListRecord> records;
    QSet<QString> names;
    for (const UpdateFile& file : updateFiles) {
        const DataListRecord record{
            file.folder, archive::MinusPathFile(file.source).section(QLatin1Char('/'), -1)};
        if (!files::isFile(file.source))
            return failure(file.source + QStringLiteral(": no such file"));
        if (!StaysOnDrive(record) || (record.folder + record.fileName).contains(u'"'))
            return failure(record.folder + QStringLiteral(" / ") + record.fileName +
                           QStringLiteral(": the target must stay on the drive"));
        // Names are compared upper-cased, so "a.exe" and "A.EXE" clash; the archive holds files
        // without folders, where both would be one entry.
        if (names.contains(record.fileName.toUpper()))
            return failure(record.fileName + QStringLiteral(": two files of that name"));
        names.insert(record.fileName.toUpper());
        records.append(record);
        command += QStringLiteral(" \"") + file.source + QLatin1Char('"');
    }
    QString output;
    const std::optional<QByteArray> packed =
        library.execute(command, output) == 0 ? files::readAll(archive) : std::nullopt;
    if (!packed)
        return failure(QStringLiteral("packing failed: ") + output);
    // Rounds up: 3,000,000 packed bytes with 1,457,664-byte volumes give (3,000,000 + 1,457,663) /
    // 1,457,664 = 3 disks.
    const qint64 disks = (packed->size() + volumeSize - 1) / volumeSize;
    if (disks > maximumDisks)
        return failure(QStringLiteral("the set needs %1 disks; at most %2 are read")
                           .arg(disks)
                           .arg(maximumDisks));

    // Pieces of an earlier, longer set in the same folder go.
    files::makeDirectory(outputFolder);
    const QStringList volumeNames = FillVolumeNames();
    // Piece n holds bytes n * volumeSize onward, and the last is shorter because mid stops at the
    // end. With 3 disks, Data.001–Data.003 are written and any Data.004–Data.010 are removed.
    for (int n = 0; n < maximumDisks; ++n) {
        const QString piece = joinPath(outputFolder, volumeNames[n]);
        const platform::FileError error =
            n < disks              ? files::writeAll(piece, packed->mid(n * volumeSize, volumeSize))
            : files::exists(piece) ? files::removeFile(piece)
                                   : platform::FileError::None;
        if (error != platform::FileError::None)
            return failure(piece + QStringLiteral(": ") + platform::describe(error));
    }
    // The lists are written only after every piece, so a failed piece leaves no fresh Fdd.lst
    // behind.
    const std::pair<QString, QByteArray> lists[] = {
        {diskCountFileName, QByteArray::number(disks) + QByteArrayLiteral("\r\n")},
        {dataListFileName, FormatDataList(records)},
    };
    for (const auto& [name, contents] : lists) {
        const platform::FileError error = files::writeAll(joinPath(outputFolder, name), contents);
        if (error != platform::FileError::None)
            return failure(joinPath(outputFolder, name) + QStringLiteral(": ") +
                           platform::describe(error));
    }
    // disks fits in int because it is at most maximumDisks here.
    return {true, static_cast<int>(disks), QString()};
}

} // namespace zelbor::setup
