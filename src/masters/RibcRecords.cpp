/*
 * Opens a RIBC code table by its file ending and returns a record source, or no source with a
 * message and an icon. A CSV file must not start with a byte order mark and must be valid CP932;
 * it is then decoded whole and split into values by RibcCsvReader. .xls and .xlsx files go through
 * a workbook reader, and each row of the first sheet gives one record. Every source's next fills
 * the record's fields and its position, on the scale of progressMaximum.
 */
#include "masters/RibcRecords.h"

#include "platform/Cp932.h"
#include "platform/FileServices.h"
#include "platform/xls/XlsReader.h"
#include "platform/xls/XlsxReader.h"

namespace zelbor::masters {
namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Counts a line for each LF, for each CR not followed by LF, and for a last line with no line end;
// for example, "a\r\nb" gives 2, since the CRLF counts once at its LF and "b" counts as unended.
int countLines(const QString& text) {
    int lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    if (!text.isEmpty() && !isLineEnd(text.back()))
        ++lines;
    return lines;
}

// The first sheet of a workbook: row 1 is a header, the records are the rows from 2 on up to the
// row before the first one whose column B holds nothing; columns A to I are the nine fields.
class RibcWorkbookReader : public RibcRecordSource {
public:
    explicit RibcWorkbookReader(std::unique_ptr<platform::xls::WorkbookReader> workbook)
        : workbook_(std::move(workbook)) {
        // The end is found once, here, by scanning column B (index 1) from the second row to the
        // first empty cell; an empty B2 leaves no records.
        int row = firstRecordRow;
        while (!text(row, 1).isEmpty())
            ++row;
        endRow_ = row;
    }

    // The number of the last record's row, counted from 1.
    int progressMaximum() const override { return endRow_ > firstRecordRow ? endRow_ : 0; }

    Read next(RibcRecord& record) override {
        if (row_ >= endRow_)
            return Read::End;
        for (int column = 0; column < ribcFieldCount; ++column)
            record.fields[column] = text(row_, column);
        // The position is the record's row counted from 1: reading 0-based row 1 gives 2, so the
        // last record's position equals progressMaximum.
        record.position = ++row_;
        return Read::Record;
    }

private:
    static constexpr int firstRecordRow = 1; // 0-based: the second row

    // A cell the reader has no text for reads as empty, which also ends the scan in the
    // constructor.
    QString text(int row, int column) const {
        return workbook_->cellText(row, column).value_or(QString());
    }

    std::unique_ptr<platform::xls::WorkbookReader> workbook_;
    int row_ = firstRecordRow;
    int endRow_ = firstRecordRow;
};

OpenedRibcFile cannotOpen(const QString& message, MessageIcon icon) {
    OpenedRibcFile opened;
    opened.message = message;
    opened.icon = icon;
    return opened;
}

// A workbook that is no workbook at all is told as no code table; one the reader knows but
// cannot read (encrypted, an old format, a chart first) also says why.
OpenedRibcFile openWorkbook(const QString& path,
                            std::unique_ptr<platform::xls::WorkbookReader> workbook) {
    using platform::xls::WorkbookError;
    const platform::xls::WorkbookStatus status = workbook->open(path);
    // Only a file error names the path and its cause and is shown as an error; the workbook-format
    // refusals are warnings.
    if (status.error == WorkbookError::FileError)
        return cannotOpen(path + u'\r' + platform::describe(status.fileError), MessageIcon::Error);
    if (status.error == WorkbookError::NotAWorkbook)
        return cannotOpen(notACodeTableMessage, MessageIcon::Warning);
    if (!status.ok())
        return cannotOpen(notACodeTableMessage + u'\r' + platform::xls::describe(status),
                          MessageIcon::Warning);
    OpenedRibcFile opened;
    opened.source = std::make_unique<RibcWorkbookReader>(std::move(workbook));
    return opened;
}

// Byte order marks of UTF-8, UTF-16 LE and UTF-16 BE; such a file is refused even when its bytes
// would pass as CP932.
bool hasUnicodeMark(const QByteArray& contents) {
    return contents.startsWith("\xEF\xBB\xBF") || contents.startsWith("\xFF\xFE") ||
           contents.startsWith("\xFE\xFF");
}

OpenedRibcFile openCsv(const QString& path) {
    platform::FileError error = platform::FileError::None;
    const auto contents = platform::files::readAll(path, &error);
    if (!contents)
        return cannotOpen(path + u'\r' + platform::describe(error), MessageIcon::Error);
    if (hasUnicodeMark(*contents) || !platform::cp932::isValid(*contents))
        return cannotOpen(notJapaneseWindowsTextMessage, MessageIcon::Warning);
    OpenedRibcFile opened;
    opened.source = std::make_unique<RibcCsvReader>(*contents);
    return opened;
}

} // namespace

RibcCsvReader::RibcCsvReader(const QByteArray& cp932Text)
    : text_(platform::cp932::decode(cp932Text)), lines_(countLines(text_)) {}

// Values are counted, not lines: a line end ends a value just as a comma does, so a line with
// fewer than nine values takes the rest from the next line. Running out before the first value is
// the end, and running out at any later one is Incomplete.
RibcRecordSource::Read RibcCsvReader::next(RibcRecord& record) {
    for (int field = 0; field < ribcFieldCount; ++field) {
        if (!nextValue(record.fields[field]))
            return field == 0 ? Read::End : Read::Incomplete;
    }
    record.position = ++records_;
    return Read::Record;
}

bool RibcCsvReader::atLineEnd() const {
    return position_ < text_.size() && isLineEnd(text_[position_]);
}

// Callers call this only at a line end. A CRLF is consumed as one; setting atLineStart_ lets the
// next nextValue skip blank lines.
void RibcCsvReader::consumeLineEnd() {
    if (text_[position_] == u'\r' && position_ + 1 < text_.size() && text_[position_ + 1] == u'\n')
        ++position_;
    ++position_;
    atLineStart_ = true;
}

void RibcCsvReader::skipBlanks() {
    while (position_ < text_.size() && isBlank(text_[position_]))
        ++position_;
}

// Only at a line start, a line holding nothing but blanks and tabs is skipped whole; any other
// line is rewound to its start.
void RibcCsvReader::skipBlankLines() {
    while (atLineStart_) {
        const qsizetype lineStart = position_;
        skipBlanks();
        if (!atLineEnd()) {
            position_ = lineStart;
            return;
        }
        consumeLineEnd();
    }
}

bool RibcCsvReader::nextValue(QString& value) {
    skipBlankLines();
    // Text ending after a separator yields no further value, so a trailing comma at the very end
    // adds no empty field.
    if (position_ >= text_.size())
        return false;
    atLineStart_ = false;
    skipBlanks();
    value.clear();
    // Only a quote ends a quoted run, so line ends inside quotes stay in the value. An unclosed
    // quote takes the rest of the text.
    if (position_ < text_.size() && text_[position_] == u'"') {
        ++position_;
        // Runs between quotes are taken whole; a doubled quote stands for one.
        while (position_ < text_.size()) {
            qsizetype quote = text_.indexOf(u'"', position_);
            if (quote < 0)
                quote = text_.size();
            value.append(QStringView(text_).sliced(position_, quote - position_));
            position_ = quote;
            if (position_ >= text_.size())
                break;
            ++position_;
            if (position_ >= text_.size() || text_[position_] != u'"')
                break;
            value.append(u'"');
            ++position_;
        }
        // What follows the closing quote up to the separator is not part of the value.
        while (position_ < text_.size() && text_[position_] != u',' && !atLineEnd())
            ++position_;
    } else {
        // Leading blanks were skipped above and trailing ones are trimmed here; for example, "  ab
        // ," gives "ab".
        const qsizetype start = position_;
        while (position_ < text_.size() && text_[position_] != u',' && !atLineEnd())
            ++position_;
        qsizetype end = position_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        value = text_.sliced(start, end - start);
    }
    // A line end is consumed here too, which marks the next value as the start of a line.
    if (position_ < text_.size() && text_[position_] == u',')
        ++position_;
    else if (atLineEnd())
        consumeLineEnd();
    return true;
}

RibcFileKind ribcFileKindOf(const QString& path) {
    // Case is ignored, so "A.CSV" is Csv. "xlsx" ends in "lsx" and so does not match the "xls"
    // test.
    const QString ending = path.right(3).toLower();
    if (ending == QLatin1String("csv"))
        return RibcFileKind::Csv;
    if (ending == QLatin1String("xls"))
        return RibcFileKind::Workbook;
    if (path.right(4).toLower() == QLatin1String("xlsx"))
        return RibcFileKind::OpenXmlWorkbook;
    return RibcFileKind::Other;
}

// An Other ending gets the same no-code-table warning as a workbook that is not one.
OpenedRibcFile OpenRibcFile(const QString& path) {
    switch (ribcFileKindOf(path)) {
    case RibcFileKind::Csv:
        return openCsv(path);
    case RibcFileKind::Workbook:
        return openWorkbook(path, std::make_unique<platform::xls::XlsReader>());
    case RibcFileKind::OpenXmlWorkbook:
        return openWorkbook(path, std::make_unique<platform::xls::XlsxReader>());
    case RibcFileKind::Other:
        break;
    }
    return cannotOpen(notACodeTableMessage, MessageIcon::Warning);
}

} // namespace zelbor::masters
