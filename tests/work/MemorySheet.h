#pragma once

#include "work/RecordSheet.h"

#include <QMap>
#include <QSet>
#include <optional>
#include <utility>

namespace zelbor::test {

// An editor's grid in memory: texts, the code shade of each cell and the separated rows.
class MemorySheet : public work::RecordSheet {
public:
    int rowCount() const override { return rows_; }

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
        for (auto it = separated_.begin(); it != separated_.end();)
            it = *it > rows_ ? separated_.erase(it) : std::next(it);
    }

    int lastDataRow() const override {
        int last = 0;
        for (auto it = texts_.begin(); it != texts_.end(); ++it) {
            if (!it.value().isEmpty())
                last = std::max(last, it.key().first);
        }
        return last;
    }

    QString text(int row, int column) const override { return texts_.value({row, column}); }

    void setText(int row, int column, const QString& text) override {
        if (row >= 1 && row <= rows_)
            texts_.insert({row, column}, text);
    }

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

    std::optional<work::CodeShade> shadeAt(int row, int column) const {
        const auto it = shades_.find({row, column});
        return it == shades_.end() ? std::nullopt : std::optional(*it);
    }
    bool isSeparated(int row) const { return separated_.contains(row); }

private:
    int rows_ = 0;
    QMap<std::pair<int, int>, QString> texts_;
    QMap<std::pair<int, int>, work::CodeShade> shades_;
    QSet<int> separated_;
};

} // namespace zelbor::test
