#include "work/ui/ZelborDataSelect.h"

#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"
#include "work/ui/WorkList.h"
#include "work/ui/ZelborDataEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbor::work {

namespace {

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
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ZelborDataSelect::choose);
    auto* cancel = listButton(QStringLiteral("Command1(1)"), QStringLiteral("ｷｬﾝｾﾙ"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(vaSpread1_, 1);
    layout->addLayout(buttons);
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
    if (chosen.isEmpty())
        return nullptr;
    return ZelborDataEdit::Display(chosen);
}

void ZelborDataSelect::fillList() {
    const QList<WorkDatabaseFile> files = listWorkDatabases();
    vaSpread1_->setRedraw(false);
    setListRows(*vaSpread1_, int(files.size()));
    for (int row = 1; row <= int(files.size()); ++row) {
        const WorkDatabaseFile& file = files[row - 1];
        vaSpread1_->setText(row, workNameColumn, file.workName);
        vaSpread1_->setText(row, databaseColumn, file.databaseName);
        vaSpread1_->setText(row, modifiedColumn, modifiedText(file.modified));
    }
    vaSpread1_->sort({{modifiedColumn, Qt::DescendingOrder}, {workNameColumn, Qt::AscendingOrder}});
    vaSpread1_->setRedraw(true);
    vaSpread1_->setActiveCell(1, workNameColumn);
}

void ZelborDataSelect::choose() {
    const QString database = vaSpread1_->text(vaSpread1_->activeRow(), databaseColumn);
    if (takeWorkDatabase(database, ui::messages()) != WorkAction::Done)
        return;
    chosen_ = database;
    accept();
}

} // namespace zelbor::work
