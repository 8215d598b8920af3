#pragma once

#include "platform/DriveMap.h"

#include <QString>

// What the .xls reader and the template writer share: the limits of a BIFF8 sheet and how a
// failure is reported.
namespace zelbor::platform::xls {

inline constexpr int maxRows = 65536;
inline constexpr int maxColumns = 256;
inline constexpr int maxTextLength = 32767;

enum class WorkbookError {
    None,
    FileError,    // the file could not be read or written; see WorkbookStatus::fileError
    NotAWorkbook, // no compound file, no BIFF8 workbook stream, or broken records
    Unsupported,  // an encrypted workbook, or one older than BIFF8
    NoSuchSheet,  // no sheet of that name or index
    OutOfRange,   // a cell beyond the 65,536 rows or 256 columns of a sheet
    InvalidValue, // a text longer than a cell holds, a number a cell cannot hold, an unknown XF
    CellIsAnchor, // the cell carries a shared formula, array or table other cells rely on
};

struct WorkbookStatus {
    WorkbookError error = WorkbookError::None;
    FileError fileError = FileError::None;
    QString detail; // for logs and messages: which file, cell or record

    bool ok() const { return error == WorkbookError::None; }

    static WorkbookStatus success() { return {}; }
    static WorkbookStatus failure(WorkbookError error, const QString& detail) {
        return {error, FileError::None, detail};
    }
    static WorkbookStatus fileFailure(FileError fileError, const QString& path) {
        return {WorkbookError::FileError, fileError, path};
    }
};

// One line for a log or a message: the kind of failure and its detail.
QString describe(const WorkbookStatus& status);

} // namespace zelbor::platform::xls
