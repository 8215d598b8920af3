#pragma once

#include "platform/xls/Biff.h"
#include "platform/xls/WorkbookReader.h"

namespace zelbor::platform::xls {

// Reads .xls workbooks of the BIFF8 format (the Workbook stream of a compound file): cells of
// every kind, the shared strings, the cached results of formulas, dates by the number formats,
// merged areas. Encrypted workbooks, older formats (BIFF2 to BIFF7) and chart or macro sheets
// are refused with their own errors.
class XlsReader : public WorkbookReader {
public:
    ~XlsReader() override = default;

    using WorkbookReader::open;
    WorkbookStatus read(const QByteArray& file) override;
    void close() override;
    WorkbookStatus selectSheet(int index) override;

private:
    struct Sheet {
        quint32 position; // of its BOF in the stream
        quint8 kind;      // 0 worksheet, 1 macro sheet, 2 chart
    };

    WorkbookStatus readGlobals();
    WorkbookStatus readCells(biff::RecordReader& records);
    bool readCell(const biff::Record& record, biff::RecordReader& records);
    bool readFormula(const biff::Record& record, biff::RecordReader& records);

    QByteArray file_; // kept: the stream may share its bytes
    QByteArray stream_;
    QList<Sheet> sheets_;
};

} // namespace zelbor::platform::xls
