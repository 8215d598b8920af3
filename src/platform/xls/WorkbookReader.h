#pragma once

#include "platform/xls/SheetCells.h"
#include "platform/xls/Workbook.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <optional>

namespace zelbor::platform::xls {

// The largest workbook file the readers take: far beyond any code table, small enough that
// a file and what is read from it fit into memory.
inline constexpr qint64 maxWorkbookFileSize = qint64(256) << 20;

// Reads the cells of one sheet of a workbook at a time. A cell's value comes as the text a
// spreadsheet shows for it: numbers in the General format ("100", "1.5"), dates as
// "yyyy/mm/dd", booleans as TRUE or FALSE, formulas as their last result. Rows and columns
// count from 0. The file is taken as untrusted: a damaged one is refused, never read past.
class WorkbookReader {
public:
    WorkbookReader() = default;
    virtual ~WorkbookReader() = default;
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    // Opens the workbook at a Windows-form or native path and selects its first sheet. A
    // failure's detail says what is wrong with the file (the format version of an old
    // workbook, the sheet that is no worksheet), not the path.
    WorkbookStatus open(const QString& path);
    // The same from the bytes of a file. The reader keeps a share of them: bytes lent through
    // QByteArray::fromRawData must outlive it.
    virtual WorkbookStatus read(const QByteArray& file) = 0;
    virtual void close() = 0;

    // Every sheet of the workbook in its order, charts and macro sheets included.
    QStringList sheetNames() const { return sheetNames_; }
    // A worksheet only (NotAWorksheet for a chart or macro sheet).
    virtual WorkbookStatus selectSheet(int index) = 0;

    // The selected sheet's extent: one past its last row and column that hold a cell.
    int rowCount() const { return int(cells_.rowCount()); }
    int columnCount() const { return int(cells_.columnCount()); }

    // nullopt when the cell holds no value (no cell, a blank one, one covered by a merged
    // area); an empty text is a value.
    std::optional<QString> cellText(int row, int column) const {
        if (row < 0 || column < 0)
            return std::nullopt;
        return cells_.text(quint32(row), quint32(column));
    }

protected:
    // Forgets the workbook: its sheets, strings, formats and the selected sheet's cells.
    void forgetWorkbook() {
        sheetNames_.clear();
        sharedStrings_.clear();
        styleShapes_.clear();
        dates1904_ = false;
        cells_.clear();
    }
    // How the cell styles (XFs) show a number: by the format the workbook defines under their
    // format number, else by the built-in format of that number.
    void setNumberFormats(const QHash<int, NumberShape>& defined, const QList<int>& styleFormats) {
        styleShapes_.clear();
        for (int format : styleFormats)
            styleShapes_.append(defined.contains(format) ? defined.value(format)
                                                         : shapeOfBuiltInFormat(format));
    }
    NumberShape shapeOfStyle(qsizetype style) const {
        return style >= 0 && style < styleShapes_.size() ? styleShapes_[style]
                                                         : NumberShape::General;
    }
    // Empties the cells for the next sheet to be read.
    void startSheet() {
        cells_.clear();
        cells_.setDates1904(dates1904_);
        cells_.setSharedStrings(&sharedStrings_);
    }

    QStringList sheetNames_;
    QList<QString> sharedStrings_;
    bool dates1904_ = false;
    SheetCells cells_;

private:
    QList<NumberShape> styleShapes_;
};

} // namespace zelbor::platform::xls
