#pragma once

#include "platform/Interaction.h"

#include <QString>

// The breakdown exchange workbook: the detail and breakdown records of the work database open
// on workConnection, written into a copy of the host's template "内訳書交換書式.xls".
namespace zelbor::work {

// The path the output window starts with: the output folder (shell::ReadOutputFolder), the work
// name (the database name without "C30R_") and ".XLS".
QString DefaultExchangeWorkbookPath(const QString& workDatabase);

// "\ZTK3\UN\SYSTEM\内訳書交換書式.xls" on the drive of hostTopPath.
QString ExchangeTemplatePath();

// "OK": refuses a path whose folder does not exist, else writes the workbook. True when it was
// written (the window closes); false when the window stays.
bool ExportExchangeWorkbook(const QString& path, Prompter& prompter, const Progress& progress);

// Asks before replacing an existing file, refuses an empty work database, fills the template's
// sheet "Sheet1" and saves it at `path`. Whatever stops it leaves `path` as it was.
bool WriteExchangeWorkbook(const QString& path, Prompter& prompter, const Progress& progress);

} // namespace zelbor::work
