/*
 * A modeless window that lists the work databases. OK deletes the database on the active row and
 * drops that row from the list; Cancel closes the window. The grid and buttons come from the
 * WorkList helpers.
 */
#include "work/ui/ZelborDataDelete.h"

#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"
#include "work/ui/WorkList.h"

#include <QPushButton>

namespace zelbor::work {

namespace {

// The work name in this column is what names the database to delete.
constexpr int workNameColumn = 1;

} // namespace

ZelborDataDelete::ZelborDataDelete(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZelborDataDelete"));
    setWindowTitle(QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ削除"));
    // Only the title, system menu and close button hints are set, so the window has no minimize or
    // maximize buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    vaSpread1_ =
        workListGrid({{QStringLiteral("工事名称"), 40}, {QStringLiteral("工事名称２"), 32.5}});
    auto* command1 = listButton(QStringLiteral("Command1"), QStringLiteral("OK"));
    connect(command1, &QPushButton::clicked, this, &ZelborDataDelete::deleteChosen);
    auto* command2 = listButton(QStringLiteral("Command2"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(command2, &QPushButton::clicked, this, &QWidget::close);
    layOutList(*this, vaSpread1_, command1, command2);
    fillWorkList(*vaSpread1_);
    resize(sizeHint().width(), 360);
}

// With no parent the window is top level. Raising and activating it bring it to the front even
// when it is already open.
ZelborDataDelete* ZelborDataDelete::Display() {
    auto* window = new ZelborDataDelete;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The row is removed only when the deletion reports Done; any other outcome leaves the list
// unchanged. Afterwards setListRows restores at least the minimum number of rows.
void ZelborDataDelete::deleteChosen() {
    const int row = vaSpread1_->activeRow();
    if (deleteWorkDatabase(vaSpread1_->text(row, workNameColumn), ui::messages()) !=
        WorkAction::Done)
        return;
    vaSpread1_->removeRows(row, 1);
    setListRows(*vaSpread1_, vaSpread1_->lastDataRow());
}

} // namespace zelbor::work
