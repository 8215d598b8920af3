/*
 * Edits the unit master as a two-column grid, one row per pair of a QUELMAR unit name and a RIBC
 * unit name, each column offering its own list of choices. The constructor takes the window
 * record, builds the grid and menus, and loads only when the record was granted. Display throws
 * away a window that did not load. Closing runs checkAndSave: a blank cell or a failed save keeps
 * the window open, and only a successful save, or a window that never loaded, releases the record
 * and lets the close through.
 */
#include "masters/ui/ZelborTaniMstEdit.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "masters/MasterLocks.h"
#include "masters/UnitMaster.h"
#include "masters/ui/MasterWindowSupport.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"
#include "ui/RowEditMenu.h"
#include "ui/SpreadGrid.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace zelbor::masters {

namespace {

// Grid rows and columns count from 1, so the QUELMAR name is column 1 and the RIBC name column 2.
constexpr int quelmarColumn = 1;
constexpr int ribcColumn = 2;

} // namespace

ZelborTaniMstEdit::ZelborTaniMstEdit(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      record_(data::names::managementMaster, lockmessage::unitMasterInUse),
      grid_(new ui::SpreadGrid) {
    setObjectName(QStringLiteral("ZelborTaniMstEdit"));
    setWindowTitle(QStringLiteral("単位ﾏｽﾀｰ編集"));
    setAttribute(Qt::WA_DeleteOnClose);

    grid_->setObjectName(QStringLiteral("vaSpread1"));
    grid_->setColumnCount(2);
    grid_->setColumnHeader(quelmarColumn, QStringLiteral("QUELMAR単位名称"));
    grid_->setColumnHeader(ribcColumn, QStringLiteral("RIBC    単位名称"));
    for (const int column : {quelmarColumn, ribcColumn})
        grid_->setColumnWidth(column, 9.5);
    grid_->setColumnHeaderLines(2);
    setCentralWidget(grid_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集（&E）"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    rowMenu_ = new ui::RowEditMenu(*grid_, *edit, ui::RowEditMenu::Needs::WholeRows);

    // A refused record skips the read entirely; loaded_ is false either way, which makes Display
    // close the window and closeEvent skip the save.
    loaded_ = !record_.refused() && load();
    const int width = gridWidth(*grid_) + 2;
    setFixedSize(std::max(width, menuBar()->sizeHint().width()),
                 menuBar()->sizeHint().height() + 360);
}

ZelborTaniMstEdit* ZelborTaniMstEdit::Display() {
    auto* window = new ZelborTaniMstEdit;
    // close goes through closeEvent, which saves nothing while loaded_ is false but still releases
    // the record; WA_DeleteOnClose then deletes the window, so the caller must not keep the
    // pointer.
    if (!window->isLoaded()) {
        window->close();
        return nullptr;
    }
    ui::centerOnScreen(*window);
    window->show();
    return window;
}

bool ZelborTaniMstEdit::load() {
    const auto lists = ReadUnitMaster();
    if (!lists) {
        // Errors come from the host management connection when it has any, otherwise from the
        // master connection.
        data::Connection& host = data::hostManagementConnection();
        data::ReportDatabaseErrors(host.errors().isEmpty() ? data::masterConnection() : host);
        return false;
    }
    grid_->setColumnList(quelmarColumn, lists->quelmarChoices, true);
    grid_->setColumnList(ribcColumn, lists->ribcChoices, true);
    grid_->setRowCount(static_cast<int>(lists->pairs.size()));
    // Grid row r shows pairs[r-1]; for example, three pairs fill rows 1 to 3.
    for (int row = 1; row <= grid_->rowCount(); ++row) {
        grid_->setText(row, quelmarColumn, lists->pairs[row - 1].quelmar);
        grid_->setText(row, ribcColumn, lists->pairs[row - 1].ribc);
    }
    return true;
}

bool ZelborTaniMstEdit::checkAndSave() {
    // Commits a cell still being edited, so its text is included in the rows read below.
    grid_->stopEditing();
    QList<UnitPair> rows;
    for (int row = 1; row <= grid_->rowCount(); ++row)
        rows.append({grid_->text(row, quelmarColumn), grid_->text(row, ribcColumn)});
    // The blank cell's row and column count from 0, hence the +1 for the grid; for example, row 0,
    // column 1 selects cell (1, 2), the RIBC name of the first pair. Returning false keeps the
    // window open on that cell.
    if (const auto blank = CheckUnitPairs(rows, ui::messages())) {
        grid_->setActiveCell(blank->row + 1, blank->column + 1);
        grid_->setFocus();
        return false;
    }
    ui::BusyCursor busy;
    return SaveUnitPairs(rows, ui::messages());
}

void ZelborTaniMstEdit::closeEvent(QCloseEvent* event) {
    // closed_ makes a later close event go straight through without saving a second time.
    if (loaded_ && !closed_ && !checkAndSave()) {
        event->ignore();
        return;
    }
    closed_ = true;
    record_.release();
    event->accept();
}

} // namespace zelbor::masters
