/*
 * Edits whole records, which it finds through the row-in-record column that isRecordStart and
 * recordStart read. insertRecords writes that column itself, so the records it creates can be
 * found by the other functions. Removal first widens the rows to whole records. The part name is
 * split at 12 bytes over a record's first two rows, and beginPartNameEdit joins it for editing
 * while endPartNameEdit splits it again, so the two must come in pairs.
 */
#include "work/RecordEditing.h"

#include "text/TabBlock.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace zelbor::work {

using namespace recordcolumn;

namespace {

constexpr qint16 partNameLineBytes = 12;

QString rowInRecordText(int line) {
    // Lines are numbered from 1, so offset 0 is marked "1", the mark isRecordStart looks for.
    return QString::number(line + 1);
}

} // namespace

CellRange widenToRecords(const RecordSheet& sheet, CellRange range) {
    const int first = recordStart(sheet, range.firstRow);
    const int last = recordStart(sheet, range.lastRow);
    // A row with no record start at or above it, where recordStart gives 0, is left as given.
    if (first > 0)
        range.firstRow = first;
    if (last > 0)
        range.lastRow = std::min(last + rowsPerRecord - 1, sheet.rowCount());
    return range;
}

QList<int> recordStartsIn(const RecordSheet& sheet, int firstRow, int lastRow) {
    QList<int> starts;
    // Starting from the record that holds firstRow lists a record begun above the range that
    // reaches into it.
    const int first = std::max(recordStart(sheet, firstRow), 1);
    const int last = std::min(lastRow, sheet.rowCount());
    for (int row = first; row <= last; ++row) {
        if (isRecordStart(sheet, row))
            starts.append(row);
    }
    return starts;
}

void insertRecords(EditableSheet& sheet, int beforeRow, int count) {
    if (count <= 0)
        return;
    const int rows = count * rowsPerRecord;
    sheet.insertRows(beforeRow, rows);
    for (int i = 0; i < rows; ++i)
        sheet.setText(beforeRow + i, rowInRecord, rowInRecordText(i % rowsPerRecord));
}

void removeRecords(EditableSheet& sheet, int firstRow, int lastRow) {
    const CellRange whole = widenToRecords(sheet, {firstRow, lastRow, 1, 1});
    // A range that still starts before row 1 or runs backwards after widening removes nothing.
    if (whole.firstRow < 1 || whole.lastRow < whole.firstRow)
        return;
    sheet.removeRows(whole.firstRow, whole.lastRow - whole.firstRow + 1);
}

void renumberRecords(EditableSheet& sheet, int numberColumn) {
    int number = 0;
    const int rows = sheet.rowCount();
    for (int row = 1; row <= rows; ++row) {
        if (isRecordStart(sheet, row))
            sheet.setText(row, numberColumn, QString::number(++number));
    }
}

QString blockText(const RecordSheet& sheet, const CellRange& range) {
    QList<QStringList> rows;
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        QStringList cells;
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            cells.append(sheet.text(row, column));
        rows.append(cells);
    }
    return text::joinTabBlock(rows);
}

PartNameLines splitPartName(const QString& partName) {
    PartNameLines lines;
    if (!text::SplitAnsiAt(partName, partNameLineBytes, lines.first, lines.second))
        lines.first = partName;
    return lines;
}

QString partNameOf(const RecordSheet& sheet, int firstRow) {
    return sheet.text(firstRow, partName) + sheet.text(firstRow + 1, partName);
}

void setPartName(EditableSheet& sheet, int firstRow, const QString& name) {
    const PartNameLines lines = splitPartName(name);
    sheet.setText(firstRow, partName, lines.first);
    sheet.setText(firstRow + 1, partName, lines.second);
}

void beginPartNameEdit(EditableSheet& sheet, int row) {
    // Only a record's first row starts an edit; any other row is left unchanged.
    if (!isRecordStart(sheet, row))
        return;
    sheet.setText(row, partName, partNameOf(sheet, row));
    sheet.setText(row + 1, partName, QString());
}

void endPartNameEdit(EditableSheet& sheet, int row) {
    if (isRecordStart(sheet, row))
        setPartName(sheet, row, partNameOf(sheet, row));
}

} // namespace zelbor::work
