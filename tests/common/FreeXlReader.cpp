#include "FreeXlReader.h"

#include "platform/xls/CellText.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

namespace zelbor::test {

using platform::xls::WorkbookError;
using platform::xls::WorkbookStatus;

FreeXlReader::~FreeXlReader() {
    close();
}

void FreeXlReader::close() {
    if (handle_)
        freexl_close(handle_);
    // Cleared after freexl_close, so a later close or the destructor does not close the same
    // handle again.
    handle_ = nullptr;
    sheetNames_.clear();
    rows_ = columns_ = 0;
}

WorkbookStatus FreeXlReader::open(const QString& path) {
    close();
    const platform::ResolvedPath resolved = platform::DriveMap::resolve(path);
    if (resolved.error != platform::FileError::None)
        return WorkbookStatus::fileFailure(resolved.error, path);
    if (!QFileInfo(resolved.local).isFile())
        return WorkbookStatus::fileFailure(platform::FileError::NotFound, path);
    // encodeName gives the local 8-bit file name that the C API expects.
    const int opened = freexl_open(QFile::encodeName(resolved.local).constData(), &handle_);
    if (opened != FREEXL_OK) {
        close();
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       path + QStringLiteral(" (FreeXL error %1)").arg(opened));
    }
    unsigned int info = 0;
    // If the password query itself fails, the workbook is treated as not encrypted.
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        close();
        return WorkbookStatus::failure(WorkbookError::Encrypted, path);
    }
    unsigned int sheetCount = 0;
    // The result is not checked; if the call fails, sheetCount stays 0 and open ends with the
    // no-sheet error below.
    freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
        sheetNames_.append(QString::fromUtf8(name));
    }
    if (sheetNames_.isEmpty()) {
        close();
        return WorkbookStatus::failure(WorkbookError::NotAWorkbook,
                                       path + QStringLiteral(": no sheet"));
    }
    // Whatever selecting sheet 0 returns becomes open's result.
    return selectSheet(0);
}

WorkbookStatus FreeXlReader::selectSheet(int index) {
    // Reset first, so a failed selection makes cellText return nullopt for every cell.
    rows_ = columns_ = 0;
    if (!handle_ || index < 0 || index >= sheetNames_.size() ||
        freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
        return WorkbookStatus::failure(WorkbookError::NoSuchSheet,
                                       QStringLiteral("sheet %1").arg(index + 1));
    unsigned int rows = 0;
    unsigned short columns = 0;
    // If the size cannot be read, the sheet stays selected at 0 by 0 and success is still
    // returned.
    if (freexl_worksheet_dimensions(handle_, &rows, &columns) == FREEXL_OK) {
        rows_ = int(rows);
        columns_ = columns;
    }
    return WorkbookStatus::success();
}

// Row and column are zero-based. The result is nullopt outside the sheet, on a read error, and for
// any cell type not handled below.
std::optional<QString> FreeXlReader::cellText(int row, int column) const {
    if (!handle_ || row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return std::nullopt;
    FreeXL_CellValue value;
    if (freexl_get_cell_value(handle_, unsigned(row), static_cast<unsigned short>(column),
                              &value) != FREEXL_OK)
        return std::nullopt;
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // Doubles are shown through generalNumberText instead of QString::number.
        return platform::xls::generalNumberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(value.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        // FreeXL writes dates as yyyy-mm-dd.
        return QString::fromUtf8(value.value.text_value).replace(u'-', u'/');
    default:
        return std::nullopt;
    }
}

} // namespace zelbor::test
