#pragma once

#include "data/Breakdown.h"
#include "platform/Interaction.h"
#include "suggest/MasterIndexes.h"
#include "work/RecordSheet.h"

#include <QList>
#include <functional>
#include <optional>

// Ranked code suggestions for the detail lines of a work database that have no code: which
// lines, their texts as the suggestions compare them, and a suggestion turned into the entry a
// pick in the master reference window gives.
namespace zelbor::work {

struct LineToSuggest {
    int firstRow = 0; // the head record's first row in the sheet
    QString key; // 階層コード１ and 第１階層１ … 第８階層１, joined by commas
    suggest::Texts texts;
};

// The QUELMAR texts of the record starting at the row: 部位名 and the two name lines, the three
// specification lines, the unit.
suggest::Texts lineTexts(const RecordSheet& sheet, int firstRow);

// The heads of the sheet's detail groups that have no code and take one (a breakdown parent
// does not: its breakdown lines do).
QList<LineToSuggest> uncodedLines(const RecordSheet& sheet);

// The ranked entry in the form the reference window hands over.
PickedEntry pickedEntry(const suggest::Entry& entry);

// The indexes of the work database's name masters, ready: the masters chosen at its import in
// their priority order. nullopt on a database error (the error report has been shown).
std::optional<QList<suggest::ChosenMaster>> prepareSuggestions();

// Tells the indexes about the codes the records starting at these rows were saved with, so the
// next suggestion knows them without reading the master again. Call after a committed save.
void noteSavedCodes(const RecordSheet& sheet, const QList<int>& firstRows);

// Every view the work data editor shows of the open work database, loaded in turn into the
// sheet: each summary record's detail lines, then the breakdown lines below each of their
// breakdown parents. `visit` may change and save the sheet; false from it stops the walk.
// False on a database error (left on workConnection) or when stopped.
bool forEachView(RecordSheet& sheet, const std::function<bool(RecordSheet&)>& visit);

} // namespace zelbor::work
