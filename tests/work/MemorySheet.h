/*
 * Stands in for the editor's grid as an EditableSheet that the record editing code can write to,
 * keeping everything in maps keyed by 1-based row and column. Texts, code shades and protected
 * flags share one key shape, and separated rows form a set of row numbers. Row inserts and
 * removals shift all four together through moveRows, so cell state stays with its row. Tests read
 * the state back through text, shadeAt, isSeparated and isProtected.
 */
#pragma once

#include "work/RecordSheet.h"

#include <QMap>
#include <QSet>
#include <optional>
#include <utility>

namespace zelbor::test {

// An editor's grid in memory: texts, the code shade of each cell, the separated rows and the
// cells the person cannot type into.
class MemorySheet : public work::EditableSheet {
public:
    int rowCount() const override { return rows_; }

    // A negative count is clamped to 0; cells and separations in rows past the new count are
    // dropped, while a row equal to the count stays.
    void setRowCount(int rows) override {
        rows_ = std::max(rows, 0);
        const auto beyond = [this](const auto& map) {
            auto copy = map;
            for (auto it = copy.begin(); it != copy.end();)
                it = it.key().first > rows_ ? copy.erase(it) : std::next(it);
            return copy;
        };
        texts_ = beyond(texts_);
        shades_ = beyond(shades_);
        protected_ = beyond(protected_);
        separated_.removeIf([this](int row) { return row > rows_; });
    }

    // Returns 0 when no row has non-empty text; shades and protection do not make a row count as
    // data.
    int lastDataRow() const override {
        int last = 0;
        for (auto it = texts_.begin(); it != texts_.end(); ++it) {
            if (!it.value().isEmpty())
                last = std::max(last, it.key().first);
        }
        return last;
    }

    QString text(int row, int column) const override { return texts_.value({row, column}); }

    // Writes outside rows 1 to rowCount are ignored, so rows must exist before text goes into
    // them.
    void setText(int row, int column, const QString& text) override {
        if (row >= 1 && row <= rows_)
            texts_.insert({row, column}, text);
    }

    // Only lastRow is clamped to the row count; columns and firstRow are taken as given.
    void shade(int firstRow, int lastRow, int firstColumn, int lastColumn,
               work::CodeShade shade) override {
        for (int row = firstRow; row <= std::min(lastRow, rows_); ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                shades_.insert({row, column}, shade);
        }
    }

    void separate(int row) override {
        if (row >= 1 && row <= rows_)
            separated_.insert(row);
    }

    // Rows from beforeRow down move by count, so insertRows(3, 2) moves row 3 to row 5 and leaves
    // rows 3 and 4 empty.
    void insertRows(int beforeRow, int count) override {
        rows_ += count;
        moveRows(beforeRow, count);
    }

    // The removed rows are dropped before the shift; shifting first would move later rows onto the
    // removed numbers, where they would be dropped too. removeRows(2, 3) drops rows 2 to 4 and
    // moves row 5 to row 2.
    void removeRows(int firstRow, int count) override {
        const auto inRemoved = [&](int row) { return row >= firstRow && row < firstRow + count; };
        const auto dropRemoved = [&](auto& map) {
            for (auto it = map.begin(); it != map.end();)
                it = inRemoved(it.key().first) ? map.erase(it) : std::next(it);
        };
        dropRemoved(texts_);
        dropRemoved(shades_);
        dropRemoved(protected_);
        separated_.removeIf(inRemoved);
        moveRows(firstRow + count, -count);
        rows_ -= count;
    }

    void protect(int firstRow, int lastRow, int firstColumn, int lastColumn) override {
        for (int row = firstRow; row <= std::min(lastRow, rows_); ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                protected_.insert({row, column}, true);
        }
    }

    std::optional<work::CodeShade> shadeAt(int row, int column) const {
        const auto it = shades_.find({row, column});
        return it == shades_.end() ? std::nullopt : std::optional(*it);
    }
    bool isSeparated(int row) const { return separated_.contains(row); }
    bool isProtected(int row, int column) const { return protected_.contains({row, column}); }

private:
    // Rows from `from` on move by `by`.
    template <typename Map> static Map movedKeys(const Map& map, int from, int by) {
        Map moved;
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto key = it.key();
            if (key.first >= from)
                key.first += by;
            moved.insert(key, it.value());
        }
        return moved;
    }

    static QSet<int> movedRows(const QSet<int>& rows, int from, int by) {
        QSet<int> moved;
        for (int row : rows)
            moved.insert(row >= from ? row + by : row);
        return moved;
    }

    void moveRows(int from, int by) {
        texts_ = movedKeys(texts_, from, by);
        shades_ = movedKeys(shades_, from, by);
        protected_ = movedKeys(protected_, from, by);
        separated_ = movedRows(separated_, from, by);
    }

    int rows_ = 0;
    QMap<std::pair<int, int>, QString> texts_;
    QMap<std::pair<int, int>, work::CodeShade> shades_;
    QSet<int> separated_;
    QMap<std::pair<int, int>, bool> protected_;
};

} // namespace zelbor::test
