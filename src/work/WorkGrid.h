#pragma once

#include "data/Breakdown.h"
#include "platform/Interaction.h"
#include "work/RecordSheet.h"
#include "work/WorkCsvList.h"

#include <QList>
#include <QString>
#include <array>

// The work data editor's grid: 28 columns, one detail record on three rows, detail groups
// coloured by their head record's code, and the two views it is filled for.
namespace zelbor::work {

namespace workcolumn {
using namespace recordcolumn;
constexpr int icon = 1;                 // the breakdown icon on a breakdown parent's first row
constexpr int loadedName = 13;          // the loaded value of column 6
constexpr int loadedSpecification = 14; // of column 7
constexpr int loadedUnit = 15;          // of column 8, first row
constexpr int loadedNameMaster = 16;    // of column 9, first row
constexpr int loadedCode = 17;          // of column 10, first row
constexpr int levelCode = 18;           // 階層コード１ on every row
constexpr int firstPath = 19;           // 第１階層１ … 第８階層１ in 19 to 26
constexpr int breakdownParent = 27;     // "1" on the first row of a breakdown parent
constexpr int groupHead = 28;           // "1" on the first row of a detail group
constexpr int count = 28;
} // namespace workcolumn

// Columns 6 to 10 of every row of a record take the code shade of its detail group.
const RecordStyle& workRecordStyle();

// How many rows the grid grows by while it is filled.
constexpr int gridGrowth = 1000;

// The level view shows the detail lines below the chosen summary records (those with detail
// lines directly below them); the breakdown view the breakdown records below one detail.
// Both return false on a database error (left on workConnection); the sheet is then empty.
bool LoadLevelView(RecordSheet& sheet, const QList<data::HierarchyKey>& levels,
                   const Progress& progress);
bool LoadBreakdownView(RecordSheet& sheet, const data::HierarchyKey& parent,
                       const Progress& progress);

// The hierarchy key of the record on that row (columns 18 to 26).
data::HierarchyKey recordKey(const RecordSheet& sheet, int row);

// The QUELMAR texts of the record that starts at the row: columns 2 to 5 of its three rows,
// for the breakdown band.
std::array<std::array<QString, 4>, rowsPerRecord> quelmarTexts(const RecordSheet& sheet,
                                                               int firstRow);

// The summary record whose lines are shown (the parent of the first record), as the CSV list
// takes it; level 0 when the sheet is empty.
WorkCsvScope shownLevel(const RecordSheet& sheet);

} // namespace zelbor::work
