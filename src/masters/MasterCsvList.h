#pragma once

#include "text/CsvOutput.h"

#include <QString>

// The master CSV list: the entries of the chosen name master, each with the QUELMAR texts the
// conversion master maps to it, read on masterConnection.
namespace zelbor::masters {

// The whole name master ("全明細出力"), or its entries of one classification ("分類別出力").
struct MasterCsvScope {
    bool byClassification = false;
    qint32 classification = -1; // -1: the editor had none chosen, so "分類別出力" cannot be chosen
};

// The path the list window starts with: hostTopPath and "複合単価名称ﾏｽﾀｰ.csv".
QString DefaultMasterCsvPath();

// "OK" of the list window with WriteMasterCsv as the writer.
text::CsvOutputOutcome OutputMasterCsv(const QString& typedPath, const QString& programFolder,
                                       const MasterCsvScope& scope, Prompter& prompter);

// Lists the first name master of the session's chosenNameMasters.
text::CsvWriteResult WriteMasterCsv(const QString& path, const MasterCsvScope& scope,
                                    Prompter& prompter);

} // namespace zelbor::masters
