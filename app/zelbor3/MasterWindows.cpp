#include "Windows.h"
#include "masters/ui/ZelborConvMstMain.h"
#include "shell/ui/ZelborMain.h"

namespace zelbor::app {

using shell::MenuCommand;
using shell::ZelborMain;

void registerMasterWindows(ZelborMain& mainMenu) {
    mainMenu.setOpener(MenuCommand::FileImport,
                       [](ZelborMain&) { return masters::ZelborConvMstMain::Display(); });
}

} // namespace zelbor::app
