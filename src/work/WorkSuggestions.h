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

// The line of the detail group that holds the row, when it has no code and takes one.
std::optional<LineToSuggest> uncodedLineAt(const RecordSheet& sheet, int row);

// The ranked entry in the form the reference window hands over.
PickedEntry pickedEntry(const suggest::Entry& entry);

// The line's QUELMAR names and specifications on one line.
QString quelmarTexts(const LineToSuggest& line);
// The entry's RIBC names and specifications on one line.
QString ribcTexts(const suggest::Entry& entry);
// A candidate as one line of text: score, RIBC names and specifications, unit, code.
QString describeCandidate(const suggest::RankedEntry& candidate);

struct LineCandidates {
    LineToSuggest line;
    QList<suggest::RankedEntry> ranked; // best first, never empty
};
// The best `top` candidates of every uncoded line of the sheet, in the sheet's order; lines
// without a candidate are left out. The masters must have been prepared.
QList<LineCandidates> suggestForSheet(const RecordSheet& sheet,
                                      const QList<suggest::ChosenMaster>& masters, int top);

struct AcceptedSuggestion {
    int firstRow = 0; // the line's head record
    suggest::Entry entry;
};
// Applies each accepted candidate to its line as a pick in the reference window does (the
// lines change; saving writes them). The first rows of the lines that took their code.
QList<int> applySuggestions(RecordSheet& sheet, const QList<AcceptedSuggestion>& accepted,
                            Prompter& prompter);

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
