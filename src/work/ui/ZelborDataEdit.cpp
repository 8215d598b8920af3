/*
 * The work data editor's main window. The three level combos choose a summary entry: chooseLevel
 * saves, takes the editing-level lock, refills the lower combos and loads the entry's detail lines
 * into vaSpread1 through sheet_. Clicking a breakdown icon saves and switches to the breakdown
 * view of that record, with vaSpread3 showing the record's texts above its lines. Each step that
 * replaces or leaves the current rows first calls saveChanges, which also hands picked codes to
 * the suggestion indexes. Suggestion masters are prepared on first use and kept in
 * suggestionMasters_.
 */
#include "work/ui/ZelborDataEdit.h"

#include "data/Connections.h"
#include "masters/ui/ConversionGridSheet.h"
#include "masters/ui/MasterWindowSupport.h"
#include "ui/BusyCursor.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/HeaderBand.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "ui/SpreadGrid.h"
#include "ui/SpreadView.h"
#include "work/CodeAssignment.h"
#include "work/EditorSession.h"
#include "work/WorkGrid.h"
#include "work/WorkSuggestions.h"
#include "work/ui/ZelborDataConv.h"
#include "work/ui/ZelborDataListCSV.h"
#include "work/ui/dlgSuggestions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace zelbor::work {

namespace {

using namespace workcolumn;
using ui::CellBlock;

struct ColumnSpec {
    const char* header;
    double width; // characters; 0 for a hidden column
};

// There is one entry per workcolumn, in column order. A width of 0 hides the column in buildGrid,
// and setDefaultColumnWidths leaves that column's width alone.
constexpr ColumnSpec columnSpecs[workcolumn::count] = {
    {"", 3.0},
    {"部位", 9.5},
    {"名称", 22},
    {"摘要", 22},
    {"単位", 5},
    {"細目名称", 17},
    {"摘要名称", 22},
    {"単位", 5},
    {"分類ｺｰﾄﾞ", 0},
    {"ｺｰﾄﾞ", 11.666666666666666},
    {"編集ﾌﾗｸﾞ", 0},
    {"明細行", 0},
    {"RIBC 細目名称(元)", 0},
    {"RIBC 摘要名称(元)", 0},
    {"RIBC 単位(元)", 0},
    {"RIBC分類ｺｰﾄﾞ(元)", 0},
    {"RIBC ｺｰﾄﾞ(元)", 0},
    {"階層ｺｰﾄﾞ1", 0},
    {"第1階層1", 0},
    {"第2階層1", 0},
    {"第3階層1", 0},
    {"第4階層1", 0},
    {"第5階層1", 0},
    {"第6階層1", 0},
    {"第7階層1", 0},
    {"第8階層1", 0},
    {"別紙明細指示", 0},
    {"従属行頭指示", 0},
};

constexpr int codeLength = 69;
// Every column from icon up to and including this one is locked in buildGrid.
constexpr int lastLockedColumn = rowInRecord;
// These are the combo labels, indexed 0 to 2 like LevelLists.
const char* const levelNames[3] = {"種目", "科目", "集計"};

// A sheet with a folded corner and lines: the detail has a breakdown of its own.
QIcon breakdownIcon() {
    // This is a 16×16 transparent pixmap. The outline cuts the top-right corner from (10,1) to
    // (13,4), two lines draw the fold, and four blue lines at y = 6, 8, 10 and 12 stand for text.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({{2, 1}, {10, 1}, {13, 4}, {13, 14}, {2, 14}}));
    painter.drawLine(10, 1, 10, 4);
    painter.drawLine(10, 4, 13, 4);
    painter.setPen(QColor(0, 70, 170));
    for (const int y : {6, 8, 10, 12})
        painter.drawLine(4, y, 11, y);
    return QIcon(pixmap);
}

QLabel* boldLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The editor session is opened first; when that fails no window is built and nullptr is returned.
// syncHeaderBands runs after showMaximized so the bands take the maximized column positions.
ZelborDataEdit* ZelborDataEdit::Display(const QString& workDatabaseName) {
    if (!openEditorSession(workDatabaseName, ui::messages()))
        return nullptr;
    auto* editor = new ZelborDataEdit(workDatabaseName);
    editor->showMaximized();
    editor->syncHeaderBands();
    return editor;
}

// The builders create the widgets, then the layout stacks them from top to bottom: level frame,
// breakdown frame, header band, grid and progress bar. The grid takes any extra height.
// showView(false) starts in the level view, and loadLevelLists fills only the 種目 combo.
ZelborDataEdit::ZelborDataEdit(const QString& workDatabaseName) : workDatabase_(workDatabaseName) {
    setObjectName(QStringLiteral("ZelborDataEdit"));
    setWindowTitle(QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ編集"));
    setAttribute(Qt::WA_DeleteOnClose);

    buildLevelView();
    buildGrid();
    buildBreakdownView();
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(0);
    layout->addWidget(frame1_);
    layout->addWidget(frame2_);
    layout->addSpacing(6);
    layout->addWidget(vaSpread2_);
    layout->addWidget(vaSpread1_, 1);
    layout->addSpacing(2);
    layout->addWidget(pBar1_);
    setCentralWidget(central);
    buildMenus();
    showView(false);
    resize(1100, 700);
    loadLevelLists();
}

ZelborDataEdit::~ZelborDataEdit() = default;

void ZelborDataEdit::buildLevelView() {
    frame1_ = new QFrame;
    frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* row = new QHBoxLayout(frame1_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Object names carry the level, for example "Combo1(1)" and "Label1(1)".
    for (int level = 0; level < 3; ++level) {
        const QString index = QStringLiteral("(%1)").arg(level);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("Combo1") + index);
        combo->setMinimumWidth(240);
        combo->setMaxVisibleItems(20);
        auto* label =
            boldLabel(QString::fromUtf8(levelNames[level]), QStringLiteral("Label1") + index);
        label->setBuddy(combo);
        // Only what the person picks changes the level; the program's own selections do not.
        connect(combo, &QComboBox::activated, this,
                [this, level](int picked) { chooseLevel(level, picked); });
        combo1_[level] = combo;
        if (level > 0)
            row->addSpacing(12);
        row->addWidget(label);
        row->addWidget(combo);
    }
    row->addStretch(1);
}

void ZelborDataEdit::buildGrid() {
    vaSpread1_ = new ui::SpreadGrid;
    vaSpread1_->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1_->setFont(ui::gothicFont(9));
    vaSpread1_->setColumnCount(workcolumn::count);
    vaSpread1_->setRowHeadersVisible(false);
    for (int column = 1; column <= workcolumn::count; ++column) {
        vaSpread1_->setColumnHeader(column, QString::fromUtf8(columnSpecs[column - 1].header));
        vaSpread1_->setColumnHidden(column, columnSpecs[column - 1].width == 0);
    }
    // The code text is limited to codeLength characters.
    vaSpread1_->setColumnMaxLength(code, codeLength);
    // Columns icon through code get a light yellow background.
    vaSpread1_->setBackground(CellBlock::columns(icon, code),
                              ui::colorFromBgr(ui::kLightYellowBgr));
    vaSpread1_->setLocked(CellBlock::columns(icon, lastLockedColumn), true);
    vaSpread1_->setProtected(true);
    setDefaultColumnWidths();
    // sheet_ is built on vaSpread1_ and is the sheet that the load, save and code functions work
    // on.
    sheet_ = std::make_unique<masters::ConversionGridSheet>(*vaSpread1_);

    // The band above the grid puts QUELMAR over the icon, part, name, specification and unit
    // columns, and RIBC over the RIBC columns and code.
    vaSpread2_ = new ui::HeaderBand(
        *vaSpread1_, {{QStringLiteral("QUELMAR"), {icon, partName, name, specification, unit}},
                      {QStringLiteral("RIBC"), {ribcName, ribcSpecification, ribcUnit, code}}});
    vaSpread2_->setObjectName(QStringLiteral("vaSpread2"));

    pBar1_ = new QProgressBar;
    pBar1_->setObjectName(QStringLiteral("PBar1"));
    pBar1_->setTextVisible(false);
    pBar1_->setMaximumWidth(400);
    // The bar keeps its space while hidden, so showing it during a load does not shift the grid.
    QSizePolicy policy = pBar1_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    pBar1_->setSizePolicy(policy);
    pBar1_->hide();

    connect(vaSpread1_, &ui::SpreadGrid::clicked, this, &ZelborDataEdit::clickCell);
    connect(vaSpread1_, &ui::SpreadGrid::rightClicked, this, &ZelborDataEdit::showPopup);
    connect(vaSpread1_, &ui::SpreadGrid::columnWidthChanged, this,
            &ZelborDataEdit::syncHeaderBands);
    connect(vaSpread1_, &ui::SpreadGrid::scrolled, this, &ZelborDataEdit::syncHeaderBands);
    connect(vaSpread1_, &ui::SpreadGrid::keyPressed, this, &ZelborDataEdit::takeKey);
}

// The breakdown view is the return button above a four-column title grid with rowsPerRecord rows,
// filled from the parent record in openBreakdown.
void ZelborDataEdit::buildBreakdownView() {
    frame2_ = new QFrame;
    frame2_->setObjectName(QStringLiteral("Frame2"));
    command1_ = new QPushButton(QStringLiteral("明細に戻る"));
    command1_->setObjectName(QStringLiteral("Command1"));
    connect(command1_, &QPushButton::clicked, this, &ZelborDataEdit::returnToLevelView);

    vaSpread3_ = new ui::SpreadGrid;
    vaSpread3_->setObjectName(QStringLiteral("vaSpread3"));
    vaSpread3_->setFont(vaSpread1_->font());
    vaSpread3_->setRowHeadersVisible(false);
    vaSpread3_->setColumnCount(4);
    vaSpread3_->setRowCount(rowsPerRecord);
    const QStringList headers{QStringLiteral("部位"), QStringLiteral("細目名称"),
                              QStringLiteral("摘要名称"), QStringLiteral("単位")};
    for (int column = 1; column <= 4; ++column)
        vaSpread3_->setColumnHeader(column, headers[column - 1]);
    vaSpread3_->setBackground(CellBlock::everything(), ui::colorFromBgr(ui::kLightYellowBgr));
    vaSpread3_->setLocked(CellBlock::everything(), true);
    vaSpread3_->setProtected(true);
    // A title for the lines below it: nothing to select or click into.
    auto* bandView = qobject_cast<ui::SpreadView*>(vaSpread3_->view());
    bandView->setActiveCellFramed(false);
    bandView->setSelectionMode(QAbstractItemView::NoSelection);
    bandView->setFocusPolicy(Qt::NoFocus);
    bandView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bandView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size is fixed because showView sets the exact height and syncHeaderBands sets the exact
    // width.
    vaSpread3_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(frame2_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(command1_);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    layout->addWidget(vaSpread3_, 0, Qt::AlignLeft);
}

void ZelborDataEdit::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* workbook = file->addAction(QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力"));
    workbook->setObjectName(QStringLiteral("mnuWorkbook"));
    connect(workbook, &QAction::triggered, this, &ZelborDataEdit::outputWorkbook);
    QAction* list = file->addAction(QStringLiteral("変換ﾃﾞｰﾀﾘｽﾄCSV出力"));
    list->setObjectName(QStringLiteral("mnuList"));
    connect(list, &QAction::triggered, this, &ZelborDataEdit::outputList);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    menuClear_ = edit->addAction(QStringLiteral("複合単価ｺｰﾄﾞｸﾘｱ"));
    menuClear_->setObjectName(QStringLiteral("mnuClearCode"));
    connect(menuClear_, &QAction::triggered, this, &ZelborDataEdit::clearCode);
    // Whether clearing is enabled is decided each time the menu opens: only when the active record
    // is not a breakdown parent.
    connect(edit, &QMenu::aboutToShow, this,
            [this] { menuClear_->setEnabled(!onBreakdownParent()); });
    edit->addSeparator();
    QAction* candidates = edit->addAction(QStringLiteral("ｺｰﾄﾞ候補(&S)"));
    candidates->setObjectName(QStringLiteral("mnuCandidates"));
    candidates->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    connect(candidates, &QAction::triggered, this, &ZelborDataEdit::showCandidatesAtActiveCell);
    QAction* allCandidates = edit->addAction(QStringLiteral("ｺｰﾄﾞ候補の一括表示..."));
    allCandidates->setObjectName(QStringLiteral("mnuAllCandidates"));
    connect(allCandidates, &QAction::triggered, this, &ZelborDataEdit::suggestForView);

    QMenu* masterMenu = menuBar()->addMenu(QStringLiteral("ﾏｽﾀ(&M)"));
    masterMenu->setObjectName(QStringLiteral("mnuMaster"));
    QAction* reference = masterMenu->addAction(QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    reference->setObjectName(QStringLiteral("mnuNameMaster"));
    connect(reference, &QAction::triggered, this, &ZelborDataEdit::openMasterReference);

    popup_ = new QMenu(QStringLiteral("右ｸﾘｯｸ用"), this);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    popupMaster_ = popup_->addAction(QStringLiteral("ﾏｽﾀ参照"));
    popupMaster_->setObjectName(QStringLiteral("mnuPopupMaster"));
    connect(popupMaster_, &QAction::triggered, this, &ZelborDataEdit::openMasterReference);
    popupClear_ = popup_->addAction(QStringLiteral("複合単価ｺｰﾄﾞｸﾘｱ"));
    popupClear_->setObjectName(QStringLiteral("mnuPopupClearCode"));
    connect(popupClear_, &QAction::triggered, this, &ZelborDataEdit::clearCode);
    popup_->addSeparator();
    popupCandidates_ = popup_->addMenu(QStringLiteral("ｺｰﾄﾞ候補"));
    popupCandidates_->setObjectName(QStringLiteral("mnuPopupCandidates"));
    // The candidates are built when the submenu opens, for whatever row is active at that moment.
    connect(popupCandidates_, &QMenu::aboutToShow, this,
            [this] { fillCandidates(*popupCandidates_); });
}

// Only the shown columns are resized, with redraw suspended around the change.
void ZelborDataEdit::setDefaultColumnWidths() {
    vaSpread1_->setRedraw(false);
    for (int column = 1; column <= workcolumn::count; ++column) {
        if (columnSpecs[column - 1].width > 0)
            vaSpread1_->setColumnWidth(column, columnSpecs[column - 1].width);
    }
    vaSpread1_->setRedraw(true);
}

// The header band always follows the grid. The title grid is adjusted only while the breakdown
// view is shown: its four columns take the widths of grid columns partName to partName + 3. Its
// width is those four widths plus two frame widths, with the left margin added in front.
void ZelborDataEdit::syncHeaderBands() {
    vaSpread2_->follow();
    if (!breakdownShown_)
        return;
    for (int column = 1; column <= 4; ++column)
        vaSpread3_->setColumnWidth(column, vaSpread1_->columnWidth(partName + column - 1));
    // It starts where grid column 2 starts and ends with column 5.
    const int left = ui::HeaderBand::shownWidth(*vaSpread1_, icon);
    int width = 2 * vaSpread3_->view()->frameWidth();
    for (int column = 0; column < 4; ++column)
        width += vaSpread3_->view()->columnWidth(column);
    vaSpread3_->setContentsMargins(left, 0, 0, 0);
    vaSpread3_->setFixedWidth(left + width);
    // Scrolling the title grid back to column 1 keeps its columns lined up with the grid below.
    vaSpread3_->setLeftColumn(1);
}

// A resize can move the grid's columns, so the bands are resynced.
void ZelborDataEdit::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    syncHeaderBands();
}

// The level lists

void ZelborDataEdit::loadLevelLists() {
    // On a load error the error is reported, and both levels_ and the combos keep what they had.
    const auto lists = LoadLevelLists();
    if (!lists) {
        data::ReportDatabaseErrors(data::workConnection());
        return;
    }
    levels_ = *lists;
    fillLevelCombo(0);
}

// selectedId maps the chosen index of a level above to that entry's own id, or nullopt when
// nothing is chosen. So the 科目 list is filtered by the chosen 種目, and the 集計 list by both the 種目
// and the 科目. The combo is filled with signals blocked and ends with no selection until the person
// picks one.
void ZelborDataEdit::fillLevelCombo(int level) {
    const auto selectedId = [this](int above) -> std::optional<qint32> {
        const int index = combo1_[above]->currentIndex();
        if (index < 0)
            return std::nullopt;
        return offered_[above][index].idAt(above);
    };
    offered_[level] = entriesUnder(levels_, level, level > 0 ? selectedId(0) : std::nullopt,
                                   level > 1 ? selectedId(1) : std::nullopt);
    QComboBox* combo = combo1_[level];
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const LevelEntry& entry : offered_[level])
        combo->addItem(entry.name, entry.idAt(level));
    combo->setCurrentIndex(-1);
}

// An index outside the offered list is ignored. Pending changes are saved first; when the save
// fails the combos go back to their last positions, so they keep showing the level that the grid
// still holds. The texts of this combo and the ones above it go to the lock along with the key.
// Once the lock is taken, the lower combos are refilled and the view is loaded. The new positions
// then become the fallback, while a refused or failed lock restores the old ones.
void ZelborDataEdit::chooseLevel(int level, int index) {
    if (index < 0 || index >= offered_[level].size())
        return;
    ui::BusyCursor busy;
    if (!saveChanges()) {
        restorePositions();
        return;
    }
    const LevelEntry& chosen = offered_[level][index];
    QStringList names;
    for (int above = 0; above <= level; ++above)
        names.append(combo1_[above]->currentText());
    switch (
        TakeEditingLevel(workDatabase_, {chosen.key, chosen.hasDetails, names}, ui::messages())) {
    case LevelLock::Taken:
        for (int below = level + 1; below < 3; ++below)
            fillLevelCombo(below);
        loadLevelView();
        rememberPositions();
        return;
    case LevelLock::Refused:
    case LevelLock::Failed:
        restorePositions();
        return;
    }
}

// positions_ is the selection that restorePositions falls back to.
void ZelborDataEdit::rememberPositions() {
    for (int level = 0; level < 3; ++level)
        positions_[level] = combo1_[level]->currentIndex();
}

// Each combo goes back to the index remembered after the last level that was taken; a stored -1
// leaves it unselected.
void ZelborDataEdit::restorePositions() {
    for (int level = 0; level < 3; ++level) {
        const QSignalBlocker blocker(combo1_[level]);
        combo1_[level]->setCurrentIndex(positions_[level]);
    }
}

// The grid

bool ZelborDataEdit::saveChanges() {
    // On a failed save pickedRows_ is kept, so a later save that succeeds still notes those codes.
    // Codes are noted only when the suggestion masters have been prepared, but the list is cleared
    // after every successful save.
    ui::ProgressDisplay display(pBar1_);
    if (!SaveChanges(*sheet_, masters::barOnFirstStep(pBar1_, display.progress())))
        return false;
    if (suggestionMasters_)
        noteSavedCodes(*sheet_, pickedRows_);
    pickedRows_.clear();
    return true;
}

// The picked rows are cleared because their row numbers refer to rows that are about to go.
void ZelborDataEdit::emptyGrid() {
    pickedRows_.clear();
    vaSpread1_->setRowCount(0);
}

// Each combo with a selection whose entry has details adds its key, in level order, so up to three
// levels can be loaded together; a key that does not parse is skipped. Breakdown parents are
// marked even after a failed load, and the error is reported once redraw is back on.
void ZelborDataEdit::loadLevelView() {
    QList<data::HierarchyKey> levels;
    for (int level = 0; level < 3; ++level) {
        const int index = combo1_[level]->currentIndex();
        if (index < 0 || !offered_[level][index].hasDetails)
            continue;
        if (const auto key = parseLevelKey(offered_[level][index].key))
            levels.append(*key);
    }
    emptyGrid();
    ui::ProgressDisplay display(pBar1_);
    vaSpread1_->setRedraw(false);
    const bool loaded = LoadLevelView(*sheet_, levels, display.progress());
    markBreakdownParents();
    vaSpread1_->setRedraw(true);
    if (!loaded)
        data::ReportDatabaseErrors(data::workConnection());
    syncHeaderBands();
}

void ZelborDataEdit::loadBreakdownView() {
    emptyGrid();
    ui::ProgressDisplay display(pBar1_);
    vaSpread1_->setRedraw(false);
    const bool loaded = LoadBreakdownView(*sheet_, breakdownKey_, display.progress());
    markBreakdownParents();
    vaSpread1_->setRedraw(true);
    if (!loaded)
        data::ReportDatabaseErrors(data::workConnection());
    syncHeaderBands();
}

// Rows are taken in steps of rowsPerRecord from row 1, so only the first row of each record is
// checked. The icon is built once and shared.
void ZelborDataEdit::markBreakdownParents() {
    static const QIcon picture = breakdownIcon();
    for (int row = 1; row <= vaSpread1_->rowCount(); row += rowsPerRecord) {
        if (vaSpread1_->text(row, breakdownParent) == QLatin1String("1"))
            vaSpread1_->setIcon(row, icon, picture);
    }
}

// The breakdown view

void ZelborDataEdit::clickCell(int row, int column) {
    // Only a click in the icon column of a row marked as a breakdown parent opens the breakdown.
    if (column == icon && vaSpread1_->text(row, breakdownParent) == QLatin1String("1"))
        openBreakdown(row);
}

// The parent's key and texts are taken from the row before saving. If the save fails the view does
// not change. texts[line][column] fills the title grid line by line over its four columns, and its
// selection is cleared.
void ZelborDataEdit::openBreakdown(int row) {
    ui::BusyCursor busy;
    const data::HierarchyKey parent = recordKey(*sheet_, row);
    const auto texts = quelmarTexts(*sheet_, row);
    if (!saveChanges())
        return;
    breakdownKey_ = parent;
    for (int line = 0; line < rowsPerRecord; ++line) {
        for (int column = 0; column < 4; ++column)
            vaSpread3_->setText(line + 1, column + 1, texts[line][column]);
    }
    vaSpread3_->view()->selectionModel()->clear();
    // The view is switched before loading so that the header sync inside the load sizes the title
    // for the breakdown view.
    showView(true);
    loadBreakdownView();
}

void ZelborDataEdit::returnToLevelView() {
    ui::BusyCursor busy;
    // When the save fails, the editor stays in the breakdown view.
    if (!saveChanges())
        return;
    showView(false);
    loadLevelView();
}

// The title height is the header plus rowsPerRecord rows plus two frame widths, so every title
// line shows without scroll bars.
void ZelborDataEdit::showView(bool breakdown) {
    breakdownShown_ = breakdown;
    frame1_->setVisible(!breakdown);
    frame2_->setVisible(breakdown);
    if (breakdown) {
        const int rowHeight = vaSpread3_->view()->verticalHeader()->defaultSectionSize();
        vaSpread3_->setFixedHeight(vaSpread3_->view()->horizontalHeader()->sizeHint().height() +
                                   rowsPerRecord * rowHeight +
                                   2 * vaSpread3_->view()->frameWidth());
    }
    syncHeaderBands();
}

// The commands

bool ZelborDataEdit::onBreakdownParent() const {
    // A record start of 0 means the active row belongs to no record.
    const int first = recordStart(*sheet_, vaSpread1_->activeRow());
    return first > 0 && vaSpread1_->text(first, breakdownParent) == QLatin1String("1");
}

// Only the master and clear commands are disabled on a breakdown parent; the candidates submenu
// stays enabled and fills itself.
void ZelborDataEdit::showPopup(int row, int column, const QPoint& position) {
    // The commands act on the active cell: make it the one clicked.
    if (row > 0 && column > 0)
        vaSpread1_->setActiveCell(row, column);
    const bool enabled = !onBreakdownParent();
    popupMaster_->setEnabled(enabled);
    popupClear_->setEnabled(enabled);
    popup_->popup(position);
}

// Ctrl+Alt+W restores the default column widths, with the keypad modifier ignored. Other keys are
// left unaccepted.
void ZelborDataEdit::takeKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() != Qt::Key_W || modifiers != (Qt::ControlModifier | Qt::AltModifier))
        return;
    setDefaultColumnWidths();
    syncHeaderBands();
    event->accept();
}

void ZelborDataEdit::clearCode() {
    ui::BusyCursor busy;
    ClearCode(*sheet_, vaSpread1_->activeRow());
}

void ZelborDataEdit::openMasterReference() {
    masters::ZelborMstViewMei::Display(masters::ZelborMstViewMei::WorkDataEditor, *this, *this);
}

QString ZelborDataEdit::activeCellText() const {
    return vaSpread1_->text(vaSpread1_->activeRow(), vaSpread1_->activeColumn()).trimmed();
}

// On a read error the errors are reported and an empty list is returned.
QList<qint32> ZelborDataEdit::nameMasterCodes() const {
    const auto codes = readNameMasterCodes();
    if (!codes) {
        data::ReportDatabaseErrors(data::workConnection());
        return {};
    }
    return *codes;
}

// When the entry is taken, the head row of its detail group is remembered so that saveChanges can
// note its code.
void ZelborDataEdit::applyPickedEntry(const std::optional<PickedEntry>& entry) {
    const int row = vaSpread1_->activeRow();
    if (ApplyPickedEntry(*sheet_, row, entry, ui::messages()))
        pickedRows_.append(FindDetailGroup(*sheet_, row).first);
}

// Code suggestions

bool ZelborDataEdit::prepareSuggestions() {
    // A failed attempt leaves suggestionMasters_ empty, so the next call tries again.
    if (!suggestionMasters_) {
        ui::BusyCursor busy;
        suggestionMasters_ = work::prepareSuggestions();
    }
    return suggestionMasters_.has_value();
}

// The menu is rebuilt each time it is filled. It shows one disabled hint when the active row is
// not an uncoded line or the masters cannot be prepared, and otherwise lists up to five
// candidates. Each action captures the head row and the candidate by value, and the rows that took
// a code join pickedRows_.
void ZelborDataEdit::fillCandidates(QMenu& menu) {
    menu.clear();
    const auto line = uncodedLineAt(*sheet_, vaSpread1_->activeRow());
    if (!line || !prepareSuggestions()) {
        menu.addAction(QStringLiteral("（ｺｰﾄﾞのない明細の候補を表示します）"))->setEnabled(false);
        return;
    }
    const auto ranked = suggest::masterIndexes().suggest(*suggestionMasters_, line->texts, 5);
    if (ranked.isEmpty())
        menu.addAction(QStringLiteral("（候補はありません）"))->setEnabled(false);
    for (const suggest::RankedEntry& candidate : ranked) {
        QAction* action = menu.addAction(describeCandidate(candidate));
        connect(action, &QAction::triggered, this, [this, firstRow = line->firstRow, candidate] {
            const QList<int> applied =
                applySuggestions(*sheet_, {{firstRow, candidate.entry}}, ui::messages());
            pickedRows_.append(applied);
        });
    }
}

void ZelborDataEdit::showCandidatesAtActiveCell() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuCandidateList"));
    fillCandidates(menu);
    // The grid's rows and columns start at 1 but model indexes start at 0, hence the -1s. The menu
    // opens at the bottom-left corner of the active cell.
    const QRect cell = vaSpread1_->view()->visualRect(vaSpread1_->view()->model()->index(
        vaSpread1_->activeRow() - 1, vaSpread1_->activeColumn() - 1));
    menu.exec(vaSpread1_->view()->viewport()->mapToGlobal(cell.bottomLeft()));
}

// The busy cursor covers only the search, not the dialog. Only accepted picks are applied, and
// their rows join pickedRows_ for the next save.
void ZelborDataEdit::suggestForView() {
    if (!prepareSuggestions())
        return;
    QList<LineCandidates> lines;
    {
        ui::BusyCursor busy;
        lines = suggestForSheet(*sheet_, *suggestionMasters_, 5);
    }
    if (lines.isEmpty()) {
        ui::messages().inform(QStringLiteral("ｺｰﾄﾞのない明細に候補はありません。"));
        return;
    }
    dlgSuggestions window(std::move(lines), this);
    if (window.exec() != QDialog::Accepted)
        return;
    pickedRows_.append(applySuggestions(*sheet_, window.accepted(), ui::messages()));
}

// The busy cursor is scoped to the save and to closing the reference window, so it is gone before
// the permission check and the output dialog.
void ZelborDataEdit::outputWorkbook() {
    {
        ui::BusyCursor busy;
        if (!saveChanges())
            return;
        masters::ZelborMstViewMei::CloseIfOpen();
    }
    if (!WorkbookOutputAllowed(workDatabase_, ui::messages()))
        return;
    ZelborDataConv::Display(workDatabase_, this);
}

void ZelborDataEdit::outputList() {
    {
        ui::BusyCursor busy;
        if (!saveChanges())
            return;
        masters::ZelborMstViewMei::CloseIfOpen();
    }
    // The list is written for the level that the sheet shows now.
    ZelborDataListCSV::Display(workDatabase_, shownLevel(*sheet_), this);
}

// closed_ is set once the session has been closed, so any later close event is accepted at once
// without saving again. When the save fails, the person is asked whether to close without saving,
// and declining keeps the window open.
void ZelborDataEdit::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    {
        ui::BusyCursor busy;
        if (!saveChanges() && !CloseWithoutSaving(ui::messages())) {
            event->ignore();
            return;
        }
        masters::ZelborMstViewMei::CloseIfOpen();
    }
    closed_ = true;
    closeEditorSession(workDatabase_, ui::messages());
    event->accept();
}

} // namespace zelbor::work
