#pragma once

#include "masters/ui/ZelborMstGroupSet.h"

namespace zelbor::shell {
class ZelborMain;
} // namespace zelbor::shell

namespace zelbor::app {

// Plugs every working window the program has into the main menu's commands.
void registerWindows(shell::ZelborMain& mainMenu);

// The windows of the "ﾏｽﾀｰ編集(&M)" menu (MasterWindows.cpp).
void registerMasterWindows(shell::ZelborMain& mainMenu);

// "複合単価名称ﾏｽﾀｰ編集": the name master chooser in mode 1, whose choice goes to `editor` (the
// conversion master editor's opener, which plugs itself in here). Until an editor is plugged
// in the command has no window and stays disabled.
void plugNameMasterEditor(shell::ZelborMain& mainMenu,
                          masters::ZelborMstGroupSet::EditorOpener editor);

// Opens the project import window after a start into it; false while the program has none.
bool openImportWindow(shell::ZelborMain& mainMenu);

} // namespace zelbor::app
