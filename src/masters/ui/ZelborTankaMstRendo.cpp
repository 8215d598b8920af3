/*
 * Dialog that picks a source and a target name master and runs LinkNameMasters from one to the
 * other, showing progress in a bar. The constructor takes the window record and reads the name
 * masters in code order. Both combo boxes list them in the same order as masters_, so a combo
 * index maps straight into masters_. Display drops a window whose record was refused. After a link
 * run the record's status is decided from the result, and done releases the record whenever the
 * dialog ends.
 */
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
#include <QProgressBar>

namespace zelbor::masters {

namespace {

QComboBox* masterList(const char* name, const QList<NameMaster>& masters) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setMinimumWidth(300);
    for (const NameMaster& master : masters)
        combo->addItem(master.name);
    // Nothing starts selected, so chosen gives nullopt until the user picks a master.
    combo->setCurrentIndex(-1);
    return combo;
}

} // namespace

ZelborTankaMstRendo::ZelborTankaMstRendo(QWidget* parent)
    : QDialog(parent), record_(data::names::conversionMaster, lockmessage::nameMasterInUse) {
    setObjectName(QStringLiteral("ZelborTankaMstRendo"));
    setWindowTitle(QStringLiteral("複合単価名称ﾏｽﾀｰ連動"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    // A failed read is reported, and the dialog then opens with empty lists instead of refusing to
    // open.
    const auto masters = ReadNameMasters(NameMasterOrder::Code);
    if (!masters)
        data::ReportDatabaseErrors(data::masterConnection());
    masters_ = masters.value_or(QList<NameMaster>());

    Combo1_ = masterList("Combo1", masters_);
    Combo2_ = masterList("Combo2", masters_);
    ProgressBar1_ = new QProgressBar;
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    // The hidden bar keeps its space, so the dialog, fixed at its size hint, already has room for
    // it when it shows.
    QSizePolicy keepPlace = ProgressBar1_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    ProgressBar1_->setSizePolicy(keepPlace);
    ProgressBar1_->hide();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    layout->addWidget(ui::buddyLabel(QStringLiteral("連動元複合単価名称ﾏｽﾀｰ"), Combo1_), 0, 0);
    layout->addWidget(Combo1_, 0, 1);
    layout->addWidget(ui::buddyLabel(QStringLiteral("連動先複合単価名称ﾏｽﾀｰ"), Combo2_), 1, 0);
    layout->addWidget(Combo2_, 1, 1);
    layout->addWidget(ProgressBar1_, 2, 0, 1, 2);
    // OK runs link, which accepts the dialog only when the result says it closes the window.
    layout->addLayout(okCancelRow(*this, "cmdOK", "cmdCancel", [this] { link(); }).row, 3, 0, 1, 2);
    setFixedSize(sizeHint());
}

ZelborTankaMstRendo* ZelborTankaMstRendo::Display() {
    auto* window = new ZelborTankaMstRendo;
    // The refused window is closed and deleted on close, and the caller gets nullptr.
    if (window->record_.refused()) {
        window->close();
        return nullptr;
    }
    window->show();
    return window;
}

std::optional<NameMaster> ZelborTankaMstRendo::chosen(const QComboBox* combo) const {
    const int index = combo->currentIndex();
    // Index -1 (nothing picked) and any index past the list both give nullopt.
    if (index < 0 || index >= masters_.size())
        return std::nullopt;
    return masters_[index];
}

void ZelborTankaMstRendo::link() {
    LinkageResult result;
    {
        // The inner scope ends the busy cursor and the progress display before the record status
        // is set and the dialog may be accepted.
        ui::BusyCursor busy;
        ui::ProgressDisplay display(ProgressBar1_);
        result = LinkNameMasters(chosen(Combo1_), chosen(Combo2_), ui::messages(),
                                 barOnFirstStep(ProgressBar1_, display.progress()));
    }
    // Passes the linking status together with whether LinkNameMasters reported the lock as
    // released.
    record_.keepIfUnreleased(data::lockstatus::linkingNameMaster, result.lockReleased);
    if (result.closesWindow())
        accept();
}

void ZelborTankaMstRendo::done(int result) {
    // Both accept and reject pass through done, so the record is given back before the base class
    // ends the dialog.
    record_.release();
    QDialog::done(result);
}

} // namespace zelbor::masters
