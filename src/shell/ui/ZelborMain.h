#pragma once

#include "shell/MainMenu.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace zelbor::shell {

// The main menu: three large buttons and a menu bar that open the working windows. It holds
// the master connections while it is loaded and is hidden while a working window is open.
class ZelborMain : public QMainWindow {
    Q_OBJECT
public:
    // Opens a command's window and returns it: the main menu stays hidden until that window, or
    // the one it hands over to (ui::handOver), is destroyed (give it Qt::WA_DeleteOnClose).
    // nullptr when nothing stays open, as after a modal window; the main menu then shows again
    // at once.
    using WindowOpener = std::function<QWidget*(ZelborMain& mainMenu)>;

    // Loads the main menu: opens the master connections (see isLoaded).
    explicit ZelborMain(QWidget* parent = nullptr);
    ~ZelborMain() override;

    // False when the master connections could not be opened (the report has been shown).
    bool isLoaded() const { return loaded_; }

    // Makes a command available: its button and menu items are enabled from now on.
    void setOpener(MenuCommand command, WindowOpener opener);
    bool hasOpener(MenuCommand command) const { return openers_.contains(command); }

    // What its button or menu item does: the check, then the window.
    void runCommand(MenuCommand command);

    // Shows the main menu again in front, as a working window does when it closes.
    void showMainMenu();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildButtons();
    void buildMenus();
    QAction* addCommandAction(QMenu* menu, const QString& name, const QString& text,
                              MenuCommand command);
    QPushButton* commandButton(const QString& name, const QString& text, MenuCommand command);
    void updateEnabled(MenuCommand command);
    void unload();

    bool loaded_ = false;
    bool closed_ = false;
    QHash<MenuCommand, WindowOpener> openers_;
    QHash<MenuCommand, QList<QPushButton*>> buttons_;
    QHash<MenuCommand, QList<QAction*>> actions_;
};

} // namespace zelbor::shell
