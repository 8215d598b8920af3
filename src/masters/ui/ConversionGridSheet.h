#pragma once

#include "work/RecordSheet.h"

namespace zelbor::ui {
class SpreadGrid;
}

namespace zelbor::masters {

// The conversion master editor's grid as its commands see it: the code shades become the
// grid's light yellow and light green, a record's line the solid line under its last row, and
// read-only cells locked cells of the protected grid.
class ConversionGridSheet : public work::EditableSheet {
public:
    explicit ConversionGridSheet(ui::SpreadGrid& grid) : grid_(grid) {}

    int rowCount() const override;
    void setRowCount(int rows) override;
    int lastDataRow() const override;
    QString text(int row, int column) const override;
    void setText(int row, int column, const QString& text) override;
    void shade(int firstRow, int lastRow, int firstColumn, int lastColumn,
               work::CodeShade shade) override;
    void separate(int row) override;
    void insertRows(int beforeRow, int count) override;
    void removeRows(int firstRow, int count) override;
    void protect(int firstRow, int lastRow, int firstColumn, int lastColumn) override;

private:
    ui::SpreadGrid& grid_;
};

} // namespace zelbor::masters
