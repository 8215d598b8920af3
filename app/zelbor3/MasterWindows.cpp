/*
 * Connects the masters menu's commands to the windows they open; each opener ignores the menu it
 * is given and returns the window's Display result. The name master edit command goes through
 * plugNameMasterEditor, which hands the chooser in editing mode a function that opens the
 * conversion master editor for the chosen code.
 */
#include "Windows.h"
#include "masters/ui/ZelborConvMstMain.h"
#include "masters/ui/ZelborMstGroupDelete.h"
#include "masters/ui/ZelborTaniMstEdit.h"
#include "masters/ui/ZelborTankaMstRendo.h"
#include "masters/ui/ZelborTransMstEdit.h"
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
    mainMenu.setOpener(MenuCommand::MasterLink,
                       [](ZelborMain&) { return masters::ZelborTankaMstRendo::Display(); });
    mainMenu.setOpener(MenuCommand::NameMasterDelete,
                       [](ZelborMain&) { return masters::ZelborMstGroupDelete::Display(); });
    mainMenu.setOpener(MenuCommand::UnitMaster,
                       [](ZelborMain&) { return masters::ZelborTaniMstEdit::Display(); });
    // The code chosen in the chooser arrives as a qint16 and is passed straight to the editor's
    // Display.
    plugNameMasterEditor(mainMenu, [](qint16 code) -> QWidget* {
        return masters::ZelborTransMstEdit::Display(code);
    });
}

void plugNameMasterEditor(ZelborMain& mainMenu, ZelborMstGroupSet::EditorOpener editor) {
    mainMenu.setOpener(MenuCommand::NameMasterEdit, [editor](ZelborMain&) {
        return ZelborMstGroupSet::Display(ChooserMode::Editing, editor);
    });
}

} // namespace zelbor::app
