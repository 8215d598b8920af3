#pragma once

#include "platform/xls/CellText.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace zelbor::platform::xls {

struct CellRange {
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint16 firstColumn = 0;
    quint16 lastColumn = 0;
};

// The values of one sheet, found by position. Cells come in any order; of two at one position
// the one added last counts.
class SheetCells {
public:
    void setDates1904(bool dates1904) { dates1904_ = dates1904; }
    // The workbook's shared strings, which addSharedText refers to; they must outlive the cells.
    void setSharedStrings(const QList<QString>* strings) { sharedStrings_ = strings; }
    void addText(quint32 row, quint16 column, const QString& text);
    void addSharedText(quint32 row, quint16 column, quint32 index);
    void addNumber(quint32 row, quint16 column, double value, NumberShape shape);
    // A cell without a value: it only extends the sheet.
    void addBlank(quint32 row, quint16 column);
    void addMerge(const CellRange& range);

    // Puts the cells in order and empties every cell of a merged area but its top-left one;
    // false when merged areas overlap so much that this would not end in reasonable time.
    bool finish();
    void clear();

    std::optional<QString> text(quint32 row, quint32 column) const;
    // One past the last row and column that hold a cell, with a value or without.
    quint32 rowCount() const { return rowCount_; }
    quint32 columnCount() const { return columnCount_; }

private:
    enum class Kind : quint8 { Number, Text, SharedText };

    struct Cell {
        quint32 row;
        quint16 column;
        Kind kind;
        NumberShape shape;
        union {
            double number;
            quint32 text; // index into texts_ or the shared strings
        };

        quint64 key() const { return quint64(row) << 16 | column; }
    };

    void extend(quint32 row, quint16 column);
    bool emptyMergedArea(const CellRange& range, std::vector<bool>& emptied, qint64& budget) const;

    std::vector<Cell> cells_;
    std::vector<quint32> rowStarts_; // where each row's cells begin, one past the last row too
    QList<QString> texts_;
    const QList<QString>* sharedStrings_ = nullptr;
    QList<CellRange> merges_;
    quint32 rowCount_ = 0;
    quint32 columnCount_ = 0;
    bool dates1904_ = false;
};

} // namespace zelbor::platform::xls
