#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <QSaveFile>
#include <QString>
#include <functional>

// What the CSV list windows share: the file handling of their "OK" button and the file format
// (CP932 text, CR LF line ends, comma-separated fields).
namespace zelbor::text {

// What a list writer reports; the numbers are the ones the windows expect.
enum class CsvWriteResult {
    Written = 1,
    NothingWritten = 2, // the writer has shown why; the window stays open
    Failed = 3,
};

// How "OK" ends: after a written or a failed list the window closes, otherwise it stays.
enum class CsvOutputOutcome { Written, Stayed, Failed };

using CsvWriter = std::function<CsvWriteResult(const QString& path)>;

// The keys the file name box drops while typing.
bool IsDroppedFileNameKey(QChar key);

// "OK": checks the typed path, completes a bare name or one without extension, asks before
// replacing a file, checks the device and the folder, then runs the writer with the final path
// and shows how it ended. `programFolder` places bare names on the program's drive.
CsvOutputOutcome OutputCsvList(const QString& typedPath, const QString& programFolder,
                               Prompter& prompter, const CsvWriter& writer);

// One field of a line: a quoted value, a value written as it is (a number), or nothing at all
// between the commas.
struct CsvField {
    QString text;
    bool quoted = true;

    static CsvField empty() { return {QString(), false}; }
    static CsvField plain(const QString& text) { return {text, false}; }
};

// A list file being written line by line, through a temporary file: the file at the path is
// replaced when the list is closed complete, and stays as it was when the list is abandoned.
class CsvListFile {
public:
    // False when the file cannot be made.
    bool create(const QString& path);

    // False when the line could not be written.
    bool addLine(const QList<CsvField>& fields);

    // Puts the complete list in place; false when it could not be.
    bool close();
    // Drops what was written.
    void abandon();

    // A line as it stands in the file (CP932, CR LF): quoted values with every quotation mark
    // doubled, plain values as they are.
    static QByteArray encodeLine(const QList<CsvField>& fields);

private:
    QSaveFile file_;
};

// Creates the list file and writes the header, then `addLines` adds the lines (false when one
// could not be written or the records could not be read). A file that cannot be made is shown
// as "出力ファイル名不正"; a list that fails on the way leaves the file at the path as it was.
CsvWriteResult WriteCsvList(const QString& path, const QStringList& header, Prompter& prompter,
                            const std::function<bool(CsvListFile& file)>& addLines);

} // namespace zelbor::text
