#pragma once

#include "work/RecordSheet.h"

#include <QList>
#include <QString>

// Editing three-row records: whole records inserted, removed and numbered, selections widened
// to whole records, blocks of cells for the clipboard, and the part name that a record shows
// on two lines but the person edits as one text.
namespace zelbor::work {

// A block of cells counted from 1, first ≤ last in both dimensions.
struct CellRange {
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    bool operator==(const CellRange&) const = default;
};

// The rows reach from the first row of the first row's record to the last row of the last
// row's record; the columns stay.
CellRange widenToRecords(const RecordSheet& sheet, CellRange range);

// The first rows of the records that have a row from `firstRow` to `lastRow`.
QList<int> recordStartsIn(const RecordSheet& sheet, int firstRow, int lastRow);

// Inserts `count` empty records before `beforeRow` (a record's first row, or one past the last
// row), each row marked with its place in its record; the caller dresses and numbers them.
void insertRecords(EditableSheet& sheet, int beforeRow, int count);
// Removes the records from the one holding `firstRow` to the one holding `lastRow`.
void removeRecords(EditableSheet& sheet, int firstRow, int lastRow);
// Numbers the records 1, 2, 3 … in the column, on each record's first row.
void renumberRecords(EditableSheet& sheet, int numberColumn);

// The texts of the block as the clipboard takes them.
QString blockText(const RecordSheet& sheet, const CellRange& range);

// A part name of up to 24 bytes stands on two lines of 12 (11 where the twelfth byte would
// split a double-byte character); the second line takes the whole rest, so nothing is lost.
struct PartNameLines {
    QString first;
    QString second;
};
PartNameLines splitPartName(const QString& partName);

// The record's part name: both lines joined.
QString partNameOf(const RecordSheet& sheet, int firstRow);
// Lays the record's part name out again over its two lines.
void setPartName(EditableSheet& sheet, int firstRow, const QString& name);

// Editing a part name starts with the whole name on the first line and the second emptied,
// and ends with it split over both lines again.
void beginPartNameEdit(EditableSheet& sheet, int row);
void endPartNameEdit(EditableSheet& sheet, int row);

} // namespace zelbor::work
