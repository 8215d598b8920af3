/*
 * Shows one line per code prefix of a name master with its classification name, and lets the user
 * clear or assign the classification of the selected lines. The constructor takes the
 * classification lock before the lines are read, and closeEvent releases it once, guarded by
 * unloaded_. The classification list window is built on first use as a child and tracked through a
 * QPointer: its OK calls assignClassification, and its saved signal reloads the lines. Closing
 * this window first closes the list, so the list's own check can keep both windows open. Each
 * change is written to the database first; the grid text changes only when the write succeeds.
 */
#include "masters/ui/ZelborMstGroupSettei.h"

#include "data/Connections.h"
#include "masters/NameMasters.h"
#include "masters/ui/ZelborGroupSet.h"
#include "ui/BusyCursor.h"
#include "ui/HeaderSort.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShortcut>

namespace zelbor::masters {

namespace {

// Columns are 1-based and prefixColumn is the last one, so it also serves as the column count. The
// hidden prefix column holds the key that clear and assign send for each line.
enum Column {
    detailName1Column = 1,
    detailName2Column,
    detailName3Column,
    masterNameColumn,
    classificationColumn,
    prefixColumn,
};

// The screen height from which the window takes its tall place.
constexpr int tallScreenTwips = 11520;

QAction* menuItem(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

ZelborMstGroupSettei::ZelborMstGroupSettei(qint16 masterCode, QWidget* parent)
    : QMainWindow(parent), masterCode_(masterCode), grid_(new ui::SpreadGrid),
      sort_(new ui::HeaderSort(*grid_)), popup_(new QMenu(this)) {
    setObjectName(QStringLiteral("ZelborMstGroupSettei"));
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ分類設定"));
    setAttribute(Qt::WA_DeleteOnClose);

    grid_->setObjectName(QStringLiteral("vaSpread1"));
    grid_->setColumnCount(prefixColumn);
    // Headers in column order; the empty last header belongs to the hidden prefix column.
    const QStringList headers{QStringLiteral("細目名称１"), QStringLiteral("細目名称２"),
                              QStringLiteral("細目名称３"), QStringLiteral("複合単価名称ﾏｽﾀｰ"),
                              QStringLiteral("分類名称"),   QString()};
    for (int column = 1; column <= prefixColumn; ++column)
        grid_->setColumnHeader(column, headers[column - 1]);
    for (int column : {detailName1Column, detailName2Column, detailName3Column})
        grid_->setColumnWidth(column, 15);
    grid_->setColumnWidth(classificationColumn, 31.25);
    grid_->setColumnHidden(masterNameColumn, true);
    grid_->setColumnHidden(prefixColumn, true);
    // Every cell is read-only: classifications change only through the menu and popup actions.
    grid_->setLocked(ui::CellBlock::everything(), true);
    // Row selection lets several lines be classified in one action.
    grid_->setSelectionStyle(ui::SelectionStyle::Rows);
    setCentralWidget(grid_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(menuItem(file, "mnuExit", QStringLiteral("終了(&E)")), &QAction::triggered, this,
            &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    connect(menuItem(edit, "mnuClear", QStringLiteral("分類ｸﾘｱ")), &QAction::triggered, this,
            &ZelborMstGroupSettei::clearClassification);
    QMenu* masters = menuBar()->addMenu(QStringLiteral("ﾏｽﾀ(&M)"));
    masters->setObjectName(QStringLiteral("mnuMaster"));
    connect(menuItem(masters, "mnuClassificationList", QStringLiteral("分類ﾏｽﾀｰ")),
            &QAction::triggered, this, &ZelborMstGroupSettei::openClassificationList);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    connect(menuItem(popup_, "mnuPopupList", QStringLiteral("ﾏｽﾀ参照")), &QAction::triggered, this,
            &ZelborMstGroupSettei::openClassificationList);
    connect(menuItem(popup_, "mnuPopupClear", QStringLiteral("分類ｸﾘｱ")), &QAction::triggered, this,
            &ZelborMstGroupSettei::clearClassification);
    connect(grid_, &ui::SpreadGrid::rightClicked, this,
            [this](int, int, const QPoint& position) { popup_->popup(position); });
    // Esc closes through closeEvent, so the list check and the lock release apply there too.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    if (ui::screenHeightInTwips() >= tallScreenTwips)
        ui::placeInTwips(*this, 1500, 500, 12525, 10000);
    else
        ui::placeInTwips(*this, 0, 300, 12525, 8055);

    // The lock is taken before the lines are read; closeEvent is where it is released.
    TakeClassificationLock(masterCode_, ui::messages());
    loadLines();
}

ZelborMstGroupSettei::~ZelborMstGroupSettei() = default;

ZelborMstGroupSettei* ZelborMstGroupSettei::Display(qint16 masterCode) {
    auto* window = new ZelborMstGroupSettei(masterCode);
    window->show();
    return window;
}

void ZelborMstGroupSettei::loadLines() {
    ui::BusyCursor busy;
    // Reads only the lines of this window's master.
    const auto lines = ReadCodePrefixLines({masterCode_});
    if (!lines)
        data::ReportDatabaseErrors(data::masterConnection());
    const QList<CodePrefixLine> shown = lines.value_or(QList<CodePrefixLine>());
    // Redraw stays off while the grid is rebuilt. Dropping to zero rows first clears every old
    // text before the new count is set.
    grid_->setRedraw(false);
    grid_->setRowCount(0);
    grid_->setRowCount(static_cast<int>(shown.size()));
    for (int row = 1; row <= grid_->rowCount(); ++row) {
        const CodePrefixLine& line = shown[row - 1];
        const QStringList texts{line.detailName1, line.detailName2,        line.detailName3,
                                line.masterName,  line.classificationName, line.prefix};
        for (int column = 1; column <= prefixColumn; ++column)
            grid_->setText(row, column, texts[column - 1]);
    }
    // Reapplies the header sort the user last chose, so a reload keeps the shown order.
    sort_->sortAgain();
    grid_->setRedraw(true);
}

// Fills rows with the selected grid rows and returns their prefixes in the same order, so index i
// of both refers to one line.
QStringList ZelborMstGroupSettei::selectedPrefixes(QList<int>& rows) const {
    rows = grid_->selectedRows();
    QStringList prefixes;
    for (const int row : rows)
        prefixes.append(grid_->text(row, prefixColumn));
    return prefixes;
}

void ZelborMstGroupSettei::showClassificationName(const QList<int>& rows, const QString& name) {
    for (const int row : rows)
        grid_->setText(row, classificationColumn, name);
}

void ZelborMstGroupSettei::clearClassification() {
    ui::BusyCursor busy;
    QList<int> rows;
    const QStringList prefixes = selectedPrefixes(rows);
    // With no selection nothing happens, and when the write fails the grid keeps its old names.
    if (prefixes.isEmpty() || !ClearClassification(masterCode_, prefixes, ui::messages()))
        return;
    showClassificationName(rows, UnclassifiedName());
}

void ZelborMstGroupSettei::assignClassification(qint16 code, const QString& name) {
    ui::BusyCursor busy;
    QList<int> rows;
    const QStringList prefixes = selectedPrefixes(rows);
    // Past this check rows is not empty, so rows.first() below always has an element.
    if (prefixes.isEmpty() || !AssignClassification(masterCode_, prefixes, code, ui::messages()))
        return;
    showClassificationName(rows, name);
    grid_->setActiveCell(rows.first(), classificationColumn);
    // The list is shown on top without the focus, so after an assignment the focus is brought back
    // to this grid.
    activateWindow();
    grid_->setFocus();
}

ZelborGroupSet* ZelborMstGroupSettei::classificationList() const {
    // The QPointer turns null once the list window is destroyed, so this returns nullptr then.
    return list_;
}

ZelborGroupSet* ZelborMstGroupSettei::openClassificationList() {
    // Each settings window has at most one list. A later request shows the existing list again;
    // once the list has been deleted, a new one is built and connected to loadLines.
    if (!list_) {
        list_ = new ZelborGroupSet(this);
        connect(list_, &ZelborGroupSet::saved, this, &ZelborMstGroupSettei::loadLines);
    }
    ui::showOnTopWithoutFocus(*list_);
    return list_;
}

// The classification list goes first, through its own close: when its check keeps it open,
// this window stays too.
void ZelborMstGroupSettei::closeEvent(QCloseEvent* event) {
    // close returns false when the list's check refuses to close; this window's close is then
    // cancelled as well.
    if (list_ && list_->isVisible() && !list_->close()) {
        event->ignore();
        return;
    }
    // unloaded_ makes sure the lock is released at most once, even if a close event is accepted
    // again.
    if (!unloaded_) {
        unloaded_ = true;
        ReleaseClassificationLock(ui::messages());
    }
    event->accept();
}

} // namespace zelbor::masters
