/*
 * Builds the master-save window on top of MasterDiskWindow and adds a hidden red message label to
 * its grid. On OK it runs SaveMasterToDisk through runOperation, using the active name, the chosen
 * drive and this window's volume size. The constructor preselects the drive that
 * OpenOnFirstRemovableDrive reports, and it lists master files only when that call says loading
 * goes on.
 */
#include "archive/ui/dlgFddWrite.h"

#include "archive/MasterSave.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"

#include <QGridLayout>
#include <QLabel>

namespace zelbor::archive {

dlgFddWrite::dlgFddWrite(QWidget* parent)
    : MasterDiskWindow(QStringLiteral("dlgFddWrite"), QStringLiteral("ﾏｽﾀｰ保存"),
                       QStringLiteral("保存"), QStringLiteral("保存先ドライブ名"), parent) {
    // The save writes "ＦＤＤ書込み中" here while a volume is written.
    lblMsg_ = new QLabel;
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setStyleSheet(QStringLiteral("color: red;"));
    lblMsg_->hide();
    layout()->addWidget(lblMsg_, 2, 0);
    // The size is fixed after the label joins the layout, so the hint already makes room for it.
    setFixedSize(sizeHint());

    const DriveAtOpen opened = OpenOnFirstRemovableDrive(ui::messages());
    if (opened.drive)
        driveList()->setDrive(opened.drive->front());
    if (opened.loadGoesOn)
        showListing(ListMasterFiles());
}

void dlgFddWrite::onOk() {
    const QString name = activeName();
    // With no active name there is nothing to save, and no operation starts.
    if (name.isEmpty())
        return;
    const QString drive = chosenDrive();
    // The lambda below captures name, drive and this status by reference, so runOperation has to
    // use them before onOk returns.
    const ui::ProgressDisplay status(nullptr, lblMsg_);
    runOperation(
        [&](MasterArchiveContext& context) {
            // The volume size is copied into the context on every run, so a setVolumeSize call
            // made before OK takes effect.
            context.volumeSize = volumeSize_;
            return SaveMasterToDisk(context, name, drive);
        },
        status.progress());
}

dlgFddWrite* dlgFddWrite::Display() {
    auto* window = new dlgFddWrite;
    window->show();
    return window;
}

} // namespace zelbor::archive
