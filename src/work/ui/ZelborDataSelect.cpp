/*
 * Modal picker of work databases. The constructor builds a three-column list and fills it newest
 * first. OK or a double-click first takes this user's status-65 record on the highlighted database
 * and only then accepts. Display hands the chosen name to the editor once the dialog is gone.
 */
#include "work/ui/ZelborDataSelect.h"

#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"
#include "work/ui/WorkList.h"
#include "work/ui/ZelborDataEdit.h"

#include <QPushButton>

namespace zelbor::work {

namespace {

// Grid column numbers, counted from 1; databaseColumn holds the name that is handed to the editor.
constexpr int workNameColumn = 1;
constexpr int databaseColumn = 2;
constexpr int modifiedColumn = 3;

} // namespace

ZelborDataSelect::ZelborDataSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZelborDataSelect"));
    setWindowTitle(QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ選択"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    vaSpread1_ = workListGrid({{QStringLiteral("工事名称"), 40},
                               {QStringLiteral("工事名称２"), 0},
                               {QStringLiteral("更新日時"), 0}});
    connect(vaSpread1_, &ui::SpreadGrid::doubleClicked, this, &ZelborDataSelect::choose);
    auto* ok = listButton(QStringLiteral("Command1(0)"), QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &ZelborDataSelect::choose);
    auto* cancel = listButton(QStringLiteral("Command1(1)"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layOutList(*this, vaSpread1_, ok, cancel);
    fillList();
    resize(sizeHint().width(), 360);
}

QWidget* ZelborDataSelect::Display() {
    QString chosen;
    {
        ZelborDataSelect window;
        window.exec();
        chosen = window.chosenDatabase();
    }
    // Cancel, the close button or a failed take all leave chosenDatabase() empty, and then no
    // editor opens.
    if (chosen.isEmpty())
        return nullptr;
    return ZelborDataEdit::Display(chosen);
}

void ZelborDataSelect::fillList() {
    fillWorkList(*vaSpread1_);
    // Most recently modified first; rows with the same date fall back to the work name in
    // ascending order.
    vaSpread1_->sort({{modifiedColumn, Qt::DescendingOrder}, {workNameColumn, Qt::AscendingOrder}});
    // After sorting, row 1 is the newest database, so pressing OK without clicking picks it.
    vaSpread1_->setActiveCell(1, workNameColumn);
}

void ZelborDataSelect::choose() {
    const QString database = vaSpread1_->text(vaSpread1_->activeRow(), databaseColumn);
    // When the record cannot be taken, the dialog stays open with chosen_ unchanged, so another
    // database can be tried.
    if (takeWorkDatabase(database, ui::messages()) != WorkAction::Done)
        return;
    chosen_ = database;
    accept();
}

} // namespace zelbor::work
