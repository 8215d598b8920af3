/*
 * Registers the window each main menu command opens, and runs the order of windows after start-up.
 * ProgramWindows opens the main menu at once, or opens the import window first and builds the main
 * menu only when that working window has been followed to its end. The menu is owned through a
 * unique pointer and dropped again when it does not load.
 */
#include "Windows.h"

#include "archive/ui/dlgFddRead.h"
#include "archive/ui/dlgFddWrite.h"
#include "import/ui/ZelborConvDataMain.h"
#include "shell/ui/ZelborMain.h"
#include "ui/WorkingWindows.h"
#include "work/ui/ZelborDataDelete.h"
#include "work/ui/ZelborDataSelect.h"

#include <QApplication>

namespace zelbor::app {

void registerWindows(shell::ZelborMain& mainMenu) {
    using shell::MenuCommand;
    using shell::ZelborMain;
    mainMenu.setOpener(MenuCommand::ProjectImport,
                       [](ZelborMain&) -> QWidget* { return openImportWindow(); });
    mainMenu.setOpener(MenuCommand::WorkDataEdit,
                       [](ZelborMain&) { return work::ZelborDataSelect::Display(); });
    mainMenu.setOpener(MenuCommand::WorkDataDelete,
                       [](ZelborMain&) -> QWidget* { return work::ZelborDataDelete::Display(); });
    registerMasterWindows(mainMenu);
    mainMenu.setOpener(shell::MenuCommand::MasterSave,
                       [](shell::ZelborMain&) { return archive::dlgFddWrite::Display(); });
    mainMenu.setOpener(shell::MenuCommand::MasterLoad,
                       [](shell::ZelborMain&) { return archive::dlgFddRead::Display(); });
}

QWidget* openImportWindow() {
    return import::ZelborConvDataMain::Display();
}

ProgramWindows::ProgramWindows() = default;
ProgramWindows::~ProgramWindows() = default;

bool ProgramWindows::open(shell::StartupTarget target) {
    if (target != shell::StartupTarget::Import)
        return openMainMenu();
    // open has already returned true on this path, so a main menu that then fails to load ends the
    // application with status 1.
    ui::followWorkingWindow(*openImportWindow(), *this, [this] {
        if (!openMainMenu())
            QApplication::exit(1);
    });
    return true;
}

bool ProgramWindows::openMainMenu() {
    menu_ = std::make_unique<shell::ZelborMain>();
    registerWindows(*menu_);
    // Without the master connections the main menu goes at once, giving the login records back.
    if (!menu_->isLoaded()) {
        menu_.reset();
        return false;
    }
    menu_->showMainMenu();
    return true;
}

} // namespace zelbor::app
