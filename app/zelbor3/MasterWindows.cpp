#include "Windows.h"
#include "masters/ui/ZelborConvMstMain.h"
#include "shell/ui/ZelborMain.h"

namespace zelbor::app {

using masters::ChooserMode;
using masters::ZelborMstGroupSet;
using shell::MenuCommand;
using shell::ZelborMain;

void registerMasterWindows(ZelborMain& mainMenu) {
    mainMenu.setOpener(MenuCommand::FileImport,
                       [](ZelborMain&) { return masters::ZelborConvMstMain::Display(); });
    mainMenu.setOpener(MenuCommand::NameMasterClassify, [](ZelborMain&) {
        return ZelborMstGroupSet::Display(ChooserMode::Classification);
    });
    mainMenu.setOpener(MenuCommand::NameMasterRename, [](ZelborMain&) {
        return ZelborMstGroupSet::Display(ChooserMode::Renaming);
    });
}

void plugNameMasterEditor(ZelborMain& mainMenu, ZelborMstGroupSet::EditorOpener editor) {
    mainMenu.setOpener(MenuCommand::NameMasterEdit, [editor](ZelborMain&) {
        return ZelborMstGroupSet::Display(ChooserMode::Editing, editor);
    });
}

} // namespace zelbor::app
