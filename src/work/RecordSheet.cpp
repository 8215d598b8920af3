/*
 * Reads and writes three-row records on a RecordSheet. A record begins where the row-in-record
 * column reads 1, and the record functions take that first row. leadingNumber parses the column,
 * and recordStart scans upward to the nearest start. RecordStyle's loops step on from there by
 * rowsPerRecord, so they take records to lie back to back.
 */
#include "work/RecordSheet.h"

#include "text/TextUtil.h"

#include <algorithm>

namespace zelbor::work {

using namespace recordcolumn;

qint32 leadingNumber(const QString& text) {
    // Reads an optional sign and ASCII digits after trimming and ignores what follows: " 12abc"
    // gives 12 and "-3" gives -3, while a full-width digit or a bare sign gives 0.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    if (end == digits)
        return 0;
    bool ok = false;
    const qlonglong value = trimmed.left(end).toLongLong(&ok);
    if (!ok)
        return 0;
    // A value outside the 32-bit range is clamped, so "3000000000" gives 2147483647; a digit
    // string too long for toLongLong gives 0.
    return static_cast<qint32>(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
}

bool isRecordStart(const RecordSheet& sheet, int row) {
    return leadingNumber(sheet.text(row, rowInRecord)) == 1;
}

int recordStart(const RecordSheet& sheet, int row) {
    for (int r = row; r >= 1; --r) {
        if (isRecordStart(sheet, r))
            return r;
    }
    // 0 means no record starts at or above the row.
    return 0;
}

void markChanged(RecordSheet& sheet, int firstRow) {
    // Only the unchanged flag becomes changed; any other flag stays as it is.
    if (sheet.text(firstRow, editFlag).trimmed() == editflag::unchanged)
        sheet.setText(firstRow, editFlag, editflag::changed);
}

bool hasCode(const RecordSheet& sheet, int firstRow) {
    return !text::isBlank(sheet.text(firstRow, code));
}

void writeRibcSide(RecordSheet& sheet, int firstRow, const PickedEntry& entry) {
    for (int line = 0; line < rowsPerRecord; ++line) {
        const int row = firstRow + line;
        const bool first = line == 0;
        sheet.setText(row, ribcName, entry.names[line]);
        sheet.setText(row, ribcSpecification, entry.specifications[line]);
        // Unit, name master and code belong on the first row only, so the lower rows are cleared.
        sheet.setText(row, ribcUnit, first ? entry.unit : QString());
        sheet.setText(row, nameMaster, first ? entry.nameMaster : QString());
        sheet.setText(row, code, first ? entry.code : QString());
    }
}

void RecordStyle::paint(RecordSheet& sheet, int firstRow, bool coded) const {
    const CodeShade shade = coded ? CodeShade::Coded : CodeShade::Uncoded;
    for (const Cells& cells : shadedCells_)
        sheet.shade(firstRow + cells.firstRowOffset, firstRow + cells.lastRowOffset,
                    cells.firstColumn, cells.lastColumn, shade);
}

void RecordStyle::paintRecords(RecordSheet& sheet, int firstRow, int lastRow, bool coded) const {
    // Begins at the start of the record holding firstRow, or row 1 when none is found, and paints
    // each record that begins at or before lastRow.
    for (int row = std::max(recordStart(sheet, firstRow), 1); row <= lastRow; row += rowsPerRecord)
        paint(sheet, row, coded);
}

void RecordStyle::paintByCode(RecordSheet& sheet, int firstRow, int lastRow) const {
    for (int row = std::max(recordStart(sheet, firstRow), 1); row <= lastRow; row += rowsPerRecord)
        paint(sheet, row, hasCode(sheet, row));
}

void RecordStyle::dress(EditableSheet& sheet, int firstRow, int lastRow) const {
    for (int row = std::max(recordStart(sheet, firstRow), 1); row <= lastRow;
         row += rowsPerRecord) {
        separate(sheet, row);
        // Each record is separated, shaded by its code and has its read-only cells protected in
        // turn.
        paint(sheet, row, hasCode(sheet, row));
        for (const Cells& cells : readOnlyCells_)
            sheet.protect(row + cells.firstRowOffset, row + cells.lastRowOffset, cells.firstColumn,
                          cells.lastColumn);
    }
}

void RecordStyle::separate(RecordSheet& sheet, int firstRow) {
    // The separator goes under the record's last row.
    sheet.separate(firstRow + rowsPerRecord - 1);
}

} // namespace zelbor::work
