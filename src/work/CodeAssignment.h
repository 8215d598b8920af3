#pragma once

#include "platform/Interaction.h"
#include "work/RecordSheet.h"

#include <optional>

// The commands that change the RIBC side of the work data editor's lines, and the save that
// writes the changes back and registers the codes for later imports.
namespace zelbor::work {

// First and last grid row of a detail group; first is 0 when no group holds the row.
struct DetailGroup {
    int first = 0;
    int last = 0;
};
DetailGroup FindDetailGroup(const RecordSheet& sheet, int row);

// Marks the record changed when a cell of its RIBC side differs from the value it was loaded
// (or last saved) with.
void CompareWithLoaded(RecordSheet& sheet, int firstRow);

// "複合単価ｺｰﾄﾞｸﾘｱ": the RIBC side of the active row's group falls back to its QUELMAR texts
// with the unit translated through 単位TBL, and the head record loses its code. False when
// the unit list could not be read (the error has been shown) and nothing changed.
bool ClearCode(RecordSheet& sheet, int activeRow);

// The master reference window's "OK": the entry goes to the head record of the active row's
// group and the other records of the group lose their RIBC side. A group whose head has a
// breakdown below it is refused with the warning. True when the group changed.
bool ApplyPickedEntry(RecordSheet& sheet, int activeRow, const std::optional<PickedEntry>& entry,
                      Prompter& prompter);

// Writes every changed record to 変換ワークTBL and registers each code in 変換TBL, all in one
// transaction on each database. Only when both committed do the records count as unchanged
// again, with what was saved as their loaded values; on a failure the database error has been
// shown, nothing was kept and the records stay changed. True when saved (or nothing to save).
bool SaveChanges(RecordSheet& sheet, const Progress& progress);

// Records the record's QUELMAR texts and code as a conversion of its name master: the row
// with the same search keys is updated, or a new one is added when the code is in 名称TBL.
// False on a database error (left on masterConnection).
bool RegisterConversion(const RecordSheet& sheet, int firstRow);

} // namespace zelbor::work
