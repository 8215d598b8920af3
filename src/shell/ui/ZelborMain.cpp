/*
 * Builds the main menu window: command buttons in framed groups plus a menu bar, each button and
 * menu item tied to a MenuCommand. Buttons and actions are kept per command in buttons_ and
 * actions_, and a command is enabled only once setOpener has stored an opener for it in openers_.
 * Every click goes through runCommand, which checks the command, hides the window for commands
 * that hide the main menu, and shows it again when the opened window is gone. The constructor
 * keeps OpenMainMenu's result in loaded_, and unload calls CloseMainMenu once, from closeEvent or
 * from the destructor.
 */
#include "shell/ui/ZelborMain.h"

#include "shell/ui/dlgAbout.h"
#include "shell/ui/dlgFolder.h"
#include "ui/Messages.h"
#include "ui/WorkingWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoopLocker>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zelbor::shell {

namespace {

const QString projectImportText = QStringLiteral("QUELMARﾃﾞｰﾀ取込");

// Stacks the buttons one per row inside a sunken panel; frame and layout have no parent here and
// are owned by the window once the caller adds the frame to its layout.
QFrame* group(const QList<QPushButton*>& buttons) {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    for (QPushButton* button : buttons)
        layout->addWidget(button);
    return frame;
}

} // namespace

// CustomizeWindowHint with only these hints gives a title bar, system menu and close button, so
// the window has no minimize or maximize button.
ZelborMain::ZelborMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ZelborMain"));
    setWindowTitle(defaultMessageTitle());
    // Buttons and menus are built before any setOpener call, so each registers while openers_ is
    // empty and starts disabled; setOpener enables it afterwards.
    buildButtons();
    buildMenus();
    // Escape, the exit button and the menu's exit item all call close, so each of them reaches
    // closeEvent and unload.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    // Both openers return nullptr: nothing stays open for the main menu to wait on, so if the
    // command hides the main menu it is shown again at once.
    setOpener(MenuCommand::FolderSettings, [](ZelborMain& mainMenu) {
        (new dlgFolder(&mainMenu))->show();
        return nullptr;
    });
    setOpener(MenuCommand::VersionInfo, [](ZelborMain& mainMenu) {
        // The about dialog runs modally as a local object and is destroyed as soon as exec
        // returns.
        dlgAbout(&mainMenu).exec();
        return nullptr;
    });
    // Fixed after the buttons and menus exist, so the size hint includes them and the window
    // cannot be resized.
    setFixedSize(sizeHint());
    loaded_ = OpenMainMenu();
}

// Covers destruction without a close event; the closed_ flag in unload keeps CloseMainMenu from
// running a second time after closeEvent.
ZelborMain::~ZelborMain() {
    unload();
}

// Creates one large command button and registers it under its command. The font grows by 1.35,
// e.g. 9 pt becomes 12.15 pt. Turning off auto-default keeps Enter from pressing the focused
// button.
QPushButton* ZelborMain::commandButton(const QString& name, const QString& text,
                                       MenuCommand command) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumSize(300, 46);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 1.35);
    button->setFont(font);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, command] { runCommand(command); });
    // A list, so one command can have several buttons; updateEnabled switches them all together.
    buttons_[command].append(button);
    updateEnabled(command);
    return button;
}

void ZelborMain::buildButtons() {
    auto* cmdExit = new QPushButton(QStringLiteral("終了"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setMinimumWidth(100);
    cmdExit->setAutoDefault(false);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(cmdExit);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    // Only three commands get buttons here; the rest are reachable from the menu bar alone.
    layout->addWidget(
        group({commandButton(QStringLiteral("cmdMst1"), QStringLiteral("RIBC複合単価ﾌｧｲﾙ取込"),
                             MenuCommand::FileImport)}));
    layout->addWidget(group(
        {commandButton(QStringLiteral("cmdConv1"), projectImportText, MenuCommand::ProjectImport),
         commandButton(QStringLiteral("cmdConv2"), QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ編集"),
                       MenuCommand::WorkDataEdit)}));
    layout->addLayout(exitRow);
    setCentralWidget(central);
}

// The menu-item counterpart of commandButton: the action is registered under its command so
// updateEnabled enables or disables it along with any button for the same command.
QAction* ZelborMain::addCommandAction(QMenu* menu, const QString& name, const QString& text,
                                      MenuCommand command) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    actions_[command].append(action);
    updateEnabled(command);
    return action;
}

void ZelborMain::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // The exit item belongs to no command, so it is always enabled.
    QAction* exit = file->addAction(QStringLiteral("終了(&E)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* conversion = menuBar()->addMenu(QStringLiteral("ﾃﾞｰﾀ変換(&C)"));
    conversion->setObjectName(QStringLiteral("mnuConversion"));
    addCommandAction(conversion, QStringLiteral("mnuProjectImport"), projectImportText,
                     MenuCommand::ProjectImport);
    addCommandAction(conversion, QStringLiteral("mnuWorkDataEdit"),
                     QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ編集"), MenuCommand::WorkDataEdit);
    addCommandAction(conversion, QStringLiteral("mnuWorkDataDelete"),
                     QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ削除"), MenuCommand::WorkDataDelete);

    QMenu* masters = menuBar()->addMenu(QStringLiteral("ﾏｽﾀｰ編集(&M)"));
    masters->setObjectName(QStringLiteral("mnuMasters"));
    addCommandAction(masters, QStringLiteral("mnuFileImport"),
                     QStringLiteral("RIBC複合単価ﾌｧｲﾙ取込"), MenuCommand::FileImport);
    addCommandAction(masters, QStringLiteral("mnuNameMasterClassify"),
                     QStringLiteral("複合単価名称ﾏｽﾀｰ分類設定"), MenuCommand::NameMasterClassify);
    addCommandAction(masters, QStringLiteral("mnuNameMasterEdit"),
                     QStringLiteral("複合単価名称ﾏｽﾀｰ編集"), MenuCommand::NameMasterEdit);
    addCommandAction(masters, QStringLiteral("mnuNameMasterRename"),
                     QStringLiteral("複合単価名称ﾏｽﾀｰ名称変更"), MenuCommand::NameMasterRename);
    addCommandAction(masters, QStringLiteral("mnuMasterLink"),
                     QStringLiteral("複合単価名称ﾏｽﾀｰ連動"), MenuCommand::MasterLink);
    addCommandAction(masters, QStringLiteral("mnuNameMasterDelete"),
                     QStringLiteral("複合単価名称ﾏｽﾀｰ削除"), MenuCommand::NameMasterDelete);
    masters->addSeparator();
    addCommandAction(masters, QStringLiteral("mnuUnitMaster"), QStringLiteral("単位ﾏｽﾀｰ編集"),
                     MenuCommand::UnitMaster);
    masters->addSeparator();
    addCommandAction(masters, QStringLiteral("mnuMasterSave"), QStringLiteral("ﾏｽﾀｰ保存"),
                     MenuCommand::MasterSave);
    addCommandAction(masters, QStringLiteral("mnuMasterLoad"), QStringLiteral("ﾏｽﾀｰ読込"),
                     MenuCommand::MasterLoad);

    QMenu* options = menuBar()->addMenu(QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    addCommandAction(options, QStringLiteral("mnuFolderSettings"),
                     QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力ﾌｫﾙﾀﾞ設定"),
                     MenuCommand::FolderSettings);
    addCommandAction(options, QStringLiteral("mnuVersion"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"),
                     MenuCommand::VersionInfo);
}

// value returns an empty list for a command without buttons or actions, so such a command is
// simply skipped.
void ZelborMain::updateEnabled(MenuCommand command) {
    const bool available = openers_.contains(command);
    for (QPushButton* button : buttons_.value(command))
        button->setEnabled(available);
    for (QAction* action : actions_.value(command))
        action->setEnabled(available);
}

// insert replaces any earlier opener for the same command.
void ZelborMain::setOpener(MenuCommand command, WindowOpener opener) {
    openers_.insert(command, std::move(opener));
    updateEnabled(command);
}

void ZelborMain::runCommand(MenuCommand command) {
    // value returns an empty function for a command with no opener, so the test below also refuses
    // commands never registered; CheckCommand can refuse the rest.
    const WindowOpener opener = openers_.value(command);
    if (!opener || !CheckCommand(command, ui::messages()))
        return;
    // For commands that leave the main menu visible, the opener's returned window is not followed.
    if (!HidesMainMenu(command)) {
        opener(*this);
        return;
    }
    // The program must not end while the main menu is hidden and a modal window closes.
    QEventLoopLocker keepRunning;
    // Hidden before the opener runs, so a modal window opened by it runs its loop with the main
    // menu out of sight.
    hide();
    QWidget* window = opener(*this);
    if (!window) {
        showMainMenu();
        return;
    }
    // showMainMenu is passed as the callback for when the working window is done.
    ui::followWorkingWindow(*window, *this, [this] { showMainMenu(); });
}

// show, then raise and activateWindow, so the menu comes back both visible and in front with
// focus.
void ZelborMain::showMainMenu() {
    show();
    raise();
    activateWindow();
}

// Closing is never refused; the master state is released before the window goes.
void ZelborMain::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

// Guard so the close event and the destructor together call CloseMainMenu only once.
void ZelborMain::unload() {
    if (closed_)
        return;
    closed_ = true;
    CloseMainMenu();
}

} // namespace zelbor::shell
