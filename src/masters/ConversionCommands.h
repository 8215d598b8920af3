#pragma once

#include "masters/ConversionRecords.h"
#include "platform/Interaction.h"
#include "work/RecordEditing.h"

#include <QList>
#include <QString>

// The conversion master editor's editing commands: cut, copy, paste, insert, clear, delete and
// add on whole records or on blocks of cells, and the movement of Enter and Shift+Enter. They
// work on the editor's sheet; the window moves texts to and from the clipboard and a cell being
// edited.
namespace zelbor::masters {

// A selection takes whole records when it reaches the record number column.
bool takesWholeRecords(const work::CellRange& selection);

// What the editor's last copy put on the clipboard.
struct CopyState {
    static inline const QString recordsTag = QStringLiteral("M01");

    bool wholeRecords = false;
    QString tag; // recordsTag after a copy of whole records
    int rows = 0;
    QString text; // the block as it went to the clipboard

    // The state that counts for what the clipboard holds now: a text that is not the editor's
    // own block any more (copied in another program) is a block of cells.
    CopyState meeting(const QString& clipboard) const;
};

// Copy: the block of the selection, all columns of whole records (widened) or the selected
// cells, and the copy state that goes with it.
CopyState CopyBlock(const work::RecordSheet& sheet, work::CellRange selection);

// Paste when the selection's kind is that of the copy: whole records from the first row of the
// selection's first record, as many rows as were copied; a block of cells into the selection
// (from its first cell on when it is one cell). Only the cells the person types into are
// written, texts cut to their limits; a part name pasted is laid out over both its lines. The
// records reached count as changed. Nothing is added to the sheet. True when it pasted.
bool PasteBlock(work::EditableSheet& sheet, const work::CellRange& selection,
                const QString& clipboard, const CopyState& copy);

// Clear: empties the typed cells of a block (a part name whole), the RIBC side stays; the
// records reached count as changed.
void ClearBlock(work::EditableSheet& sheet, const work::CellRange& selection);

// Delete: the whole records of the selection go; the loaded keys of those that were loaded are
// added to `deleted` for the save.
void DeleteRecords(work::EditableSheet& sheet, const work::CellRange& selection,
                   QList<ConversionTexts>& deleted);

// Insert blank records: as many new records as the selection holds, before its first record.
// Returns the first new row, 0 when nothing was inserted.
int InsertBlankRecords(work::EditableSheet& sheet, const work::CellRange& selection);

// Insert copied records: the records copied, RIBC side included, as new records before the
// selection's first record; only while the clipboard still holds them. Returns the first new
// row, 0 when nothing was inserted.
int InsertCopiedRecords(work::EditableSheet& sheet, const work::CellRange& selection,
                        const QString& clipboard, const CopyState& copy);

// Add: ten new records at the end, refused with the message while no classification is loaded.
// Returns the first new row, 0 when refused.
inline constexpr int recordsAdded = 10;
int AddRecords(work::EditableSheet& sheet, bool classificationLoaded, Prompter& prompter);

// The cell Enter and Shift+Enter move to, through 部位, 名称1, 名称2, 摘要1 to 3 and 単位 of each
// record; from a record's last cells Enter goes to the next record, or back to the start of the
// last one in a sheet of `rowCount` rows.
struct CellPosition {
    int row = 0;
    int column = 0;
    bool operator==(const CellPosition&) const = default;
};
CellPosition nextEntryCell(CellPosition from, int rowCount);
CellPosition previousEntryCell(CellPosition from);

} // namespace zelbor::masters
