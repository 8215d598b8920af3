#pragma once

#include "platform/xls/Workbook.h"

#include <QStringList>
#include <optional>

namespace zelbor::test {

// FreeXL, a reader none of us wrote, as a peer: tests and benchmarks read what the writer wrote
// with it, and time our reader against it. Values come as the product's reader gives them
// (numbers in the General format, dates "yyyy/mm/dd"); FreeXL gives formulas no value.
class FreeXlReader {
public:
    FreeXlReader() = default;
    ~FreeXlReader();
    FreeXlReader(const FreeXlReader&) = delete;
    FreeXlReader& operator=(const FreeXlReader&) = delete;

    platform::xls::WorkbookStatus open(const QString& path);
    void close();

    QStringList sheetNames() const { return sheetNames_; }
    platform::xls::WorkbookStatus selectSheet(int index);
    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    std::optional<QString> cellText(int row, int column) const;

private:
    const void* handle_ = nullptr;
    QStringList sheetNames_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace zelbor::test
