#pragma once

#include "masters/ui/ZelborMstGroupSet.h"
#include "shell/Startup.h"

#include <QObject>
#include <memory>

class QWidget;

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

// Opens the project import window, as the main menu's command and a start into it do.
QWidget* openImportWindow();

// The program's windows after start-up: the main menu, or first the import window and the main
// menu once it (or the editor it hands over to) has closed.
class ProgramWindows : public QObject {
    Q_OBJECT
public:
    ProgramWindows();
    ~ProgramWindows() override;

    // False when the main menu cannot load (its connections); later, after a start into the
    // import window, that failure ends the program with exit status 1.
    bool open(shell::StartupTarget target);

    // nullptr until the main menu is loaded.
    shell::ZelborMain* mainMenu() const { return menu_.get(); }

private:
    bool openMainMenu();

    std::unique_ptr<shell::ZelborMain> menu_;
};

} // namespace zelbor::app
