/*
 * Keeps a RecordSheet's cell texts in one flat row-major vector of rows × columns strings, counted
 * from 1, and ignores shading and separators.
 */
#pragma once

#include "work/RecordSheet.h"

#include <QList>

namespace zelbor::work {

// An editor's grid in memory for work without a window (the command line): the texts only;
// shades and separators are a window's matter.
class PlainSheet : public RecordSheet {
public:
    explicit PlainSheet(int columns) : columns_(columns) {}

    int rowCount() const override { return int(cells_.size() / std::size_t(columns_)); }
    void setRowCount(int rows) override {
        // Row-major order means resizing adds or drops whole rows at the bottom and keeps the
        // rest; a negative count empties the sheet.
        cells_.resize(std::size_t(std::max(rows, 0) * columns_));
    }
    // Scans from the bottom up and returns the first row with any text, or 0 when every cell is
    // empty.
    int lastDataRow() const override {
        for (int row = rowCount(); row >= 1; --row)
            for (int column = 1; column <= columns_; ++column)
                if (!text(row, column).isEmpty())
                    return row;
        return 0;
    }
    QString text(int row, int column) const override {
        // Cells outside the sheet read as empty, and writes to them are dropped.
        return inside(row, column) ? cells_[index(row, column)] : QString();
    }
    void setText(int row, int column, const QString& text) override {
        if (inside(row, column))
            cells_[index(row, column)] = text;
    }
    void shade(int, int, int, int, CodeShade) override {}
    void separate(int) override {}

private:
    bool inside(int row, int column) const {
        return row >= 1 && row <= rowCount() && column >= 1 && column <= columns_;
    }
    std::size_t index(int row, int column) const {
        return std::size_t((row - 1) * columns_ + column - 1);
    }

    int columns_;
    std::vector<QString> cells_;
};

} // namespace zelbor::work
