/*
 * Carries out the conversion editor's clipboard, insert, delete and add commands on a sheet of
 * records that are rowsPerRecord rows each, and works out where Enter and Shift+Enter go. Copy
 * returns a CopyState. Paste and insert-copied first pass that state through CopyState::meeting,
 * so a clipboard changed in another program is treated as a plain block of cells. Cell writes go
 * through writeTypedCells, which cuts texts to their byte limits and lays the part name out again.
 * Each edit either marks the records it reaches as changed or renumbers them, and new records are
 * styled by finishNewRecords.
 */
#include "masters/ConversionCommands.h"

#include "text/TabBlock.h"
#include "text/TextUtil.h"

#include <QHash>
#include <algorithm>

namespace zelbor::masters {

using namespace convcolumn;
using work::CellRange;
using work::EditableSheet;
using work::RecordSheet;
using work::rowsPerRecord;

namespace {

// The row's place in its record, from 0; -1 outside a record.
int lineOf(const RecordSheet& sheet, int row) {
    // A missing or out-of-range number, such as 0 or rowsPerRecord + 1, gives -1, so callers skip
    // the row instead of writing into a wrong line.
    const int line = work::leadingNumber(sheet.text(row, rowInRecord));
    return line >= 1 && line <= rowsPerRecord ? line - 1 : -1;
}

// Marks each record that starts within the rows once, at its first row, which is where the edit
// flag is kept.
void markRecordsChanged(EditableSheet& sheet, int firstRow, int lastRow) {
    for (const int first : work::recordStartsIn(sheet, firstRow, lastRow))
        work::markChanged(sheet, first);
}

// Styles the new rows, then renumbers the records in the number column, because an insertion
// shifts the numbers of the records after it.
void finishNewRecords(EditableSheet& sheet, int firstRow, int rows) {
    conversionRecordStyle().dress(sheet, firstRow, firstRow + rows - 1);
    work::renumberRecords(sheet, number);
}

// Writes the block from (firstRow, firstColumn) on, no further than the last row and column,
// into the cells the person types into. The part name is one text: a first line written alone
// drops the old second line, and a part name written is laid out over both lines again.
void writeTypedCells(EditableSheet& sheet, const QList<QStringList>& block, int firstRow,
                     int firstColumn, int lastRow, int lastColumn) {
    // Records which of a record's two part-name lines the block wrote, so the part name can be
    // laid out again once every cell is in.
    struct PartNameLines {
        bool first = false;
        bool second = false;
    };
    QHash<int, PartNameLines> partNames; // by the record's first row
    // Block rows past lastRow and cells past lastColumn are dropped, so a block larger than the
    // target is cut off rather than spilling over.
    for (qsizetype i = 0; i < block.size() && firstRow + i <= lastRow; ++i) {
        const int row = firstRow + static_cast<int>(i);
        // A row whose place in its record is unknown is skipped with all of its block cells.
        const int line = lineOf(sheet, row);
        if (line < 0)
            continue;
        for (qsizetype j = 0; j < block[i].size() && firstColumn + j <= lastColumn; ++j) {
            const int column = firstColumn + static_cast<int>(j);
            const QString& value = block[i][j];
            if (column == partName && line < 2) {
                sheet.setText(row, column, value);
                PartNameLines& written = partNames[row - line];
                (line == 0 ? written.first : written.second) = true;
            } else if (const auto bytes = typedBytes(line, column)) {
                // Cuts to the byte limit typedBytes gives for this line and column, e.g.
                // specificationBytes for a specification. Columns typedBytes does not know, such
                // as the number or the RIBC side, keep their text.
                sheet.setText(row, column, text::TruncateAnsi(value, static_cast<qint16>(*bytes)));
            }
        }
    }
    // Runs only after the whole block is written, so a record whose two part-name lines both came
    // in the block is laid out once, from both lines.
    for (auto it = partNames.begin(); it != partNames.end(); ++it) {
        const int first = it.key();
        if (!it->second)
            sheet.setText(first + 1, partName, QString());
        // The combined part name is cut to partNameBytes and then spread over both lines again by
        // setPartName.
        work::setPartName(sheet, first,
                          text::TruncateAnsi(work::partNameOf(sheet, first), partNameBytes));
    }
}

} // namespace

bool takesWholeRecords(const CellRange& selection) {
    // min accepts selections made in either direction, where lastColumn can lie left of
    // firstColumn.
    return std::min(selection.firstColumn, selection.lastColumn) == number;
}

CopyState CopyState::meeting(const QString& clipboard) const {
    // Compares the split cells, not the raw texts, so texts that split into the same block still
    // count as the editor's own copy. A cell copy is never kept: the default state stands for a
    // block of cells.
    if (wholeRecords && text::splitTabBlock(clipboard) == text::splitTabBlock(text))
        return *this;
    return {};
}

CopyState CopyBlock(const RecordSheet& sheet, CellRange selection) {
    if (!takesWholeRecords(selection))
        return {false, QString(), 0, work::blockText(sheet, selection)};
    // Columns 1 to count are taken whatever columns were selected, so the block holds every
    // column, RIBC side included, and block column j lands on sheet column j + 1 when it is pasted
    // or inserted.
    CellRange records = work::widenToRecords(sheet, selection);
    records.firstColumn = 1;
    records.lastColumn = count;
    return {true, CopyState::recordsTag, records.lastRow - records.firstRow + 1,
            work::blockText(sheet, records)};
}

bool PasteBlock(EditableSheet& sheet, const CellRange& selection, const QString& clipboard,
                const CopyState& copy) {
    const CopyState state = copy.meeting(clipboard);
    const bool whole = takesWholeRecords(selection);
    // A whole-record selection takes only a whole-record copy, and a cell selection only a cell
    // block; any other pairing pastes nothing.
    if (whole != state.wholeRecords || sheet.rowCount() == 0)
        return false;
    const QList<QStringList> block = text::splitTabBlock(clipboard);
    CellRange target = selection;
    if (whole) {
        if (state.tag != CopyState::recordsTag)
            return false;
        // The target covers as many rows as were copied and is clamped to the last row, so nothing
        // is added. Example: 6 copied rows pasted at a record starting at row 28 of a 30-row sheet
        // reach only rows 28 to 30.
        target.firstRow = work::widenToRecords(sheet, selection).firstRow;
        target.lastRow = std::min(target.firstRow + state.rows - 1, sheet.rowCount());
        target.firstColumn = 1;
        target.lastColumn = count;
    } else if (selection.firstRow == selection.lastRow &&
               selection.firstColumn == selection.lastColumn) {
        // A single selected cell takes the whole block from there: down as many rows as the block
        // has, clamped to the sheet, and right to the last column.
        target.lastRow =
            std::min(target.firstRow + static_cast<int>(block.size()) - 1, sheet.rowCount());
        target.lastColumn = count;
    }
    // An empty clipboard or a target above row 1 pastes nothing and marks nothing.
    if (block.isEmpty() || target.firstRow < 1)
        return false;
    markRecordsChanged(sheet, target.firstRow, target.lastRow);
    writeTypedCells(sheet, block, target.firstRow, target.firstColumn, target.lastRow,
                    target.lastColumn);
    conversionRecordStyle().paintByCode(sheet, target.firstRow, target.lastRow);
    return true;
}

void ClearBlock(EditableSheet& sheet, const CellRange& selection) {
    // Every record reached counts as changed, even one with no typed cell in the selection.
    markRecordsChanged(sheet, selection.firstRow, selection.lastRow);
    for (int row = selection.firstRow; row <= selection.lastRow; ++row) {
        const int line = lineOf(sheet, row);
        if (line < 0)
            continue;
        for (int column = selection.firstColumn; column <= selection.lastColumn; ++column) {
            if (column == partName && line < 2)
                work::setPartName(sheet, row - line, QString());
            else if (typedBytes(line, column))
                sheet.setText(row, column, QString());
        }
    }
}

void DeleteRecords(EditableSheet& sheet, const CellRange& selection,
                   QList<ConversionTexts>& deleted) {
    if (!takesWholeRecords(selection) || sheet.rowCount() == 0)
        return;
    const CellRange records = work::widenToRecords(sheet, selection);
    for (const int first : work::recordStartsIn(sheet, records.firstRow, records.lastRow)) {
        const QString flag = text::TrimSpaces(sheet.text(first, editFlag));
        // Only records with an edit flag came from the database. New records, whose flag is empty,
        // have no row to delete at save and are dropped without a trace.
        if (flag == work::editflag::unchanged || flag == work::editflag::changed)
            deleted.append(loadedKeys(sheet, first));
    }
    // The keys are collected above, before the removal, while the rows still exist.
    work::removeRecords(sheet, records.firstRow, records.lastRow);
    work::renumberRecords(sheet, number);
}

int InsertBlankRecords(EditableSheet& sheet, const CellRange& selection) {
    if (!takesWholeRecords(selection) || sheet.rowCount() == 0)
        return 0;
    const CellRange records = work::widenToRecords(sheet, selection);
    // Example with rowsPerRecord 3: a selection widened to rows 4 to 9 has starts 4 and 7, so 2
    // blank records go in before row 4, and 4 is returned.
    const auto count =
        static_cast<int>(work::recordStartsIn(sheet, records.firstRow, records.lastRow).size());
    if (count == 0)
        return 0;
    work::insertRecords(sheet, records.firstRow, count);
    finishNewRecords(sheet, records.firstRow, count * rowsPerRecord);
    return records.firstRow;
}

int InsertCopiedRecords(EditableSheet& sheet, const CellRange& selection, const QString& clipboard,
                        const CopyState& copy) {
    const CopyState state = copy.meeting(clipboard);
    // Needs a whole-record selection and a whole-record copy that the clipboard still matches;
    // with rows <= 0 there is nothing to insert.
    if (!takesWholeRecords(selection) || sheet.rowCount() == 0 || !state.wholeRecords ||
        state.tag != CopyState::recordsTag || state.rows <= 0)
        return 0;
    const int before = work::widenToRecords(sheet, selection).firstRow;
    // Rounds up to whole records: with rowsPerRecord 3, 6 copied rows make 2 records and 7 rows
    // make 3, the last one only partly filled.
    const int records = (state.rows + rowsPerRecord - 1) / rowsPerRecord;
    work::insertRecords(sheet, before, records);
    const QList<QStringList> block = text::splitTabBlock(clipboard);
    // Every copied column is written uncut, RIBC side included. The rowInRecord column is skipped
    // so the copied line numbers do not replace the new rows' own.
    for (int i = 0; i < state.rows && i < block.size(); ++i) {
        for (int j = 0; j < block[i].size() && j < count; ++j) {
            if (j + 1 != rowInRecord)
                sheet.setText(before + i, j + 1, block[i][j]);
        }
    }
    // The copies must not keep the source's edit flag and loaded keys. Once those are cleared,
    // each copy counts as a new record, and the save inserts it instead of deleting the source's
    // database row by those keys.
    for (int first = before; first < before + records * rowsPerRecord; first += rowsPerRecord) {
        sheet.setText(first, editFlag, QString());
        // The seven cells from firstLoadedKey on are the ones loadedKeys reads.
        for (int key = 0; key < 7; ++key)
            sheet.setText(first, firstLoadedKey + key, QString());
    }
    finishNewRecords(sheet, before, records * rowsPerRecord);
    return before;
}

int AddRecords(EditableSheet& sheet, bool classificationLoaded, Prompter& prompter) {
    if (!classificationLoaded) {
        prompter.inform(QStringLiteral("分類を選択してください"), MessageIcon::Warning);
        return 0;
    }
    // New records go after the last row, so on a 30-row sheet they start at, and return, row 31.
    const int first = sheet.rowCount() + 1;
    work::insertRecords(sheet, first, recordsAdded);
    finishNewRecords(sheet, first, recordsAdded * rowsPerRecord);
    return first;
}

CellPosition nextEntryCell(CellPosition from, int rowCount) {
    const int line = (from.row - 1) % rowsPerRecord;
    const int first = from.row - line;
    switch (from.column) {
    case number:
        return {first, partName};
    case partName:
        return {first, name};
    case name:
        return line == 0 ? CellPosition{first + 1, name} : CellPosition{first, specification};
    case specification:
        return line < 2 ? CellPosition{from.row + 1, specification} : CellPosition{first, unit};
    default: {
        // From 単位, or any other column, Enter goes to the next record's 部位 only if all of that
        // record's rows exist. With rowsPerRecord 3 and 6 rows, Enter from row 4 finds next = 7,
        // whose last row 9 is past 6, so it goes back to row 4.
        const int next = first + rowsPerRecord;
        return {next + rowsPerRecord - 1 <= rowCount ? next : first, partName};
    }
    }
}

CellPosition previousEntryCell(CellPosition from) {
    const int line = (from.row - 1) % rowsPerRecord;
    const int first = from.row - line;
    switch (from.column) {
    case number:
    case partName:
        // In the first record, Shift+Enter stays in the record and goes to its own 単位.
        return {first > rowsPerRecord ? first - rowsPerRecord : first, unit};
    case name:
        return line == 0 ? CellPosition{first, partName} : CellPosition{from.row - 1, name};
    case specification:
        return line == 0 ? CellPosition{first + 1, name}
                         : CellPosition{from.row - 1, specification};
    case unit:
        return line == 0 ? CellPosition{first + 2, specification}
                         : CellPosition{from.row - 1, unit};
    default:
        return {first, unit};
    }
}

} // namespace zelbor::masters
