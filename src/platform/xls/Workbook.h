#pragma once

#include "platform/DriveMap.h"

#include <QString>

// What the workbook readers and the template writer share: the limits of a BIFF8 sheet and how
// a failure is reported.
namespace zelbor::platform::xls {

inline constexpr int maxRows = 65536;
inline constexpr int maxColumns = 256;
inline constexpr int maxTextLength = 32767;

enum class WorkbookError {
    None,
    FileError,     // the file could not be read or written; see WorkbookStatus::fileError
    NotAWorkbook,  // no compound file or zip package, no workbook in it, or damaged contents
    Encrypted,     // protected by a password (FILEPASS, or an encrypted package)
    OldFormat,     // a workbook older than BIFF8; the detail names its version
    NotAWorksheet, // the sheet is a chart or macro sheet
    TooLarge,      // a file or a part of it larger than a reader takes
    NoSuchSheet,   // no sheet of that name or index
    OutOfRange,    // a cell beyond the 65,536 rows or 256 columns of a sheet
    InvalidValue,  // a text longer than a cell holds, a number a cell cannot hold, an unknown XF
    CellIsAnchor,  // the cell carries a shared formula, array or table other cells rely on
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
