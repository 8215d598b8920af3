/*
 * Shows every name master in code order in a locked grid that selects one row at a time, and
 * deletes the master on the active row each time OK is pressed. The constructor reads the list
 * once into masters_, so grid row r holds masters_[r-1]. deleteCurrent keeps that pairing by
 * removing the same position from both, and only after the delete succeeds. The hidden code and
 * common columns carry each master's values beside its visible name. A failed read is reported and
 * leaves the dialog open with an empty list.
 */
#include "masters/ui/ZelborMstGroupDelete.h"

#include "data/Connections.h"
#include "masters/MasterLinkage.h"
#include "masters/ui/MasterWindowSupport.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::masters {

namespace {

// Columns are 1-based and commonColumn is the last one, so it also serves as the column count
// passed to setColumnCount.
enum Column { nameColumn = 1, codeColumn, commonColumn };

} // namespace

ZelborMstGroupDelete::ZelborMstGroupDelete(QWidget* parent)
    : QDialog(parent), grid_(new ui::SpreadGrid) {
    setObjectName(QStringLiteral("ZelborMstGroupDelete"));
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ削除"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    grid_->setObjectName(QStringLiteral("vaSpread1"));
    grid_->setColumnCount(commonColumn);
    grid_->setColumnHeader(nameColumn, QStringLiteral("複合単価名称ﾏｽﾀｰ"));
    grid_->setColumnWidth(nameColumn, 35);
    grid_->setColumnHeader(codeColumn, QStringLiteral("ｺｰﾄﾞ"));
    grid_->setColumnHidden(codeColumn, true);
    grid_->setColumnHeader(commonColumn, QStringLiteral("区分"));
    grid_->setColumnHidden(commonColumn, true);
    grid_->setLocked(ui::CellBlock::everything(), true);
    grid_->setSelectionStyle(ui::SelectionStyle::SingleRow);

    // OK runs deleteCurrent instead of closing, which keeps the dialog open for further deletions.
    // The buttons are kept so they can be disabled while a delete runs.
    const OkCancelRow buttons =
        okCancelRow(*this, "cmdOK", "cmdCancel", [this] { deleteCurrent(); });
    cmdOK_ = buttons.ok;
    cmdCancel_ = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(grid_);
    layout->addLayout(buttons.row);

    const auto masters = ReadNameMasters(NameMasterOrder::Code);
    if (!masters)
        data::ReportDatabaseErrors(data::masterConnection());
    // After a failed read the grid gets zero rows.
    masters_ = masters.value_or(QList<NameMaster>());
    grid_->setRowCount(static_cast<int>(masters_.size()));
    for (int row = 1; row <= grid_->rowCount(); ++row) {
        const NameMaster& master = masters_[row - 1];
        grid_->setText(row, nameColumn, master.name);
        grid_->setText(row, codeColumn, QString::number(master.code));
        grid_->setText(row, commonColumn,
                       master.common ? QStringLiteral("1") : QStringLiteral("0"));
    }
    grid_->setMinimumSize(gridWidth(*grid_), 300);
}

ZelborMstGroupDelete* ZelborMstGroupDelete::Display() {
    auto* window = new ZelborMstGroupDelete;
    window->show();
    return window;
}

void ZelborMstGroupDelete::deleteCurrent() {
    const int row = grid_->activeRow();
    // Row 0 means there is no active row, and the upper bound rejects a row with no matching
    // master. Rows are 1-based, so row 3 maps to masters_[2].
    if (row == 0 || row > masters_.size())
        return;
    // Both buttons stay disabled until the delete returns, so no second delete or close can start
    // halfway.
    cmdOK_->setEnabled(false);
    cmdCancel_->setEnabled(false);
    bool deleted = false;
    {
        // The inner scope ends the busy cursor before the grid is updated.
        ui::BusyCursor busy;
        deleted = DeleteNameMaster(masters_[row - 1], ui::messages());
    }
    // Only a confirmed delete drops the row. After a refusal or failure, the list and grid stay as
    // they were.
    if (deleted) {
        masters_.removeAt(row - 1);
        grid_->removeRows(row, 1);
    }
    cmdOK_->setEnabled(true);
    cmdCancel_->setEnabled(true);
}

} // namespace zelbor::masters
