#include "Windows.h"

#include "shell/ui/ZelborMain.h"

namespace zelbor::app {

void registerWindows(shell::ZelborMain& mainMenu) {
    // Working windows join here as they are built:
    //   mainMenu.setOpener(shell::MenuCommand::..., [](shell::ZelborMain& menu) { ... });
    registerMasterWindows(mainMenu);
}

bool openImportWindow(shell::ZelborMain& mainMenu) {
    if (!mainMenu.hasOpener(shell::MenuCommand::ProjectImport))
        return false;
    mainMenu.runCommand(shell::MenuCommand::ProjectImport);
    return true;
}

} // namespace zelbor::app
