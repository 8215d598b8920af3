#pragma once

#include "platform/xls/Workbook.h"

#include <memory>
#include <optional>

namespace zelbor::platform::xls {

// Fills one sheet of an .xls (BIFF8) template and saves the result in the same format. Only
// that sheet's cell table, its DIMENSIONS and the shared-string table are written anew; every
// other record and stream of the template is copied as it is (sheet positions fixed up).
//
// Rows and columns count from 0. A cell without an explicit XF keeps the format the template
// gives it: the XF of the template's cell there, else the row's format, else the column's
// (COLINFO), else the default cell format. Cells of the template that are not written stay.
class XlsTemplateWriter {
public:
    XlsTemplateWriter();
    ~XlsTemplateWriter();
    XlsTemplateWriter(const XlsTemplateWriter&) = delete;
    XlsTemplateWriter& operator=(const XlsTemplateWriter&) = delete;

    // Reads the template (a Windows-form or native path) and picks the sheet to fill; the name
    // is compared without regard to case.
    WorkbookStatus open(const QString& templatePath,
                        const QString& sheetName = QStringLiteral("Sheet1"));

    // A text cell, also when the text is all digits.
    WorkbookStatus setText(int row, int column, const QString& text,
                           std::optional<int> xf = std::nullopt);
    WorkbookStatus setNumber(int row, int column, double value,
                             std::optional<int> xf = std::nullopt);

    // Writes the workbook to a temporary file beside the output and renames it into place,
    // so a failure leaves whatever was at the output path before.
    WorkbookStatus save(const QString& outputPath);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace zelbor::platform::xls
