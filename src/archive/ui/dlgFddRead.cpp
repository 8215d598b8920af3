/*
 * The master load window. Picking a drive lists the first volumes found on it, and OK loads the
 * chosen one through LoadMasterFromDisk inside runOperation.
 */
#include "archive/ui/dlgFddRead.h"

#include "archive/MasterLoad.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"

namespace zelbor::archive {

dlgFddRead::dlgFddRead(QWidget* parent)
    : MasterDiskWindow(QStringLiteral("dlgFddRead"), QStringLiteral("ﾏｽﾀｰ読込"),
                       QStringLiteral("読込"), QStringLiteral("読込先ドライブ名"), parent) {
    setFixedSize(sizeHint());
    connect(driveList(), &ui::DriveList::driveChosen, this, &dlgFddRead::readFirstVolumes);

    // With no removable drive, no entry is selected. With a drive but no disk in it, the drive is
    // chosen but the grid is left empty until the user picks it again.
    const DriveAtOpen opened = OpenOnFirstRemovableDrive(ui::messages());
    if (!opened.drive) {
        driveList()->setCurrentIndex(-1);
        return;
    }
    driveList()->setDrive(opened.drive->front());
    if (opened.diskReady)
        readFirstVolumes();
}

void dlgFddRead::readFirstVolumes() {
    showListing(ListFirstVolumes(chosenDrive()));
}

void dlgFddRead::onOk() {
    // The path is the drive, a backslash and column 1 of the active row.
    const QString firstVolume = chosenDrive() + QLatin1Char('\\') + activeName();
    runOperation(
        [&](MasterArchiveContext& context) { return LoadMasterFromDisk(context, firstVolume); },
        {});
}

dlgFddRead* dlgFddRead::Display() {
    // The base sets WA_DeleteOnClose, so the window frees itself when it closes.
    auto* window = new dlgFddRead;
    window->show();
    return window;
}

} // namespace zelbor::archive
