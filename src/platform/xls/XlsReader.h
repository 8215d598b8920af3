#pragma once

#include "platform/xls/Workbook.h"

#include <QStringList>
#include <optional>

namespace zelbor::platform::xls {

// Reads an .xls workbook through FreeXL. Cell values come as the text a spreadsheet shows
// for them: numbers in the General format ("100", "1.5"), dates as "yyyy/mm/dd".
// Rows and columns count from 0.
class XlsReader {
public:
    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // Opens the workbook at a Windows-form or native path and selects its first sheet.
    WorkbookStatus open(const QString& path);
    void close();

    QStringList sheetNames() const { return sheetNames_; }
    WorkbookStatus selectSheet(int index);

    // The selected sheet's extent: one past its last row and column that hold a cell.
    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // nullopt when the cell holds no value (no cell, or a blank one); an empty text is a value.
    std::optional<QString> cellText(int row, int column) const;

private:
    const void* handle_ = nullptr;
    QStringList sheetNames_;
    int rows_ = 0;
    int columns_ = 0;
};

// A number as the General format shows it: up to 15 significant digits, no trailing zeros,
// an exponent ("1E+20") only for very large or small magnitudes.
QString generalNumberText(double value);

} // namespace zelbor::platform::xls
