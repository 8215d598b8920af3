/*
 * Finds the detail lines of a sheet that still need a code, turns their texts into the suggestion
 * engine's input, and applies or records the codes taken. uncodedLines and uncodedLineAt both pick
 * heads with takesSuggestion and package them through lineAt. suggestForSheet passes each line to
 * the shared master indexes, which prepareSuggestions must first have readied with the masters it
 * returns. applySuggestions writes picks through ApplyPickedEntry, and after a save noteSavedCodes
 * passes the saved codes back to the same indexes. forEachView walks the summary levels and their
 * breakdowns, loading each view into one sheet before calling the visitor.
 */
#include "work/WorkSuggestions.h"

#include "data/Connections.h"
#include "text/TextUtil.h"
#include "work/CodeAssignment.h"
#include "work/WorkGrid.h"
#include "work/WorkLevels.h"

namespace zelbor::work {

using namespace workcolumn;

// The name texts are 部位名 and the name column from the first row plus the name column from the
// second row. The specification texts come from rows firstRow to firstRow+2, and the unit comes
// only from the first row, so the record is read over three rows.
suggest::Texts lineTexts(const RecordSheet& sheet, int firstRow) {
    return {{sheet.text(firstRow, partName), sheet.text(firstRow, name),
             sheet.text(firstRow + 1, name)},
            {sheet.text(firstRow, specification), sheet.text(firstRow + 1, specification),
             sheet.text(firstRow + 2, specification)},
            sheet.text(firstRow, unit)};
}

namespace {

// A row takes a suggestion only when three things hold: its group head column reads 1, it is not
// marked as a breakdown parent, and its code cell is blank.
bool takesSuggestion(const RecordSheet& sheet, int row) {
    return leadingNumber(sheet.text(row, groupHead)) == 1 &&
           leadingNumber(sheet.text(row, breakdownParent)) != 1 &&
           text::isBlank(sheet.text(row, code));
}

// The key is the head row's recordKey in text form, for example "2,3,1,0,0,0,0,0,0".
LineToSuggest lineAt(const RecordSheet& sheet, int firstRow) {
    return {firstRow, levelKeyText(recordKey(sheet, firstRow)), lineTexts(sheet, firstRow)};
}

// This is a template so it serves both the line's text arrays and the entry's name and spec lists.
// Blank lines are dropped, the rest are trimmed and joined by one space: "  壁 ", "" and "塗装" give
// "壁 塗装". When every line is blank the result is an empty string.
template <typename Lines> QString joinedLines(const Lines& lines) {
    QStringList kept;
    for (const QString& line : lines)
        if (!text::isBlank(line))
            kept.append(line.trimmed());
    return kept.join(u' ');
}

// With no specification text the names stand alone; otherwise the two are joined by " ／ ". Empty
// names with specifications give text that starts with the separator.
QString namesAndSpecifications(const QString& names, const QString& specifications) {
    return specifications.isEmpty() ? names : names + QStringLiteral(" ／ ") + specifications;
}

} // namespace

// Every row from 1 to lastDataRow is tested, not only record starts. Lines come out in sheet
// order.
QList<LineToSuggest> uncodedLines(const RecordSheet& sheet) {
    QList<LineToSuggest> lines;
    const int last = sheet.lastDataRow();
    for (int row = 1; row <= last; ++row)
        if (takesSuggestion(sheet, row))
            lines.append(lineAt(sheet, row));
    return lines;
}

// A group first of 0 means the row belongs to no detail group. The test is made on the head row,
// so any row of a group yields its head's line.
std::optional<LineToSuggest> uncodedLineAt(const RecordSheet& sheet, int row) {
    const DetailGroup group = FindDetailGroup(sheet, row);
    if (group.first == 0 || !takesSuggestion(sheet, group.first))
        return std::nullopt;
    return lineAt(sheet, group.first);
}

// The master number becomes decimal text in nameMaster; the other fields are copied across one to
// one.
PickedEntry pickedEntry(const suggest::Entry& entry) {
    PickedEntry picked;
    picked.names = entry.names;
    picked.specifications = entry.specs;
    picked.unit = entry.unit;
    picked.nameMaster = QString::number(entry.master);
    picked.code = entry.code;
    return picked;
}

QString quelmarTexts(const LineToSuggest& line) {
    return namesAndSpecifications(joinedLines(line.texts.nameLines),
                                  joinedLines(line.texts.specLines));
}

QString ribcTexts(const suggest::Entry& entry) {
    return namesAndSpecifications(joinedLines(entry.names), joinedLines(entry.specs));
}

// A score of 0.8537 prints as "0.854", followed by two spaces and the texts. When the unit is not
// blank, "  [unit]" follows, and the text ends with two spaces and the code.
QString describeCandidate(const suggest::RankedEntry& candidate) {
    const suggest::Entry& entry = candidate.entry;
    QString description =
        QString::number(candidate.score, 'f', 3) + QStringLiteral("  ") + ribcTexts(entry);
    if (!text::isBlank(entry.unit))
        description += QStringLiteral("  [%1]").arg(entry.unit.trimmed());
    return description + QStringLiteral("  ") + entry.code;
}

// uncodedLines returns a temporary list, so iterating it by reference lets each line be moved into
// the result. Dropping empty rankings keeps the rule that ranked is never empty.
QList<LineCandidates> suggestForSheet(const RecordSheet& sheet,
                                      const QList<suggest::ChosenMaster>& masters, int top) {
    QList<LineCandidates> found;
    for (LineToSuggest& line : uncodedLines(sheet)) {
        auto ranked = suggest::masterIndexes().suggest(masters, line.texts, top);
        if (!ranked.isEmpty())
            found.append({std::move(line), std::move(ranked)});
    }
    return found;
}

// Suggestions are applied in the given order. A row enters the result only when ApplyPickedEntry
// reports that it took the code; one that does not is skipped and the rest are still applied.
QList<int> applySuggestions(RecordSheet& sheet, const QList<AcceptedSuggestion>& accepted,
                            Prompter& prompter) {
    QList<int> applied;
    for (const AcceptedSuggestion& suggestion : accepted)
        if (ApplyPickedEntry(sheet, suggestion.firstRow, pickedEntry(suggestion.entry), prompter))
            applied.append(suggestion.firstRow);
    return applied;
}

// readChosenMasters reads from both connections, so on failure the work connection's errors are
// reported if it has any, and otherwise the master connection's. Preparing the indexes uses only
// the master connection, so its errors come from there.
std::optional<QList<suggest::ChosenMaster>> prepareSuggestions() {
    const auto masters =
        suggest::readChosenMasters(data::workConnection(), data::masterConnection());
    if (!masters) {
        data::ReportDatabaseErrors(data::workConnection().errors().isEmpty()
                                       ? data::masterConnection()
                                       : data::workConnection());
        return std::nullopt;
    }
    if (!suggest::masterIndexes().prepare(data::masterConnection(), *masters)) {
        data::ReportDatabaseErrors(data::masterConnection());
        return std::nullopt;
    }
    return masters;
}

// Rows whose code is blank after the save are skipped. The master number is the leading number of
// the nameMaster cell, narrowed to qint16.
void noteSavedCodes(const RecordSheet& sheet, const QList<int>& firstRows) {
    for (const int row : firstRows) {
        const QString codeText = sheet.text(row, code);
        if (text::isBlank(codeText))
            continue;
        suggest::masterIndexes().noteConversion(data::masterConnection(),
                                                qint16(leadingNumber(sheet.text(row, nameMaster))),
                                                codeText, lineTexts(sheet, row));
    }
}

bool forEachView(RecordSheet& sheet, const std::function<bool(RecordSheet&)>& visit) {
    const auto levels = LoadLevelLists();
    if (!levels)
        return false;
    const Progress quiet;
    for (const QList<LevelEntry>& list : *levels) {
        for (const LevelEntry& level : list) {
            const auto key = parseLevelKey(level.key);
            // An entry is skipped when no detail lines hang below it or when its key text does not
            // parse.
            if (!level.hasDetails || !key)
                continue;
            // Each summary entry gets a level view of its own key alone, and visit runs on that
            // view before the breakdown parents are gathered, so the parents come from the rows as
            // visit left them.
            if (!LoadLevelView(sheet, {*key}, quiet) || !visit(sheet))
                return false;
            // The parent keys are collected first because each LoadBreakdownView replaces the
            // sheet's rows; after the first load the level view's rows are gone. Every row is
            // checked, not only record starts.
            QList<data::HierarchyKey> parents;
            for (int row = 1; row <= sheet.lastDataRow(); ++row)
                if (leadingNumber(sheet.text(row, breakdownParent)) == 1)
                    parents.append(recordKey(sheet, row));
            // The walk goes one level deep: breakdown parents that show up inside a breakdown view
            // are not followed.
            for (const data::HierarchyKey& parent : parents)
                if (!LoadBreakdownView(sheet, parent, quiet) || !visit(sheet))
                    return false;
        }
    }
    return true;
}

} // namespace zelbor::work
