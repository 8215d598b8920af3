/*
 * Reads a BIFF8 workbook stream out of a compound file, finds the globals' shared-string table,
 * EXTSST and the chosen worksheet, and decodes that sheet's cell records into compact Cell values.
 * Formulas and the other cell records it does not re-encode are kept as raw bytes. setText and
 * setNumber only check a position and XF and append to a list of written cells; nothing is encoded
 * until save. save rebuilds the stream record by record: the SST is emitted with the added
 * strings, EXTSST is dropped, and the sheet gets a new DIMENSIONS and a fresh ROW and cell table.
 * BOUNDSHEET and INDEX position fields are then remapped to the new offsets. open must succeed
 * before the other calls; the public class drops its Impl when open fails.
 */
#include "platform/xls/XlsTemplateWriter.h"

#include "platform/FileServices.h"
#include "platform/xls/Biff.h"
#include "platform/xls/CompoundFile.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zelbor::platform::xls {

using biff::Record;
namespace type = biff::type;

namespace {

// Root-level stream name, looked up once in open to read the workbook and again in save to replace
// its bytes.
const QByteArray workbookStreamName = QByteArrayLiteral("Workbook");
// FreeXL finds no sheet in a Workbook stream of 4096 bytes or less when libgsf wrote the file,
// so a short stream is padded with zeros after its last EOF, where readers stop.
constexpr qsizetype minimumStreamSize = 4097;
// XF used when neither a template cell, a row nor a column supplies one; columnXf_ starts every
// column at it, and new ROW records carry it.
constexpr quint16 defaultCellXf = 15;
constexpr quint16 defaultRowHeight = 255; // twips, when the sheet names none
// Bit of the ROW option flags (payload offset 12) that formatOf checks before taking the row's XF
// from offset 14.
constexpr quint16 rowFlagGhostDirty = 0x0080;
// Option flags put into ROW records that the template did not have.
constexpr quint16 rowFlagsDefault = 0x0100;
// appendCellTable groups rows by row / 32, so rows 0 to 31 share a block and row 32 starts the
// next one.
constexpr int rowsPerBlock = 32;

// Sixteen bytes, as a sheet may hold a million of them.
struct Cell {
    // Blank uses no payload, Number uses number, Text holds an SST index, and Raw holds an index
    // into rawCells_.
    enum Kind : quint8 { Blank, Number, Text, Raw };

    quint16 row = 0;
    quint16 column = 0;
    quint16 xf = 0;
    Kind kind = Blank;
    // The live member follows kind: number for Number, index for Text and Raw; for Blank the value
    // stays at zero.
    union {
        double number = 0;
        quint32 index; // SST index of a text, or the index of a raw cell's records
    };

    static Cell make(quint16 row, quint16 column, quint16 xf, Kind kind) {
        Cell cell;
        cell.row = row;
        cell.column = column;
        cell.xf = xf;
        cell.kind = kind;
        return cell;
    }
    static Cell withNumber(quint16 row, quint16 column, quint16 xf, double number) {
        Cell cell = make(row, column, xf, Number);
        cell.number = number;
        return cell;
    }
    static Cell withIndex(quint16 row, quint16 column, quint16 xf, Kind kind, quint32 index) {
        Cell cell = make(row, column, xf, kind);
        cell.index = index;
        return cell;
    }

    // Row in the high half and column in the low half, so ordering by key is row-major: (1,0)
    // gives 0x00010000, which is above (0,255) at 0x000000FF.
    quint32 key() const { return quint32(row) << 16 | column; }
};
static_assert(sizeof(Cell) == 16);

// A QList grows in place (realloc) where a vector would copy: a sheet's cells take megabytes.
using Cells = QList<Cell>;

// Every sort, binary search and merge here uses this ordering, so each Cells list stays in
// row-major order.
bool keyLess(const Cell& a, const Cell& b) {
    return a.key() < b.key();
}

// Sorts by position; of the cells written to one position the last one stays.
Cells sortedLastWins(Cells cells) {
    // stable_sort keeps cells with equal keys in insertion order, which is what lets the loop
    // below keep the last of them.
    std::stable_sort(cells.begin(), cells.end(), keyLess);
    Cells unique;
    unique.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // A cell is kept only when it is the final element or the next cell's key differs; keys A,
        // A, B keep the second A and then B.
        if (i + 1 == cells.size() || cells[i + 1].key() != cells[i].key())
            unique.append(cells[i]);
    }
    return unique;
}

// A cell record kept as it was (formulas with the records that belong to them, old-style
// labels, booleans and errors).
struct RawCell {
    // The cell record followed by any STRING, SHRFMLA, ARRAY, TABLE or CONTINUE records, copied
    // from the stream with their headers.
    QByteArray records;
    // place refuses to overwrite a cell for which this is set.
    bool isAnchor = false; // carries SHRFMLA, ARRAY or TABLE
};

// Built from BOUNDSHEET records in readGlobals and used only there to locate and check each
// sheet's BOF.
struct SheetEntry {
    qsizetype recordIndex; // of the BOUNDSHEET record
    quint32 position;      // of the sheet's BOF in the stream
    quint8 kind;           // 0 worksheet
    QString name;
};

// Record types decoded into Cell values; they are dropped from the sheet and re-encoded by
// appendCells.
bool isSimpleCell(quint16 recordType) {
    switch (recordType) {
    case type::Blank:
    case type::Number:
    case type::Rk:
    case type::LabelSst:
    case type::MulRk:
    case type::MulBlank:
        return true;
    default:
        return false;
    }
}

// Cell records kept as bytes; their row, column and XF are still read from the first six data
// bytes.
bool isRawCell(quint16 recordType) {
    return recordType == type::Formula || recordType == type::Label ||
           recordType == type::BoolErr || recordType == type::RString;
}

// Records that may follow a FORMULA; readSheet attaches them to it so they move together with the
// cell.
bool belongsToFormula(quint16 recordType) {
    return recordType == type::String || recordType == type::ShrFmla || recordType == type::Array ||
           recordType == type::Table || recordType == type::Continue;
}

// The DIMENSIONS data: first row, one past the last row, first column, one past the last.
QByteArray dimensionsOf(const Cells& cells) {
    // An empty list gives all zeros. Otherwise firstColumn starts at maxColumns so that the first
    // cell lowers it. The rows come from the first and last cells, which needs cells sorted by
    // key: cells at (2,3) and (5,1) give rows 2 to 6 and columns 1 to 4.
    quint16 firstColumn = cells.isEmpty() ? 0 : maxColumns;
    quint16 endColumn = 0;
    for (const Cell& cell : cells) {
        firstColumn = qMin(firstColumn, cell.column);
        endColumn = qMax<quint16>(endColumn, cell.column + 1);
    }
    QByteArray data;
    biff::appendU32(data, cells.isEmpty() ? 0 : cells.first().row);
    biff::appendU32(data, cells.isEmpty() ? 0 : cells.last().row + 1);
    biff::appendU16(data, firstColumn);
    biff::appendU16(data, endColumn);
    // Final two-byte field, written as zero.
    biff::appendU16(data, 0);
    return data;
}

// Writes the record header and the row and column that open every cell record; length counts the
// whole data, e.g. 10 for LABELSST: row, column, XF and a four-byte index.
void appendCellHeader(QByteArray& out, quint16 recordType, quint16 length, const Cell& cell) {
    biff::appendU16(out, recordType);
    biff::appendU16(out, length);
    biff::appendU16(out, cell.row);
    biff::appendU16(out, cell.column);
}

} // namespace

// Holds the parsed template and the pending writes; the qsizetype members are indices into
// records_, and -1 means that record was not found.
class XlsTemplateWriter::Impl {
public:
    WorkbookStatus open(const QString& templatePath, const QString& sheetName);
    WorkbookStatus setText(int row, int column, const QString& text, std::optional<int> xf);
    WorkbookStatus setNumber(int row, int column, double value, std::optional<int> xf);
    WorkbookStatus save(const QString& outputPath);

private:
    WorkbookStatus readGlobals(const QString& sheetName);
    WorkbookStatus readSheet();
    WorkbookStatus readSimpleCell(const Record& record);
    quint16 formatOf(quint16 row, quint16 column) const;
    WorkbookStatus place(Cell& cell, int row, int column, std::optional<int> xf);
    quint32 internString(const QString& text);

    QByteArray buildStream();
    void appendSheet(QByteArray& out, const Cells& cells) const;
    void appendCellTable(QByteArray& out, const Cells& cells) const;
    void appendRow(QByteArray& out, int row, const Cell* first, const Cell* last) const;
    void appendCells(QByteArray& out, const Cell* first, const Cell* last) const;
    void write(const Cell& cell);
    Cells finalCells() const;

    CompoundFile file_;
    QByteArray workbook_; // the template's stream; records point into it
    QList<Record> records_;
    // Index of the EOF that ends the globals; records before it are globals, and records after it
    // belong to sheets.
    qsizetype globalsEof_ = -1;
    qsizetype sstFirst_ = -1; // SST and its CONTINUE records
    qsizetype sstLast_ = -1;
    // Skipped by buildStream, so the output has no EXTSST.
    qsizetype extSst_ = -1;
    qsizetype sheetFirst_ = -1; // the sheet's BOF and EOF
    qsizetype sheetLast_ = -1;
    // appendSheet writes the new DIMENSIONS here, followed at once by the whole cell table.
    qsizetype dimensions_ = -1;
    std::vector<bool> consumed_; // records of the sheet's cell table, written anew
    // Number of XF records in the globals; place accepts only explicit XFs below this count.
    int xfCount_ = 0;

    biff::SharedStrings sst_;
    // Text to SST index for entries whose isPlain() holds, so internString reuses them; other
    // entries are never matched.
    QHash<QString, quint32> plainStrings_;
    // LABELSST records of the template sheet; buildStream subtracts this from the total reference
    // count and adds the final number of text cells instead.
    quint32 templateSheetReferences_ = 0;

    // One XF per column, filled from the sheet's COLINFO records.
    std::vector<quint16> columnXf_ = std::vector<quint16>(maxColumns, defaultCellXf);
    // First 16 bytes of each ROW record of the sheet, keyed by row; std::map keeps the rows sorted
    // for appendCellTable.
    std::map<int, QByteArray> rowRecords_;
    // Taken from DEFAULTROWHEIGHT and used for ROW records that have to be created.
    quint16 rowHeight_ = defaultRowHeight;

    Cells templateCells_; // sorted by position
    // Key to index in templateCells_, used by formatOf and place.
    QHash<quint32, qsizetype> templateCellAt_;
    Cells written_; // in the order written; of two at one position the last counts
    // Stays true while each write has a strictly greater key than the one before, which lets
    // finalCells skip sorting.
    bool writtenInOrder_ = true;
    // Indexed by the index of Raw cells.
    QList<RawCell> rawCells_;
};

WorkbookStatus XlsTemplateWriter::Impl::open(const QString& templatePath,
                                             const QString& sheetName) {
    FileError fileError = FileError::None;
    const std::optional<QByteArray> bytes = files::readAll(templatePath, &fileError);
    if (!bytes)
        return WorkbookStatus::fileFailure(fileError, templatePath);
    std::optional<CompoundFile> file = CompoundFile::parse(*bytes);
    if (!file)
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       templatePath + QStringLiteral(": not a compound file"));
    const QByteArray* stream = file->rootStream(workbookStreamName);
    if (!stream) {
        // A stream named Book means an older format rather than an unreadable file, and the error
        // says so.
        const bool older = file->rootStream(QByteArrayLiteral("Book"));
        return WorkbookStatus::failure(older ? WorkbookError::OldFormat
                                             : WorkbookError::NotAWorkbook,
                                       templatePath + QStringLiteral(": no BIFF8 workbook stream"));
    }
    // The records are split from this member copy, so they stay valid only as long as workbook_ is
    // not reassigned.
    workbook_ = *stream;
    file_ = std::move(*file);
    std::optional<QList<Record>> records = biff::splitRecords(workbook_);
    if (!records || records->isEmpty())
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       templatePath + QStringLiteral(": broken records"));
    records_ = std::move(*records);
    // Failures from the globals get the path put in front; failures from readSheet are returned
    // without it.
    if (WorkbookStatus status = readGlobals(sheetName); !status.ok()) {
        status.detail = templatePath + QStringLiteral(": ") + status.detail;
        return status;
    }
    return readSheet();
}

WorkbookStatus XlsTemplateWriter::Impl::readGlobals(const QString& sheetName) {
    // open has already checked that records_ is not empty.
    const Record& bof = records_.first();
    if (bof.type != type::Bof || bof.data.size() < 4 ||
        biff::readU16(bof.data, 2) != biff::bofGlobals)
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       QStringLiteral("no workbook globals"));
    if (biff::readU16(bof.data, 0) != biff::biff8Version)
        return WorkbookStatus::failure(WorkbookError::OldFormat, QStringLiteral("not BIFF8"));
    QList<SheetEntry> sheets;
    QList<QByteArrayView> sstSegments;
    // The loop stops at the first EOF, which ends the globals; the SST case moves i past its
    // CONTINUE records.
    for (qsizetype i = 1; i < records_.size() && globalsEof_ < 0; ++i) {
        const Record& record = records_[i];
        switch (record.type) {
        case type::Eof:
            globalsEof_ = i;
            break;
        case type::FilePass:
            // A FILEPASS record in the globals rejects the workbook outright.
            return WorkbookStatus::failure(WorkbookError::Encrypted,
                                           QStringLiteral("encrypted workbook"));
        case type::Xf:
            ++xfCount_;
            break;
        case type::BoundSheet:
            if (record.data.size() < 8)
                return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                               QStringLiteral("short BOUNDSHEET"));
            // Offset 0 holds the sheet's BOF position, byte 5 the sheet type and offset 6 the
            // name.
            sheets.append({i, biff::readU32(record.data, 0), quint8(record.data[5]),
                           biff::readShortString(record.data, 6)});
            break;
        case type::Sst:
            // The SST and any CONTINUE records directly after it form one table; the loop then
            // resumes after the last of them.
            sstFirst_ = sstLast_ = i;
            sstSegments = {record.data};
            while (sstLast_ + 1 < records_.size() && records_[sstLast_ + 1].type == type::Continue)
                sstSegments.append(records_[++sstLast_].data);
            i = sstLast_;
            break;
        case type::ExtSst:
            extSst_ = i;
            break;
        default:
            break;
        }
    }
    if (globalsEof_ < 0)
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       QStringLiteral("workbook globals without EOF"));
    // Without an SST, sst_ stays empty and buildStream writes one just before the globals EOF.
    if (sstFirst_ >= 0) {
        std::optional<biff::SharedStrings> sst = biff::parseSst(sstSegments);
        if (!sst)
            return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                           QStringLiteral("broken shared-string table"));
        sst_ = std::move(*sst);
        for (qsizetype i = 0; i < sst_.strings.size(); ++i) {
            if (sst_.strings[i].isPlain())
                plainStrings_.insert(sst_.strings[i].text, quint32(i));
        }
    }

    // Maps each record's stream offset to its index, so a BOUNDSHEET position can be checked to
    // land exactly on a BOF.
    QHash<qsizetype, qsizetype> recordAt;
    for (qsizetype i = 0; i < records_.size(); ++i)
        recordAt.insert(records_[i].offset, i);
    // Every sheet's position is checked, not only the position of the sheet that is picked.
    for (const SheetEntry& sheet : sheets) {
        const qsizetype first = recordAt.value(sheet.position, -1);
        if (first < 0 || records_[first].type != type::Bof)
            return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                           QStringLiteral("sheet position past its records"));
        // The first name that matches wins; if that sheet is not a worksheet, open fails at once
        // instead of searching further.
        if (sheetFirst_ < 0 && sheet.name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            const Record& sheetBof = records_[first];
            if (sheet.kind != 0 || sheetBof.data.size() < 4 ||
                biff::readU16(sheetBof.data, 2) != biff::bofWorksheet)
                return WorkbookStatus::failure(WorkbookError::NoSuchSheet,
                                               sheetName + QStringLiteral(" is no worksheet"));
            sheetFirst_ = first;
        }
    }
    if (sheetFirst_ < 0)
        return WorkbookStatus::failure(WorkbookError::NoSuchSheet, sheetName);
    return WorkbookStatus::success();
}

WorkbookStatus XlsTemplateWriter::Impl::readSheet() {
    // Marks the records that appendSheet skips because the rebuilt cell table replaces them.
    consumed_.assign(records_.size(), false);
    // Depth counts nested BOF/EOF pairs, so substreams with their own BOF are passed over, and the
    // sheet ends at the EOF that brings depth back to zero.
    int depth = 0;
    for (qsizetype i = sheetFirst_; i < records_.size(); ++i) {
        const Record& record = records_[i];
        if (record.type == type::Bof)
            ++depth;
        else if (record.type == type::Eof && --depth == 0) {
            sheetLast_ = i;
            break;
        }
        // Only depth-1 records other than BOF are examined; nested records are copied unchanged.
        if (depth != 1 || record.type == type::Bof)
            continue;
        if (isSimpleCell(record.type)) {
            if (WorkbookStatus status = readSimpleCell(record); !status.ok())
                return status;
            consumed_[i] = true;
        } else if (isRawCell(record.type)) {
            if (record.data.size() < 6)
                return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                               QStringLiteral("short cell record"));
            RawCell raw;
            qsizetype last = i;
            if (record.type == type::Formula) {
                // Only a FORMULA gathers the records after it; the other raw cell types stay a
                // single record.
                while (last + 1 < records_.size() && belongsToFormula(records_[last + 1].type)) {
                    const quint16 next = records_[++last].type;
                    raw.isAnchor = raw.isAnchor || next == type::ShrFmla || next == type::Array ||
                                   next == type::Table;
                }
            }
            // The slice includes the headers and runs from the first record's start to the end of
            // the last, so appendCells can copy it as it is.
            raw.records = workbook_.sliced(record.offset, records_[last].end() - record.offset);
            templateCells_.push_back(Cell::withIndex(
                biff::readU16(record.data, 0), biff::readU16(record.data, 2),
                biff::readU16(record.data, 4), Cell::Raw, quint32(rawCells_.size())));
            rawCells_.append(raw);
            // Every grouped record is consumed, so it is written only through its Raw cell.
            for (qsizetype j = i; j <= last; ++j)
                consumed_[j] = true;
            i = last;
        } else if (record.type == type::Row && record.data.size() >= 16) {
            // Only the first 16 bytes are kept; a later ROW for the same row replaces an earlier
            // one.
            rowRecords_[biff::readU16(record.data, 0)] = record.data.first(16).toByteArray();
            consumed_[i] = true;
        } else if (record.type == type::Index || record.type == type::DbCell) {
            consumed_[i] = true;
        } else if (record.type == type::Dimensions) {
            dimensions_ = i;
        } else if (record.type == type::ColInfo && record.data.size() >= 8) {
            // COLINFO covers columns first to last; last is clamped to maxColumns - 1 so that
            // columnXf_ is never indexed past its end.
            const int last = qMin<int>(biff::readU16(record.data, 2), maxColumns - 1);
            for (int column = biff::readU16(record.data, 0); column <= last; ++column)
                columnXf_[column] = biff::readU16(record.data, 6);
        } else if (record.type == type::DefaultRowHeight && record.data.size() >= 4) {
            // The height is the second field; the first field (options) is ignored.
            rowHeight_ = biff::readU16(record.data, 2);
        }
    }
    if (sheetLast_ < 0 || dimensions_ < 0)
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       QStringLiteral("sheet without EOF or DIMENSIONS"));
    // When the template holds two records for one position, the later one stays.
    templateCells_ = sortedLastWins(std::move(templateCells_));
    for (qsizetype i = 0; i < qsizetype(templateCells_.size()); ++i)
        templateCellAt_.insert(templateCells_[i].key(), i);
    return WorkbookStatus::success();
}

WorkbookStatus XlsTemplateWriter::Impl::readSimpleCell(const Record& record) {
    const QByteArrayView data = record.data;
    const auto shortRecord = [] {
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       QStringLiteral("short cell record"));
    };
    // Each cell record opens with row and column; most types then have the XF at 4, while MULRK
    // and MULBLANK have the first XF there instead.
    if (data.size() < 6)
        return shortRecord();
    const quint16 row = biff::readU16(data, 0);
    const quint16 column = biff::readU16(data, 2);
    switch (record.type) {
    case type::Blank:
        templateCells_.push_back(Cell::make(row, column, biff::readU16(data, 4), Cell::Blank));
        break;
    case type::Number:
        if (data.size() < 14)
            return shortRecord();
        templateCells_.push_back(
            Cell::withNumber(row, column, biff::readU16(data, 4), biff::readF64(data, 6)));
        break;
    case type::Rk:
        if (data.size() < 10)
            return shortRecord();
        templateCells_.push_back(Cell::withNumber(row, column, biff::readU16(data, 4),
                                                  biff::decodeRk(biff::readU32(data, 6))));
        break;
    case type::LabelSst:
        if (data.size() < 10)
            return shortRecord();
        templateCells_.push_back(Cell::withIndex(row, column, biff::readU16(data, 4), Cell::Text,
                                                 biff::readU32(data, 6)));
        // Counts only this sheet's LABELSST cells, for the SST reference total.
        ++templateSheetReferences_;
        break;
    case type::MulRk:
        // MULRK data holds row, first column, then six-byte XF and RK pairs, then a two-byte last
        // column that goes unread; the count comes from the size. A 24-byte record has pairs at 4,
        // 10 and 16, giving three cells.
        for (qsizetype at = 4; at + 6 <= data.size() - 2; at += 6)
            templateCells_.push_back(Cell::withNumber(row, quint16(column + (at - 4) / 6),
                                                      biff::readU16(data, at),
                                                      biff::decodeRk(biff::readU32(data, at + 2))));
        break;
    case type::MulBlank:
        // MULBLANK has two-byte XFs; a 10-byte record has XFs at 4 and 6, giving cells in the
        // first column and the one after it.
        for (qsizetype at = 4; at + 2 <= data.size() - 2; at += 2)
            templateCells_.push_back(Cell::make(row, quint16(column + (at - 4) / 2),
                                                biff::readU16(data, at), Cell::Blank));
        break;
    default:
        break;
    }
    return WorkbookStatus::success();
}

// Precedence for a written cell without an XF: the template cell at that position, then a row
// flagged with its own format, then the column.
quint16 XlsTemplateWriter::Impl::formatOf(quint16 row, quint16 column) const {
    if (const auto found = templateCellAt_.constFind(quint32(row) << 16 | column);
        found != templateCellAt_.constEnd())
        return templateCells_[*found].xf;
    if (const auto found = rowRecords_.find(row); found != rowRecords_.end()) {
        const QByteArray& payload = found->second;
        // Offset 14 counts as the row's XF only when this flag is set; the index is in its low 12
        // bits.
        if (biff::readU16(payload, 12) & rowFlagGhostDirty)
            return biff::readU16(payload, 14) & 0x0FFF;
    }
    return columnXf_[column];
}

namespace {

QString cellName(int row, int column) {
    // Positions in messages count from 1, so row 0, column 0 reads "row 1, column 1".
    return QStringLiteral("row %1, column %2").arg(row + 1).arg(column + 1);
}

} // namespace

// Checks the cell's position and format; the caller adds the cell when this succeeds.
WorkbookStatus XlsTemplateWriter::Impl::place(Cell& cell, int row, int column,
                                              std::optional<int> xf) {
    if (row < 0 || row >= maxRows || column < 0 || column >= maxColumns)
        return WorkbookStatus::failure(WorkbookError::OutOfRange, cellName(row, column));
    if (xf && (*xf < 0 || *xf >= xfCount_))
        return WorkbookStatus::failure(WorkbookError::InvalidValue,
                                       cellName(row, column) +
                                           QStringLiteral(": no XF %1").arg(*xf));
    cell.row = quint16(row);
    cell.column = quint16(column);
    // Writing over a raw cell that carries SHRFMLA, ARRAY or TABLE is refused; other formula cells
    // may be replaced.
    if (const auto found = templateCellAt_.constFind(cell.key());
        found != templateCellAt_.constEnd() && templateCells_[*found].kind == Cell::Raw &&
        rawCells_[templateCells_[*found].index].isAnchor)
        return WorkbookStatus::failure(WorkbookError::CellIsAnchor, cellName(row, column));
    // An explicit XF wins; otherwise the written cell inherits the format the template gives that
    // position.
    cell.xf = xf ? quint16(*xf) : formatOf(cell.row, cell.column);
    return WorkbookStatus::success();
}

WorkbookStatus XlsTemplateWriter::Impl::setText(int row, int column, const QString& text,
                                                std::optional<int> xf) {
    // Length is checked before position, so an over-long text at a bad position reports
    // InvalidValue.
    if (text.size() > maxTextLength)
        return WorkbookStatus::failure(
            WorkbookError::InvalidValue,
            cellName(row, column) + QStringLiteral(": text of %1 characters").arg(text.size()));
    Cell cell;
    cell.kind = Cell::Text;
    WorkbookStatus status = place(cell, row, column, xf);
    if (status.ok()) {
        // The string is interned only after place succeeds, so a failed call adds nothing to the
        // SST.
        cell.index = internString(text);
        write(cell);
    }
    return status;
}

WorkbookStatus XlsTemplateWriter::Impl::setNumber(int row, int column, double value,
                                                  std::optional<int> xf) {
    // NaN and infinities are rejected before the position is checked.
    if (!std::isfinite(value))
        return WorkbookStatus::failure(WorkbookError::InvalidValue,
                                       cellName(row, column) +
                                           QStringLiteral(": not a finite number"));
    Cell cell;
    cell.kind = Cell::Number;
    cell.number = value;
    WorkbookStatus status = place(cell, row, column, xf);
    if (status.ok())
        write(cell);
    return status;
}

// Reuses an existing plain entry or appends a new one whose index is its position: in a template
// with 10 strings, the first new text gets 10.
quint32 XlsTemplateWriter::Impl::internString(const QString& text) {
    const auto found = plainStrings_.constFind(text);
    if (found != plainStrings_.constEnd())
        return *found;
    const quint32 index = quint32(sst_.strings.size());
    sst_.strings.append({text, {}, {}});
    plainStrings_.insert(text, index);
    return index;
}

void XlsTemplateWriter::Impl::write(const Cell& cell) {
    // Once a key repeats or goes backwards, writtenInOrder_ stays false for good.
    writtenInOrder_ = writtenInOrder_ && (written_.isEmpty() || written_.last().key() < cell.key());
    written_.append(cell);
}

// The template's cells and those written, by position; a written cell replaces the template's.
Cells XlsTemplateWriter::Impl::finalCells() const {
    // binary_search and merge below need written sorted with unique keys.
    const Cells written = writtenInOrder_ ? written_ : sortedLastWins(written_);
    Cells kept;
    for (const Cell& cell : templateCells_) {
        // Template cells at a written position are dropped.
        if (!std::binary_search(written.cbegin(), written.cend(), cell, keyLess))
            kept.append(cell);
    }
    // When no template cell is left, the written cells are the result.
    if (kept.isEmpty())
        return written;
    Cells cells;
    cells.reserve(written.size() + kept.size());
    // Both inputs are sorted and share no key, so the merged list is sorted and unique.
    std::merge(written.cbegin(), written.cend(), kept.cbegin(), kept.cend(),
               std::back_inserter(cells), keyLess);
    return cells;
}

WorkbookStatus XlsTemplateWriter::Impl::save(const QString& outputPath) {
    // Only the root Workbook stream is replaced in file_; the other streams are serialized as they
    // were read.
    QByteArray* stream = file_.rootStream(workbookStreamName);
    *stream = buildStream();
    FileError error = FileError::None;
    // serialize hands the bytes to the callback; a write failure there is kept in error and
    // reported after serialize has returned true.
    if (!file_.serialize(
            [&](const QByteArray& bytes) { error = files::writeAll(outputPath, bytes); }))
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       QStringLiteral("the compound file could not be written"));
    if (error != FileError::None)
        return WorkbookStatus::fileFailure(error, outputPath);
    return WorkbookStatus::success();
}

QByteArray XlsTemplateWriter::Impl::buildStream() {
    const Cells cells = finalCells();
    const auto textCells = std::count_if(cells.begin(), cells.end(),
                                         [](const Cell& cell) { return cell.kind == Cell::Text; });
    biff::SharedStrings sst = sst_;
    // Template total minus this sheet's old LABELSST count plus the current text cells: a total of
    // 40 with 12 on this sheet and 15 text cells now gives 43. qMin stops the subtraction from
    // wrapping when the total is smaller than the sheet's count.
    sst.totalReferences = sst_.totalReferences -
                          qMin(sst_.totalReferences, templateSheetReferences_) + quint32(textCells);

    QByteArray out;
    qsizetype sstSize = 0;
    // Rough SST size, three bytes per entry plus two per UTF-16 unit, and an eighth more, used
    // only to size the reservation.
    for (const biff::SstString& string : sst.strings)
        sstSize += 3 + 2 * string.text.size();
    out.reserve(workbook_.size() + cells.size() * 16 + sstSize * 9 / 8);
    QHash<qsizetype, qsizetype> moved; // record positions: template stream -> new stream
    QList<qsizetype> positionFields;   // fields holding stream positions, to map afterwards
    for (qsizetype i = 0; i < records_.size(); ++i) {
        const Record& record = records_[i];
        // Each old record offset maps to where its replacement starts, so a position of the chosen
        // sheet's BOF maps to the start of the rebuilt sheet.
        moved.insert(record.offset, out.size());
        // The SST goes where the old one stood, or just before the globals EOF when there was
        // none; in that case the EOF is still written after it.
        if (i == sstFirst_ || (i == globalsEof_ && sstFirst_ < 0)) {
            biff::appendSst(out, sst);
            if (i == sstFirst_) {
                i = sstLast_;
                continue;
            }
        }
        if (i == extSst_)
            continue;
        // appendSheet rebuilds the whole sheet from its BOF to its EOF.
        if (i == sheetFirst_) {
            appendSheet(out, cells);
            i = sheetLast_;
            continue;
        }
        // A BOUNDSHEET's first data field is its sheet's BOF position; the 4 skips the record
        // header.
        if (record.type == type::BoundSheet && i < globalsEof_)
            positionFields.append(out.size() + 4);
        if (record.type == type::Index && i > globalsEof_) {
            // INDEX holds the positions of the DEFCOLWIDTH and DBCELL records of its sheet.
            for (qsizetype at = 12; at + 4 <= record.data.size(); at += 4)
                positionFields.append(out.size() + 4 + at);
        }
        biff::appendRecord(out, record.type, record.data);
    }
    // Any bytes after the last record are kept.
    out.append(QByteArrayView(workbook_).sliced(records_.last().end()));
    if (out.size() < minimumStreamSize)
        out.append(minimumStreamSize - out.size(), '\0');
    // Positions are rewritten only after every record is out, because a BOUNDSHEET precedes the
    // sheets whose new offsets it needs; a value with no entry in moved is left as it was.
    for (const qsizetype field : positionFields) {
        const quint32 old = biff::readU32(out, field);
        biff::putU32(out, field, quint32(moved.value(old, old)));
    }
    return out;
}

void XlsTemplateWriter::Impl::appendSheet(QByteArray& out, const Cells& cells) const {
    for (qsizetype i = sheetFirst_; i <= sheetLast_; ++i) {
        const Record& record = records_[i];
        // Consumed records were decoded into cells and come back through appendCellTable.
        if (consumed_[i])
            continue;
        if (i != dimensions_) {
            biff::appendRecord(out, record.type, record.data);
            continue;
        }
        // The cell table follows the new DIMENSIONS directly, whatever records stood between them
        // in the template.
        biff::appendRecord(out, type::Dimensions, dimensionsOf(cells));
        appendCellTable(out, cells);
    }
}

// Rows go in blocks of 32: the block's ROW records, then its cells.
void XlsTemplateWriter::Impl::appendCellTable(QByteArray& out, const Cells& cells) const {
    // The rows to write are every template ROW plus every row that holds a cell, so a row with a
    // ROW record but no cells keeps its record.
    std::vector<int> rows;
    for (const auto& [row, payload] : rowRecords_)
        rows.push_back(row);
    for (const Cell& cell : cells) {
        // Comparing with the last entry is enough because cells are sorted by row.
        if (rows.empty() || rows.back() != cell.row)
            rows.push_back(cell.row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    const Cell* const begin = cells.data();
    const Cell* const end = begin + cells.size();
    const Cell* next = begin;
    for (std::size_t blockStart = 0; blockStart < rows.size();) {
        // Rows 3, 31, 32 and 70 form the blocks {3, 31}, {32} and {70}.
        const int block = rows[blockStart] / rowsPerBlock;
        std::size_t blockEnd = blockStart;
        while (blockEnd < rows.size() && rows[blockEnd] / rowsPerBlock == block)
            ++blockEnd;
        const Cell* blockFirst = next;
        for (std::size_t r = blockStart; r < blockEnd; ++r) {
            const Cell* rowFirst = next;
            // next moves over this row's cells; a row without cells gets an empty range.
            while (next != end && next->row == rows[r])
                ++next;
            appendRow(out, rows[r], rowFirst, next);
        }
        // After the block's ROW records come all its cells, from blockFirst up to next.
        appendCells(out, blockFirst, next);
        blockStart = blockEnd;
    }
}

void XlsTemplateWriter::Impl::appendRow(QByteArray& out, int row, const Cell* first,
                                        const Cell* last) const {
    QByteArray payload;
    if (const auto found = rowRecords_.find(row); found != rowRecords_.end()) {
        // A template ROW keeps its height, flags and XF; a row without one gets the default
        // height, flags and XF.
        payload = found->second;
    } else {
        biff::appendU16(payload, quint16(row));
        biff::appendU32(payload, 0);
        biff::appendU16(payload, rowHeight_);
        biff::appendU32(payload, 0);
        biff::appendU16(payload, rowFlagsDefault);
        biff::appendU16(payload, defaultCellXf);
    }
    // The column range runs from the first cell to one past the last: cells in columns 2 and 7
    // give 2 and 8. With no cells, the stored range is kept.
    if (first != last) {
        payload[2] = char(first->column & 0xFF);
        payload[3] = char(first->column >> 8);
        const int endColumn = (last - 1)->column + 1;
        payload[4] = char(endColumn & 0xFF);
        payload[5] = char(endColumn >> 8);
    }
    biff::appendRecord(out, type::Row, payload);
}

// Runs of blanks and of RK numbers in adjacent columns become one MULBLANK or MULRK record.
void XlsTemplateWriter::Impl::appendCells(QByteArray& out, const Cell* first,
                                          const Cell* last) const {
    const auto adjacent = [](const Cell* a, const Cell* b) {
        return a->row == b->row && a->column + 1 == b->column;
    };
    for (const Cell* cell = first; cell != last;) {
        switch (cell->kind) {
        case Cell::Text:
            appendCellHeader(out, type::LabelSst, 10, *cell);
            biff::appendU16(out, cell->xf);
            biff::appendU32(out, cell->index);
            ++cell;
            break;
        case Cell::Raw:
            // Raw records already carry their headers.
            out.append(rawCells_[cell->index].records);
            ++cell;
            break;
        case Cell::Blank: {
            const Cell* runEnd = cell + 1;
            while (runEnd != last && runEnd->kind == Cell::Blank && adjacent(runEnd - 1, runEnd))
                ++runEnd;
            // Three blanks in columns 4 to 6 give a MULBLANK of length 6 + 2 * 3 = 12, holding
            // three XFs and then the last column, 6.
            const qsizetype count = runEnd - cell;
            if (count == 1) {
                appendCellHeader(out, type::Blank, 6, *cell);
                biff::appendU16(out, cell->xf);
            } else {
                appendCellHeader(out, type::MulBlank, quint16(6 + 2 * count), *cell);
                for (const Cell* c = cell; c != runEnd; ++c)
                    biff::appendU16(out, c->xf);
                biff::appendU16(out, (runEnd - 1)->column);
            }
            cell = runEnd;
            break;
        }
        case Cell::Number: {
            const std::optional<quint32> rk = biff::encodeRk(cell->number);
            // A number that RK cannot hold is written as NUMBER and never starts a run.
            if (!rk) {
                appendCellHeader(out, type::Number, 14, *cell);
                biff::appendU16(out, cell->xf);
                biff::appendF64(out, cell->number);
                ++cell;
                break;
            }
            QList<quint32> run{*rk};
            const Cell* runEnd = cell + 1;
            // The run stops at the first number that RK cannot hold; the next pass writes that
            // cell as NUMBER.
            for (; runEnd != last && runEnd->kind == Cell::Number && adjacent(runEnd - 1, runEnd);
                 ++runEnd) {
                const std::optional<quint32> next = biff::encodeRk(runEnd->number);
                if (!next)
                    break;
                run.append(*next);
            }
            if (run.size() == 1) {
                appendCellHeader(out, type::Rk, 10, *cell);
                biff::appendU16(out, cell->xf);
                biff::appendU32(out, *rk);
            } else {
                // The length is 6 plus 6 per cell, so two RK cells give 18.
                appendCellHeader(out, type::MulRk, quint16(6 + 6 * run.size()), *cell);
                for (qsizetype k = 0; k < run.size(); ++k) {
                    // cell[k] stays inside the run because run has exactly runEnd - cell entries.
                    biff::appendU16(out, cell[k].xf);
                    biff::appendU32(out, run[k]);
                }
                biff::appendU16(out, (runEnd - 1)->column);
            }
            cell = runEnd;
            break;
        }
        }
    }
}

XlsTemplateWriter::XlsTemplateWriter() = default;
XlsTemplateWriter::~XlsTemplateWriter() = default;

WorkbookStatus XlsTemplateWriter::open(const QString& templatePath, const QString& sheetName) {
    // Each open builds a fresh Impl, so opening again discards every earlier write.
    impl_ = std::make_unique<Impl>();
    WorkbookStatus status = impl_->open(templatePath, sheetName);
    // After a failure impl_ is empty, and later calls report that no template is open.
    if (!status.ok())
        impl_.reset();
    return status;
}

namespace {

WorkbookStatus notOpen() {
    return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                   QStringLiteral("no template is open"));
}

} // namespace

WorkbookStatus XlsTemplateWriter::setText(int row, int column, const QString& text,
                                          std::optional<int> xf) {
    return impl_ ? impl_->setText(row, column, text, xf) : notOpen();
}

WorkbookStatus XlsTemplateWriter::setNumber(int row, int column, double value,
                                            std::optional<int> xf) {
    return impl_ ? impl_->setNumber(row, column, value, xf) : notOpen();
}

WorkbookStatus XlsTemplateWriter::save(const QString& outputPath) {
    return impl_ ? impl_->save(outputPath) : notOpen();
}

} // namespace zelbor::platform::xls
