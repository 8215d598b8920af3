#include "platform/xls/XlsReader.h"

#include "platform/xls/CompoundFileReader.h"

#include <QHash>

namespace zelbor::platform::xls {

using biff::Record;
using biff::RecordReader;
namespace type = biff::type;

namespace {

constexpr quint16 specialFormulaResult = 0xFFFF;

enum FormulaResult : quint8 { TextResult = 0, BooleanResult = 1, ErrorResult = 2, EmptyResult = 3 };

WorkbookStatus notAWorkbook(const char* why) {
    return WorkbookStatus::failure(WorkbookError::NotAWorkbook, QString::fromLatin1(why));
}

WorkbookStatus oldFormat(const char* version) {
    return WorkbookStatus::failure(WorkbookError::OldFormat, QString::fromLatin1(version));
}

// BIFF2 to BIFF4 workbooks are plain files that start with their BOF record.
const char* plainBiffVersion(QByteArrayView file) {
    if (file.size() < 4 || biff::readU16(file, 2) > 16)
        return nullptr;
    switch (biff::readU16(file, 0)) {
    case 0x0009:
        return "BIFF2";
    case 0x0209:
        return "BIFF3";
    case 0x0409:
        return "BIFF4";
    default:
        return nullptr;
    }
}

// The smallest size of a cell record (its row, column and XF, and what follows them); 0 for a
// record that holds no cell.
qsizetype smallestCellSize(quint16 recordType) {
    switch (recordType) {
    case type::Blank:
        return 6;
    case type::BoolErr:
    case type::MulBlank:
        return 8;
    case type::Label:
    case type::RString:
        return 9;
    case type::Rk:
    case type::LabelSst:
        return 10;
    case type::MulRk:
        return 12;
    case type::Number:
        return 14;
    case type::Formula:
        return 20;
    default:
        return 0;
    }
}

// A record with the CONTINUE records after it.
QList<QByteArrayView> withContinues(QByteArrayView first, RecordReader& records) {
    QList<QByteArrayView> segments{first};
    Record next;
    while (records.peekType() == type::Continue && records.next(next))
        segments.append(next.data);
    return segments;
}

} // namespace

void XlsReader::close() {
    stream_.clear();
    file_.clear();
    sheets_.clear();
    forgetWorkbook();
}

WorkbookStatus XlsReader::read(const QByteArray& file) {
    close();
    if (const char* version = plainBiffVersion(file))
        return oldFormat(version);
    file_ = file;
    const std::optional<CompoundFileReader> compound = CompoundFileReader::open(file_);
    if (!compound)
        return notAWorkbook("no compound file, or a damaged one");
    switch (compound->readRootStream(u"Workbook", stream_)) {
    case CompoundFileReader::Result::Found:
        break;
    case CompoundFileReader::Result::Damaged:
        return notAWorkbook("damaged Workbook stream");
    case CompoundFileReader::Result::Missing: {
        QByteArray book;
        if (compound->readRootStream(u"Book", book) != CompoundFileReader::Result::Missing)
            return oldFormat("BIFF5/BIFF7");
        return notAWorkbook("no Workbook stream");
    }
    }
    WorkbookStatus status = readGlobals();
    if (status.ok())
        status = selectSheet(0);
    if (!status.ok())
        close();
    return status;
}

WorkbookStatus XlsReader::readGlobals() {
    RecordReader records(stream_);
    Record record;
    if (!records.next(record) || record.type != type::Bof || record.data.size() < 4)
        return notAWorkbook("no BOF");
    if (biff::readU16(record.data, 0) == biff::biff5Version)
        return oldFormat("BIFF5/BIFF7");
    if (biff::readU16(record.data, 0) != biff::biff8Version ||
        biff::readU16(record.data, 2) != biff::bofGlobals)
        return notAWorkbook("no BIFF8 workbook globals");
    QList<int> xfFormats;
    QHash<int, NumberShape> formatShapes;
    QList<QByteArrayView> sst;
    bool ended = false;
    while (!ended && records.next(record)) {
        const QByteArrayView data = record.data;
        switch (record.type) {
        case type::Eof:
            ended = true;
            break;
        case type::FilePass:
            return WorkbookStatus::failure(WorkbookError::Encrypted, QString());
        case type::DateMode:
            dates1904_ = data.size() >= 2 && biff::readU16(data, 0) == 1;
            break;
        case type::Format:
            if (data.size() >= 2) {
                if (const auto code = biff::readUnicodeString({data.sliced(2)}))
                    formatShapes.insert(biff::readU16(data, 0), shapeOfFormatCode(*code));
            }
            break;
        case type::Xf:
            if (data.size() >= 4)
                xfFormats.append(biff::readU16(data, 2));
            break;
        case type::BoundSheet:
            if (data.size() < 8)
                return notAWorkbook("short BOUNDSHEET");
            sheets_.append({biff::readU32(data, 0), quint8(data[5])});
            sheetNames_.append(biff::readShortString(data, 6));
            break;
        case type::Sst:
            sst = withContinues(data, records);
            break;
        default:
            break;
        }
    }
    if (!ended)
        return notAWorkbook("workbook globals without EOF");
    if (!sst.isEmpty()) {
        std::optional<QList<QString>> strings = biff::parseSstTexts(sst);
        if (!strings)
            return notAWorkbook("damaged shared-string table");
        sharedStrings_ = std::move(*strings);
    }
    setNumberFormats(formatShapes, xfFormats);
    if (sheets_.isEmpty())
        return notAWorkbook("no sheet");
    return WorkbookStatus::success();
}

WorkbookStatus XlsReader::selectSheet(int index) {
    startSheet();
    if (index < 0 || index >= sheets_.size())
        return WorkbookStatus::failure(WorkbookError::NoSuchSheet,
                                       QStringLiteral("sheet %1").arg(index + 1));
    const Sheet& sheet = sheets_[index];
    const QString name = sheetNames_[index];
    if (sheet.kind != 0)
        return WorkbookStatus::failure(WorkbookError::NotAWorksheet, name);
    RecordReader records(stream_, sheet.position);
    Record bof;
    if (sheet.position >= quint32(stream_.size()) || !records.next(bof) || bof.type != type::Bof ||
        bof.data.size() < 4)
        return notAWorkbook("sheet position past its records");
    const quint16 kind = biff::readU16(bof.data, 2);
    if (kind == biff::bofChart || kind == biff::bofMacroSheet)
        return WorkbookStatus::failure(WorkbookError::NotAWorksheet, name);
    if (kind != biff::bofWorksheet)
        return notAWorkbook("no worksheet at the sheet's position");
    WorkbookStatus status = readCells(records);
    if (status.ok() && !cells_.finish())
        status = notAWorkbook("merged areas over one another");
    if (!status.ok())
        cells_.clear();
    return status;
}

WorkbookStatus XlsReader::readCells(RecordReader& records) {
    int depth = 1; // charts embedded in the sheet have substreams of their own
    Record record;
    while (records.next(record)) {
        if (record.type == type::Bof) {
            ++depth;
        } else if (record.type == type::Eof) {
            if (--depth == 0)
                return WorkbookStatus::success();
        } else if (depth == 1 && !readCell(record, records)) {
            return notAWorkbook("damaged cell record");
        }
    }
    return notAWorkbook(records.broken() ? "record past the end of the stream"
                                         : "sheet without EOF");
}

bool XlsReader::readCell(const Record& record, RecordReader& records) {
    const QByteArrayView data = record.data;
    if (record.type == type::MergedCells) {
        const qsizetype count = data.size() >= 2 ? biff::readU16(data, 0) : 0;
        for (qsizetype at = 2; at < 2 + 8 * count && at + 8 <= data.size(); at += 8)
            cells_.addMerge({biff::readU16(data, at), biff::readU16(data, at + 2),
                             biff::readU16(data, at + 4), biff::readU16(data, at + 6)});
        return true;
    }
    const qsizetype smallest = smallestCellSize(record.type);
    if (smallest == 0)
        return true;
    if (data.size() < smallest)
        return false;
    const quint16 row = biff::readU16(data, 0);
    const quint16 column = biff::readU16(data, 2);
    const quint16 xf = biff::readU16(data, 4);
    switch (record.type) {
    case type::Number:
        cells_.addNumber(row, column, biff::readF64(data, 6), shapeOfStyle(xf));
        break;
    case type::Rk:
        cells_.addNumber(row, column, biff::decodeRk(biff::readU32(data, 6)), shapeOfStyle(xf));
        break;
    case type::MulRk:
        for (qsizetype at = 4, i = 0; at + 6 <= data.size() - 2 && column + i <= 0xFFFF;
             at += 6, ++i)
            cells_.addNumber(row, quint16(column + i), biff::decodeRk(biff::readU32(data, at + 2)),
                             shapeOfStyle(biff::readU16(data, at)));
        break;
    case type::LabelSst: {
        const quint32 index = biff::readU32(data, 6);
        if (index >= quint32(sharedStrings_.size()))
            return false;
        cells_.addSharedText(row, column, index);
        break;
    }
    case type::Label:
    case type::RString: {
        const std::optional<QString> text =
            biff::readUnicodeString(withContinues(data.sliced(6), records));
        if (!text)
            return false;
        cells_.addText(row, column, *text);
        break;
    }
    case type::BoolErr:
        cells_.addText(row, column,
                       data[7] ? errorText(quint8(data[6])) : booleanText(data[6] != 0));
        break;
    case type::Blank:
        cells_.addBlank(row, column);
        break;
    case type::MulBlank:
        cells_.addBlank(row, quint16(qMin<qsizetype>(column + (data.size() - 6) / 2 - 1, 0xFFFF)));
        break;
    case type::Formula:
        return readFormula(record, records);
    default:
        break;
    }
    return true;
}

// A formula shows its last result: a number, or a special value whose kind its result field
// names; a text result follows in a STRING record (after the shared-formula, array or table
// record the formula may own).
bool XlsReader::readFormula(const Record& record, RecordReader& records) {
    const QByteArrayView data = record.data;
    const quint16 row = biff::readU16(data, 0);
    const quint16 column = biff::readU16(data, 2);
    if (biff::readU16(data, 12) != specialFormulaResult) {
        cells_.addNumber(row, column, biff::readF64(data, 6), shapeOfStyle(biff::readU16(data, 4)));
        return true;
    }
    switch (quint8(data[6])) {
    case TextResult: {
        Record owned;
        while (records.peekType() == type::ShrFmla || records.peekType() == type::Array ||
               records.peekType() == type::Table)
            records.next(owned);
        QString text;
        Record string;
        if (records.peekType() == type::String && records.next(string)) {
            const std::optional<QString> result =
                biff::readUnicodeString(withContinues(string.data, records));
            if (!result)
                return false;
            text = *result;
        }
        cells_.addText(row, column, text);
        break;
    }
    case BooleanResult:
        cells_.addText(row, column, booleanText(data[8] != 0));
        break;
    case ErrorResult:
        cells_.addText(row, column, errorText(quint8(data[8])));
        break;
    case EmptyResult:
        cells_.addText(row, column, QString());
        break;
    default:
        break;
    }
    return true;
}

} // namespace zelbor::platform::xls
