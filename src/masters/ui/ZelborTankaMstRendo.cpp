#include "masters/ui/ZelborTankaMstRendo.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/MasterLinkage.h"
#include "masters/MasterLocks.h"
#include "masters/ui/MasterWindowSupport.h"
#include "ui/BusyCursor.h"
#include "ui/Controls.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace zelbor::masters {

namespace {

QComboBox* masterList(const char* name, const QList<NameMaster>& masters) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setMinimumWidth(300);
    for (const NameMaster& master : masters)
        combo->addItem(master.name);
    combo->setCurrentIndex(-1);
    return combo;
}

} // namespace

ZelborTankaMstRendo::ZelborTankaMstRendo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZelborTankaMstRendo"));
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ連動"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    TakeWindowLock(data::names::conversionMaster, ui::messages());
    const auto masters = ReadNameMasters(NameMasterOrder::Code);
    if (!masters)
        data::ReportDatabaseErrors(data::masterConnection());
    masters_ = masters.value_or(QList<NameMaster>());

    Combo1_ = masterList("Combo1", masters_);
    Combo2_ = masterList("Combo2", masters_);
    ProgressBar1_ = new QProgressBar;
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    QSizePolicy keepPlace = ProgressBar1_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ProgressBar1_->setSizePolicy(keepPlace);
    ProgressBar1_->hide();
    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &ZelborTankaMstRendo::link);
    auto* cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    layout->addWidget(ui::buddyLabel(QStringLiteral("連動元複合単価名称ﾏｽﾀｰ"), Combo1_), 0, 0);
    layout->addWidget(Combo1_, 0, 1);
    layout->addWidget(ui::buddyLabel(QStringLiteral("連動先複合単価名称ﾏｽﾀｰ"), Combo2_), 1, 0);
    layout->addWidget(Combo2_, 1, 1);
    layout->addWidget(ProgressBar1_, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    setFixedSize(sizeHint());
}

ZelborTankaMstRendo* ZelborTankaMstRendo::Display() {
    auto* window = new ZelborTankaMstRendo;
    window->show();
    return window;
}

std::optional<NameMaster> ZelborTankaMstRendo::chosen(const QComboBox* combo) const {
    const int index = combo->currentIndex();
    if (index < 0 || index >= masters_.size())
        return std::nullopt;
    return masters_[index];
}

void ZelborTankaMstRendo::link() {
    LinkageResult result;
    {
        ui::BusyCursor busy;
        ui::ProgressDisplay display(ProgressBar1_);
        result = LinkNameMasters(chosen(Combo1_), chosen(Combo2_), ui::messages(),
                                 barOnFirstStep(ProgressBar1_, display.progress()));
    }
    linkLocksHeld_ = linkLocksHeld_ || !result.lockReleased;
    if (result.closesWindow())
        accept();
}

void ZelborTankaMstRendo::done(int result) {
    unload();
    QDialog::done(result);
}

// Everything the window holds is given back, also records whose release failed before.
void ZelborTankaMstRendo::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    if (linkLocksHeld_)
        ReleaseNameMasterLock(data::lockstatus::linkingNameMaster, ui::messages());
    ReleaseWindowLock(data::names::conversionMaster, ui::messages());
}

} // namespace zelbor::masters
