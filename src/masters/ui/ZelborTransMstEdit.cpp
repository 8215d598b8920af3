/*
 * Edits the conversion records of one name master, one classification at a time, in a grid where
 * each record spans rowsPerRecord rows, with QUELMAR columns on the left, RIBC columns on the
 * right and a header band above them. Choosing a classification saves pending changes of the
 * loaded one, takes the conversion lock for the new one and loads it; when either step fails, the
 * combo returns to the loaded classification. Edit commands work through the ConversionGridSheet
 * wrapped around the grid, widening row selections to whole records, and deleted records collect
 * in deleted_ until the next save. The window is its own MasterPickTarget, so the reference
 * window's OK writes a picked entry into the RIBC side of the active record. Output and close both
 * close the reference window and save first, and a failed save stops them.
 */
#include "masters/ui/ZelborTransMstEdit.h"

#include "data/Connections.h"
#include "masters/MasterLocks.h"
#include "masters/ui/ZelborMstListCSV.h"
#include "ui/BusyCursor.h"
#include "ui/Fonts.h"
#include "ui/HeaderBand.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "ui/SpreadGrid.h"
#include "work/RecordEditing.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zelbor::masters {

namespace {

using namespace convcolumn;
using ui::CellBlock;
using work::CellRange;
using work::rowsPerRecord;

struct ColumnSpec {
    const char* header;
    double width; // characters; 0 for a hidden column
};

// One entry per grid column, in order from column 1; a width of 0 hides the column, and
// setDefaultColumnWidths leaves such a column untouched.
constexpr ColumnSpec columnSpecs[convcolumn::count] = {
    {"", 5},          {"部位", 12.5},   {"名称", 22}, {"摘要", 22}, {"単位", 5},
    {"細目名称", 17}, {"摘要名称", 22}, {"単位", 5},  {"", 0},      {"ｺｰﾄﾞ", 11.67},
    {"", 0},          {"", 0},          {"", 0},      {"", 0},      {"", 0},
    {"", 0},          {"", 0},          {"", 0},      {"", 0},      {"", 0},
    {"", 0},          {"", 0},          {"", 0},      {"", 0},      {"", 0},
};

constexpr int codeLength = 69;

} // namespace

// The header band is aligned only after the window has taken its maximized size, so its titles sit
// over the final column positions.
ZelborTransMstEdit* ZelborTransMstEdit::Display(qint16 masterCode) {
    auto* editor = new ZelborTransMstEdit(masterCode);
    editor->showMaximized();
    editor->vaSpread2_->follow();
    return editor;
}

ZelborTransMstEdit::ZelborTransMstEdit(qint16 masterCode) : master_(masterCode) {
    setObjectName(QStringLiteral("ZelborTransMstEdit"));
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ編集"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* label = new QLabel(QStringLiteral("分類"));
    label->setObjectName(QStringLiteral("Label1"));
    combo1_ = new QComboBox;
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setMinimumWidth(260);
    label->setBuddy(combo1_);
    connect(combo1_, &QComboBox::currentIndexChanged, this,
            &ZelborTransMstEdit::chooseClassification);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(label);
    top->addWidget(combo1_);
    top->addStretch(1);

    // buildGrid must run before the layout, since it creates vaSpread1_, vaSpread2_ and pBar1_,
    // which the layout adds.
    buildGrid();
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(vaSpread2_);
    layout->addWidget(vaSpread1_, 1);
    layout->addSpacing(2);
    layout->addWidget(pBar1_);
    setCentralWidget(central);
    buildMenus();
    resize(1000, 700);
    // Runs last and leaves the combo with no selection, so no records load until the user picks a
    // classification.
    fillClassifications();
}

void ZelborTransMstEdit::buildGrid() {
    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1_->setFont(ui::gothicFont(9));
    vaSpread1_->setColumnCount(convcolumn::count);
    vaSpread1_->setRowHeadersVisible(false); // the records carry their own numbers
    for (int column = 1; column <= convcolumn::count; ++column) {
        vaSpread1_->setColumnHeader(column, QString::fromUtf8(columnSpecs[column - 1].header));
        vaSpread1_->setColumnHidden(column, columnSpecs[column - 1].width == 0);
    }
    vaSpread1_->setColumnMaxBytes(partName, partNameBytes);
    vaSpread1_->setColumnMaxBytes(name, nameBytes);
    vaSpread1_->setColumnMaxBytes(specification, specificationBytes);
    vaSpread1_->setColumnMaxBytes(unit, unitBytes);
    vaSpread1_->setColumnMaxLength(code, codeLength);
    // The record-number column and every column from ribcName to the last are locked; the RIBC
    // side is written by applyPickedEntry.
    vaSpread1_->setLocked(CellBlock::columns(number, number), true);
    vaSpread1_->setLocked(CellBlock::columns(ribcName, convcolumn::count), true);
    vaSpread1_->setProtected(true);
    setDefaultColumnWidths();
    // Created after the columns are configured; every load, save and edit command reaches the grid
    // through this sheet.
    sheet_ = std::make_unique<ConversionGridSheet>(*vaSpread1_);

    // An untitled cell stands over the record numbers, so the titles start where their columns do.
    vaSpread2_ = new ui::HeaderBand(
        *vaSpread1_, {{QString(), {number}},
                      {QStringLiteral("QUELMAR"), {partName, name, specification, unit}},
                      {QStringLiteral("RIBC"), {ribcName, ribcSpecification, ribcUnit, code}}});
    vaSpread2_->setObjectName(QStringLiteral("vaSpread2"));

    pBar1_ = new QProgressBar;
    pBar1_->setObjectName(QStringLiteral("PBar1"));
    pBar1_->setTextVisible(false);
    pBar1_->setMaximumWidth(400);
    QSizePolicy policy = pBar1_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    pBar1_->setSizePolicy(policy);
    pBar1_->hide();

    connect(vaSpread1_, &ui::SpreadGrid::rightClicked, this,
            [this](int, int, const QPoint& position) { showPopup(position); });
    // Any column width change moves the header band titles to match.
    connect(vaSpread1_, &ui::SpreadGrid::columnWidthChanged, vaSpread2_, &ui::HeaderBand::follow);
    connect(vaSpread1_, &ui::SpreadGrid::keyPressed, this, &ZelborTransMstEdit::takeKey);
    // Releasing a key without Shift ends a keyboard selection, so it is widened to whole records
    // then; while Shift is held the selection may still be growing.
    connect(vaSpread1_, &ui::SpreadGrid::keyReleased, this, [this](QKeyEvent* event) {
        if (!(event->modifiers() & Qt::ShiftModifier))
            widenSelection();
    });
    connect(vaSpread1_, &ui::SpreadGrid::mouseSelectionFinished, this,
            &ZelborTransMstEdit::widenSelection);
    connect(vaSpread1_, &ui::SpreadGrid::editStarted, this, &ZelborTransMstEdit::startCellEdit);
    connect(vaSpread1_, &ui::SpreadGrid::editFinished, this, &ZelborTransMstEdit::finishCellEdit);
}

void ZelborTransMstEdit::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* list = file->addAction(QStringLiteral("複合単価名称ﾏｽﾀｰﾘｽﾄ出力"));
    list->setObjectName(QStringLiteral("mnuList"));
    connect(list, &QAction::triggered, this, &ZelborTransMstEdit::outputList);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // Only the menu-bar actions carry shortcuts; the popup gets the same commands without them.
    menuActions_ = addEditActions(*edit, true);
    // The shortcuts stay live while the menu is closed; each command checks the grid itself.
    connect(edit, &QMenu::aboutToShow, this, [this] { enableEditActions(menuActions_, false); });
    connect(edit, &QMenu::aboutToHide, this, [this] { enableAll(menuActions_); });

    QMenu* masters = menuBar()->addMenu(QStringLiteral("ﾏｽﾀ(&M)"));
    masters->setObjectName(QStringLiteral("mnuMaster"));
    QAction* reference = masters->addAction(QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    reference->setObjectName(QStringLiteral("mnuNameMaster"));
    connect(reference, &QAction::triggered, this, &ZelborTransMstEdit::openReferenceWindow);

    popup_ = new QMenu(QStringLiteral("右ｸﾘｯｸ用"), this);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    QAction* popupReference = popup_->addAction(QStringLiteral("ﾏｽﾀ参照"));
    popupReference->setObjectName(QStringLiteral("mnuReferencePopup"));
    connect(popupReference, &QAction::triggered, this, &ZelborTransMstEdit::openReferenceWindow);
    popup_->addSeparator();
    popupActions_ = addEditActions(*popup_, false);
}

ZelborTransMstEdit::EditActions ZelborTransMstEdit::addEditActions(QMenu& menu,
                                                                   bool withShortcuts) {
    // Popup actions get "Popup" appended to their names, for example "mnuCut" becomes
    // "mnuCutPopup".
    const auto add = [&](const char* caption, const char* name, QKeySequence shortcut,
                         void (ZelborTransMstEdit::*command)()) {
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name) +
                              (withShortcuts ? QString() : QStringLiteral("Popup")));
        if (withShortcuts)
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    using Self = ZelborTransMstEdit;
    return {add("切り取り(&T)", "mnuCut", Qt::CTRL | Qt::Key_X, &Self::cut),
            add("ｺﾋﾟｰ(&C)", "mnuCopy", Qt::CTRL | Qt::Key_C, &Self::copy),
            add("貼り付け(&P)", "mnuPaste", Qt::CTRL | Qt::Key_V, &Self::paste),
            add("行挿入（空白）(&H)", "mnuInsertBlank", Qt::CTRL | Qt::Key_H,
                &Self::insertBlankRecords),
            add("行挿入（ｺﾋﾟｰ）(&I)", "mnuInsertCopied", Qt::CTRL | Qt::Key_I,
                &Self::insertCopiedRecords),
            add("ｸﾘｱ(&K)", "mnuClear", Qt::CTRL | Qt::Key_K, &Self::clear),
            add("行削除(&D)", "mnuDelete", Qt::CTRL | Qt::Key_D, &Self::deleteRecords),
            add("行追加(&R)", "mnuAdd", Qt::CTRL | Qt::Key_R, &Self::addRecords)};
}

void ZelborTransMstEdit::setDefaultColumnWidths() {
    vaSpread1_->setRedraw(false);
    for (int column = 1; column <= convcolumn::count; ++column) {
        if (columnSpecs[column - 1].width > 0)
            vaSpread1_->setColumnWidth(column, columnSpecs[column - 1].width);
    }
    vaSpread1_->setRedraw(true);
}

void ZelborTransMstEdit::fillClassifications() {
    const auto rows = ReadClassifications();
    if (!rows) {
        data::ReportDatabaseErrors(data::masterConnection());
        return;
    }
    classifications_ = *rows;
    // restoring_ stops the currentIndexChanged signals raised by clear and addItem from reaching
    // chooseClassification. Each item carries the classification code, 0 when it has none.
    restoring_ = true;
    combo1_->clear();
    for (const Classification& row : classifications_)
        combo1_->addItem(row.name, row.code.value_or(0));
    combo1_->setCurrentIndex(-1);
    restoring_ = false;
}

void ZelborTransMstEdit::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    vaSpread2_->follow();
}

std::optional<qint32> ZelborTransMstEdit::loadedClassification() const {
    // loadedIndex_ is -1 while no classification is loaded; a classification without a code counts
    // as 0.
    if (loadedIndex_ < 0)
        return std::nullopt;
    return classifications_[loadedIndex_].code.value_or(0);
}

EditedClassification ZelborTransMstEdit::edited() const {
    // With nothing loaded, the classification part is 0.
    return {master_, loadedClassification().value_or(0)};
}

void ZelborTransMstEdit::showClassification(int index) {
    // Moves the combo back without starting a load; an index of -1 empties the combo when nothing
    // had been loaded.
    restoring_ = true;
    combo1_->setCurrentIndex(index);
    restoring_ = false;
}

void ZelborTransMstEdit::chooseClassification(int index) {
    // Skips programmatic changes and indexes outside the list, such as the -1 of an emptied combo.
    if (restoring_ || index < 0 || index >= classifications_.size())
        return;
    ui::BusyCursor busy;
    // The loaded classification is saved before any lock is taken; a failed save leaves the lock
    // and grid as they were and puts the combo back.
    const Saved saved = saveRecords();
    if (saved == Saved::Failed) {
        showClassification(loadedIndex_);
        return;
    }
    const Classification& chosen = classifications_[index];
    // TakeConversionLock is given the previously loaded classification along with the new one.
    switch (TakeConversionLock(master_, chosen.code.value_or(0), chosen.name,
                               loadedClassification(), ui::messages())) {
    case ConversionLock::Taken:
        loadedIndex_ = index;
        loadRecords();
        return;
    case ConversionLock::Refused:
    case ConversionLock::Failed:
        showClassification(loadedIndex_);
        // What was saved is shown as saved: the grid's keys and flags are those of the load.
        if (saved == Saved::Written)
            loadRecords();
        return;
    }
}

void ZelborTransMstEdit::loadRecords() {
    // Redraw stays off during the load. deleted_ is emptied because the grid now holds what the
    // database has; a failed load is still followed by the selection and header refresh.
    ui::ProgressDisplay display(pBar1_);
    vaSpread1_->setRedraw(false);
    const bool loaded = LoadConversionRecords(*sheet_, edited(), display.progress());
    vaSpread1_->setRedraw(true);
    deleted_.clear();
    if (!loaded)
        data::ReportDatabaseErrors(data::masterConnection());
    widenSelection();
    vaSpread2_->follow();
}

// Returns Nothing when no classification is loaded or HasChanges finds none, where pending
// deletions count as a change; Failed when the check or the save fails; Written otherwise. The
// check moves the grid to the first failing record through showFailingRecord.
ZelborTransMstEdit::Saved ZelborTransMstEdit::saveRecords() {
    // Commits the open cell so its text counts in the change check and the save.
    vaSpread1_->stopEditing();
    if (loadedIndex_ < 0)
        return Saved::Nothing;
    ui::ProgressDisplay display(pBar1_);
    if (!HasChanges(*sheet_, !deleted_.isEmpty(), display.progress()))
        return Saved::Nothing;
    if (!CheckConversionRecords(
            *sheet_, edited(), ui::messages(), [this](int row) { showFailingRecord(row); },
            display.progress()))
        return Saved::Failed;
    if (!SaveConversionRecords(*sheet_, edited(), deleted_, ui::messages(), display.progress()))
        return Saved::Failed;
    return Saved::Written;
}

void ZelborTransMstEdit::showFailingRecord(int row) {
    vaSpread1_->setActiveCell(row, number);
    vaSpread1_->setTopRow(checkTopRow(row, vaSpread1_->rowCount()));
}

void ZelborTransMstEdit::SetSpBackColor(int firstRow, int lastRow) {
    conversionRecordStyle().paintByCode(*sheet_, firstRow, lastRow);
}

// Editing needs a loaded classification and at least one row.
bool ZelborTransMstEdit::canEdit() const {
    return loadedIndex_ >= 0 && vaSpread1_->rowCount() > 0;
}

CellRange ZelborTransMstEdit::selectionRange() const {
    const CellBlock block = vaSpread1_->selection();
    CellRange range{block.firstRow, block.lastRow, block.firstColumn, block.lastColumn};
    // A selection of all rows or all columns, such as one made from a header, is turned into real
    // bounds; for example, all rows of a 12-row grid become rows 1 to 12.
    if (block.allRows()) {
        range.firstRow = 1;
        range.lastRow = vaSpread1_->rowCount();
    }
    if (block.allColumns()) {
        range.firstColumn = 1;
        range.lastColumn = convcolumn::count;
    }
    return range;
}

void ZelborTransMstEdit::widenSelection() {
    const CellBlock block = vaSpread1_->selection();
    // Widens only when the selection stands for whole records and does not already cover every
    // row; the block's columns are kept and only its rows change.
    if (vaSpread1_->rowCount() == 0 || block.allRows() || !takesWholeRecords(selectionRange()))
        return;
    const CellRange widened = work::widenToRecords(*sheet_, selectionRange());
    // No new selection is set when widening changed nothing.
    if (widened.firstRow == block.firstRow && widened.lastRow == block.lastRow)
        return;
    vaSpread1_->setSelection(
        {widened.firstRow, block.firstColumn, widened.lastRow, block.lastColumn});
}

void ZelborTransMstEdit::enableEditActions(const EditActions& actions, bool popup) {
    // Cut and copy are always offered in the popup; paste and clear only for part of records;
    // inserting and deleting only for whole records; adding always.
    const bool rows = canEdit();
    const bool whole = rows && takesWholeRecords(selectionRange());
    actions.cut->setEnabled(popup || rows);
    actions.copy->setEnabled(popup || rows);
    actions.paste->setEnabled(rows && !whole);
    actions.clear->setEnabled(rows && !whole);
    actions.insertBlank->setEnabled(whole);
    actions.insertCopied->setEnabled(whole);
    actions.remove->setEnabled(whole);
    actions.add->setEnabled(true);
}

void ZelborTransMstEdit::enableAll(const EditActions& actions) {
    for (QAction* action : {actions.cut, actions.copy, actions.paste, actions.insertBlank,
                            actions.insertCopied, actions.clear, actions.remove, actions.add})
        action->setEnabled(true);
}

void ZelborTransMstEdit::showPopup(const QPoint& position) {
    enableEditActions(popupActions_, true);
    popup_->popup(position);
}

void ZelborTransMstEdit::copy() {
    // While a cell is being edited, the clipboard commands act on the cell's own line editor
    // instead of the grid.
    if (QLineEdit* editor = vaSpread1_->isEditing() ? vaSpread1_->lineEditor() : nullptr) {
        editor->copy();
        return;
    }
    if (!canEdit())
        return;
    widenSelection();
    // copy_ keeps the copied block, which paste and insertCopiedRecords receive along with the
    // clipboard text.
    copy_ = CopyBlock(*sheet_, selectionRange());
    QApplication::clipboard()->setText(copy_.text);
}

void ZelborTransMstEdit::cut() {
    if (QLineEdit* editor = vaSpread1_->isEditing() ? vaSpread1_->lineEditor() : nullptr) {
        editor->cut();
        return;
    }
    if (!canEdit())
        return;
    copy();
    // A cut of whole records deletes them, so they land in deleted_; a cut of part of records only
    // empties the cells.
    if (copy_.wholeRecords)
        deleteRecords();
    else
        clear();
}

void ZelborTransMstEdit::paste() {
    if (QLineEdit* editor = vaSpread1_->isEditing() ? vaSpread1_->lineEditor() : nullptr) {
        editor->paste();
        return;
    }
    if (canEdit())
        PasteBlock(*sheet_, selectionRange(), QApplication::clipboard()->text(), copy_);
}

void ZelborTransMstEdit::clear() {
    if (QLineEdit* editor = vaSpread1_->isEditing() ? vaSpread1_->lineEditor() : nullptr) {
        editor->del();
        return;
    }
    if (canEdit())
        ClearBlock(*sheet_, selectionRange());
}

void ZelborTransMstEdit::deleteRecords() {
    if (!canEdit())
        return;
    widenSelection();
    DeleteRecords(*sheet_, selectionRange(), deleted_);
}

void ZelborTransMstEdit::insertBlankRecords() {
    if (!canEdit())
        return;
    widenSelection();
    InsertBlankRecords(*sheet_, selectionRange());
}

void ZelborTransMstEdit::insertCopiedRecords() {
    if (!canEdit())
        return;
    widenSelection();
    InsertCopiedRecords(*sheet_, selectionRange(), QApplication::clipboard()->text(), copy_);
}

void ZelborTransMstEdit::addRecords() {
    vaSpread1_->stopEditing();
    // AddRecords returns the first row of the added records, or 0 when nothing was added; it is
    // told whether a classification is loaded.
    if (const int first = AddRecords(*sheet_, loadedIndex_ >= 0, ui::messages()))
        selectRecordAt(first);
}

void ZelborTransMstEdit::selectRecordAt(int firstRow) {
    vaSpread1_->setActiveCell(firstRow, number);
    // Selects the record-number cells across all rows of the new record.
    vaSpread1_->setSelection({firstRow, number, firstRow + rowsPerRecord - 1, number});
    vaSpread1_->setFocus();
}

void ZelborTransMstEdit::takeKey(QKeyEvent* event) {
    const int key = event->key();
    // The keypad modifier is dropped so keypad Enter and Delete match the plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // F2 toggles editing, Ctrl+Alt+W restores the default widths, Delete clears only a selection
    // of part of records, and Enter or Shift+Enter moves to the next or previous entry cell. Any
    // other key returns without accepting, leaving it to the grid.
    if (key == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        if (vaSpread1_->isEditing())
            vaSpread1_->stopEditing();
        else
            vaSpread1_->startEditing();
    } else if (key == Qt::Key_W && modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
        setDefaultColumnWidths();
        vaSpread2_->follow();
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier && !vaSpread1_->isEditing()) {
        if (canEdit() && !takesWholeRecords(selectionRange()))
            clear();
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
               (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        vaSpread1_->stopEditing();
        const CellPosition from{vaSpread1_->activeRow(), vaSpread1_->activeColumn()};
        // Row 0 means there is no active cell to move from.
        if (from.row > 0)
            moveTo(modifiers == Qt::ShiftModifier ? previousEntryCell(from)
                                                  : nextEntryCell(from, vaSpread1_->rowCount()));
    } else {
        return;
    }
    event->accept();
}

void ZelborTransMstEdit::moveTo(const CellPosition& cell) {
    vaSpread1_->setActiveCell(cell.row, cell.column);
}

void ZelborTransMstEdit::startCellEdit(int row, int column) {
    if (column == partName)
        work::beginPartNameEdit(*sheet_, row);
    // The starting text lets finishCellEdit mark a record changed only when its text really
    // differs.
    textAtEditStart_ = vaSpread1_->text(row, column);
}

void ZelborTransMstEdit::finishCellEdit(int row, int column) {
    const bool changed = vaSpread1_->text(row, column) != textAtEditStart_;
    if (column == partName)
        work::endPartNameEdit(*sheet_, row);
    if (changed)
        work::markChanged(*sheet_, work::recordStart(*sheet_, row));
}

void ZelborTransMstEdit::openReferenceWindow() {
    vaSpread1_->stopEditing();
    // This window is both the caller and the pick target.
    ZelborMstViewMei::Display(ZelborMstViewMei::ConversionMasterEditor, *this, *this);
}

QString ZelborTransMstEdit::activeCellText() const {
    return vaSpread1_->text(vaSpread1_->activeRow(), vaSpread1_->activeColumn());
}

QList<qint32> ZelborTransMstEdit::nameMasterCodes() const {
    // The reference window's name searches keep to this editor's name master.
    return {master_};
}

void ZelborTransMstEdit::applyPickedEntry(const std::optional<work::PickedEntry>& entry) {
    vaSpread1_->stopEditing();
    const int active = vaSpread1_->activeRow();
    const int first = work::recordStart(*sheet_, active);
    // Nothing is written when the active row belongs to no record or no variant was picked.
    if (first <= 0 || !entry)
        return;
    int last = active;
    // Walks down from the active row to the row before the next record start, or to the grid's
    // last row.
    while (last < vaSpread1_->rowCount() && !work::isRecordStart(*sheet_, last + 1))
        ++last;
    work::writeRibcSide(*sheet_, first, *entry);
    work::markChanged(*sheet_, first);
    // Repaints the record's rows from its first row down to the last row found above.
    SetSpBackColor(first, last);
}

void ZelborTransMstEdit::outputList() {
    // The reference window is closed first so its OK cannot write into records while they are
    // saved.
    ZelborMstViewMei::CloseIfOpen();
    {
        ui::BusyCursor busy;
        if (saveRecords() == Saved::Failed)
            return;
        if (loadedIndex_ >= 0)
            loadRecords();
    }
    // -1 is passed when no classification is loaded.
    ZelborMstListCSV::Display(loadedClassification().value_or(-1), this);
}

void ZelborTransMstEdit::closeEvent(QCloseEvent* event) {
    // After a successful close-time save and lock release, a later close event goes straight
    // through.
    if (closed_) {
        event->accept();
        return;
    }
    // Its "OK" would otherwise write into records while they are saved.
    ZelborMstViewMei::CloseIfOpen();
    {
        ui::BusyCursor busy;
        if (saveRecords() == Saved::Failed) {
            event->ignore();
            return;
        }
    }
    closed_ = true;
    // The lock is released only after the records were saved.
    ReleaseConversionLock(ui::messages());
    deleted_.clear();
    event->accept();
}

} // namespace zelbor::masters
