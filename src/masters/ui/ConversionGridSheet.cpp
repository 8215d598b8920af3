/*
 * Adapts a ui::SpreadGrid to work::EditableSheet by passing each call to the referenced grid,
 * which must outlive the sheet. Only three calls do more than forward. shade picks light yellow
 * for Coded and light green for anything else. separate draws a bottom border across one row.
 * protect locks a block of cells.
 */
#include "masters/ui/ConversionGridSheet.h"

#include "ui/Colors.h"
#include "ui/SpreadGrid.h"

namespace zelbor::masters {

int ConversionGridSheet::rowCount() const {
    return grid_.rowCount();
}

void ConversionGridSheet::setRowCount(int rows) {
    grid_.setRowCount(rows);
}

int ConversionGridSheet::lastDataRow() const {
    return grid_.lastDataRow();
}

QString ConversionGridSheet::text(int row, int column) const {
    return grid_.text(row, column);
}

void ConversionGridSheet::setText(int row, int column, const QString& text) {
    grid_.setText(row, column, text);
}

void ConversionGridSheet::shade(int firstRow, int lastRow, int firstColumn, int lastColumn,
                                work::CodeShade shade) {
    // The block is built as first row, first column, last row, last column. This differs from the
    // method's own parameter order, which gives the row range and then the column range.
    grid_.setBackground({firstRow, firstColumn, lastRow, lastColumn},
                        ui::colorFromBgr(shade == work::CodeShade::Coded ? ui::kLightYellowBgr
                                                                         : ui::kLightGreenBgr));
}

void ConversionGridSheet::separate(int row) {
    grid_.setBorders(ui::CellBlock::rows(row, row), ui::Border::Bottom);
}

void ConversionGridSheet::insertRows(int beforeRow, int count) {
    grid_.insertRows(beforeRow, count);
}

void ConversionGridSheet::removeRows(int firstRow, int count) {
    grid_.removeRows(firstRow, count);
}

void ConversionGridSheet::protect(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    grid_.setLocked({firstRow, firstColumn, lastRow, lastColumn}, true);
}

} // namespace zelbor::masters
