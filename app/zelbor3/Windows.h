#pragma once

namespace zelbor::shell {
class ZelborMain;
} // namespace zelbor::shell

namespace zelbor::app {

// Plugs every working window the program has into the main menu's commands.
void registerWindows(shell::ZelborMain& mainMenu);

// The windows of the "ﾏｽﾀｰ編集(&M)" menu (MasterWindows.cpp).
void registerMasterWindows(shell::ZelborMain& mainMenu);

// Opens the project import window after a start into it; false while the program has none.
bool openImportWindow(shell::ZelborMain& mainMenu);

} // namespace zelbor::app
