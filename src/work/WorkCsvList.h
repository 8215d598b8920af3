#pragma once

#include "text/CsvOutput.h"

#include <QString>
#include <array>

// The work data CSV list: the detail and breakdown records of the work database open on
// workConnection, with their QUELMAR texts and the RIBC code and names given to them.
namespace zelbor::work {

// Which records the list takes: every detail ("全明細出力"), or those below one summary record
// ("工種別出力"), named by its level code and path numbers as the editor hands them over.
struct WorkCsvScope {
    bool byLevel = false;
    qint32 level = 0; // 0: the editor showed no lines, so "工種別出力" cannot be chosen
    std::array<qint32, 8> path{};
};

// The path the list window starts with: hostTopPath, the work name and ".csv".
QString DefaultWorkCsvPath(const QString& workDatabase);

// "OK" of the list window with WriteWorkCsv as the writer.
text::CsvOutputOutcome OutputWorkCsv(const QString& typedPath, const QString& programFolder,
                                     const WorkCsvScope& scope, Prompter& prompter);

text::CsvWriteResult WriteWorkCsv(const QString& path, const WorkCsvScope& scope,
                                  Prompter& prompter);

} // namespace zelbor::work
