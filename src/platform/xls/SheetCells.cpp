#include "platform/xls/SheetCells.h"

#include <algorithm>

namespace zelbor::platform::xls {
namespace {

// Steps the merged areas may take together: far more than any real sheet needs (every cell of
// a full sheet once), few enough to end quickly on areas stacked over one another.
constexpr qint64 mergeBudget = qint64(1) << 25;

} // namespace

void SheetCells::extend(quint32 row, quint16 column) {
    rowCount_ = qMax(rowCount_, row + 1);
    columnCount_ = qMax<quint32>(columnCount_, quint32(column) + 1);
}

void SheetCells::addText(quint32 row, quint16 column, const QString& text) {
    Cell cell{row, column, Kind::Text, NumberShape::General, {}};
    cell.text = quint32(texts_.size());
    texts_.append(text);
    cells_.push_back(cell);
    extend(row, column);
}

void SheetCells::addSharedText(quint32 row, quint16 column, quint32 index) {
    Cell cell{row, column, Kind::SharedText, NumberShape::General, {}};
    cell.text = index;
    cells_.push_back(cell);
    extend(row, column);
}

void SheetCells::addNumber(quint32 row, quint16 column, double value, NumberShape shape) {
    Cell cell{row, column, Kind::Number, shape, {}};
    cell.number = value;
    cells_.push_back(cell);
    extend(row, column);
}

void SheetCells::addBlank(quint32 row, quint16 column) {
    extend(row, column);
}

void SheetCells::addMerge(const CellRange& range) {
    if (range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn)
        merges_.append(range);
}

void SheetCells::clear() {
    const QList<QString>* sharedStrings = sharedStrings_;
    *this = SheetCells();
    sharedStrings_ = sharedStrings;
}

bool SheetCells::finish() {
    const auto byKey = [](const Cell& a, const Cell& b) { return a.key() < b.key(); };
    if (!std::is_sorted(cells_.begin(), cells_.end(), byKey))
        std::stable_sort(cells_.begin(), cells_.end(), byKey);
    std::vector<bool> emptied(cells_.size(), false);
    for (std::size_t i = 0; i + 1 < cells_.size(); ++i)
        emptied[i] = cells_[i].key() == cells_[i + 1].key();
    qint64 budget = mergeBudget;
    for (const CellRange& range : merges_) {
        if (!emptyMergedArea(range, emptied, budget))
            return false;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!emptied[i])
            cells_[kept++] = cells_[i];
    }
    cells_.resize(kept);
    merges_.clear();
    rowStarts_.assign(std::size_t(rowCount_) + 1, 0);
    std::size_t at = 0;
    for (quint32 row = 0; row <= rowCount_; ++row) {
        while (at < cells_.size() && cells_[at].row < row)
            ++at;
        rowStarts_[row] = quint32(at);
    }
    return true;
}

// Marks the cells of a merged area other than its top-left one, row by row through the rows
// that hold cells.
bool SheetCells::emptyMergedArea(const CellRange& range, std::vector<bool>& emptied,
                                 qint64& budget) const {
    const auto keyLess = [](const Cell& cell, quint64 key) { return cell.key() < key; };
    for (quint64 row = range.firstRow; row <= range.lastRow;) {
        if (--budget < 0)
            return false;
        auto at =
            std::lower_bound(cells_.begin(), cells_.end(), row << 16 | range.firstColumn, keyLess);
        if (at == cells_.end() || at->row > range.lastRow)
            break;
        row = at->row;
        for (; at != cells_.end() && at->row == row && at->column <= range.lastColumn; ++at) {
            if (--budget < 0)
                return false;
            if (at->column >= range.firstColumn &&
                (row != range.firstRow || at->column != range.firstColumn))
                emptied[std::size_t(at - cells_.begin())] = true;
        }
        ++row;
    }
    return true;
}

std::optional<QString> SheetCells::text(quint32 row, quint32 column) const {
    if (row >= rowCount_ || column >= columnCount_ || row + 1 >= rowStarts_.size())
        return std::nullopt;
    const auto end = cells_.begin() + rowStarts_[row + 1];
    const auto at =
        std::lower_bound(cells_.begin() + rowStarts_[row], end, column,
                         [](const Cell& cell, quint32 wanted) { return cell.column < wanted; });
    if (at == end || at->column != column)
        return std::nullopt;
    switch (at->kind) {
    case Kind::Text:
        return texts_[at->text];
    case Kind::SharedText:
        return sharedStrings_->at(at->text);
    case Kind::Number:
        break;
    }
    return numberText(at->number, at->shape, dates1904_);
}

} // namespace zelbor::platform::xls
