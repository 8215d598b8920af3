/*
 * Drives the main menu through each command that opens a master window, closes that window in
 * every way listed for it, and checks the lock records and the menu's visibility before and after.
 * The fixture imports one record into a new master first, so commands that need an existing master
 * find one. workingWindow finds what a command opened and close ends it by the chosen path. One
 * menu serves all cases, so each case starts from the state the previous close left.
 */
#include "MasterWindowTest.h"
#include "Windows.h"
#include "shell/ui/ZelborMain.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using test::control;

namespace {

const QString master = data::names::conversionMaster;
const QString management = data::names::managementMaster;

// The four ways out; the trace prints each one's numeric value: Cancel 0, Exit 1, Escape 2,
// CloseBox 3.
enum class Close { Cancel, Exit, Escape, CloseBox };

class ClosePaths : public test::MasterWindows {
protected:
    ClosePaths() {
        importNew(writeCsv({test::csvLine(test::ribcCode(QStringLiteral("01010100100001"), 1),
                                          {QStringLiteral("根切り")}, {}, QStringLiteral("ｍ3"))}),
                  QStringLiteral("基本"));
    }

    // The window a command left open: the one top-level window shown besides the main menu.
    static QWidget* workingWindow(const shell::ZelborMain& menu) {
        // Skips the menu itself, hidden windows and popup menus, and returns the first window
        // left, so a second stray visible window would make the result depend on Qt's list order.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &menu && window->isWindow() && window->isVisible() &&
                !window->inherits("QMenu"))
                return window;
        }
        return nullptr;
    }

    static void close(QWidget& window, Close how) {
        switch (how) {
        case Close::Cancel:
            // Every push button with that caption is clicked, not just the first; a window without
            // one stays open and the later checks fail.
            for (QPushButton* button : window.findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("ｷｬﾝｾﾙ"))
                    button->click();
            }
            break;
        case Close::Exit:
            control<QAction>(window, "mnuExit")->trigger();
            break;
        case Close::Escape:
            // The window is made active first so the Escape key reaches it as it would from a
            // person.
            QApplication::setActiveWindow(&window);
            QTest::keyClick(&window, Qt::Key_Escape);
            break;
        case Close::CloseBox:
            window.close();
            break;
        }
        // Runs after every path, so the caller's checks see the window already let go.
        letClosedWindowsGo();
    }
};

} // namespace

// Every way out of every master window gives back what the window took and shows the main menu.
TEST_F(ClosePaths, EveryCloseGivesTheRecordsBackAndShowsTheMainMenu) {
    struct Case {
        const char* action;
        Close how;
        QStringList heldWhileOpen;
    };
    // Expected lock lists for user 1 while a window is open; deleting names expects none.
    const QStringList importRecord{lock(1, master, 64)};
    const QStringList unitRecord{lock(1, management, 64)};
    const QStringList classifyRecord{lock(1, master, 69, QStringLiteral("1"))};
    const Case cases[] = {
        {"mnuFileImport", Close::Cancel, importRecord},
        {"mnuFileImport", Close::Escape, importRecord},
        {"mnuFileImport", Close::CloseBox, importRecord},
        {"mnuMasterLink", Close::Cancel, importRecord},
        {"mnuMasterLink", Close::Escape, importRecord},
        {"mnuMasterLink", Close::CloseBox, importRecord},
        {"mnuNameMasterDelete", Close::Cancel, {}},
        {"mnuNameMasterDelete", Close::Escape, {}},
        {"mnuUnitMaster", Close::Exit, unitRecord},
        {"mnuUnitMaster", Close::CloseBox, unitRecord},
        {"mnuNameMasterClassify", Close::Exit, classifyRecord},
        {"mnuNameMasterClassify", Close::Escape, classifyRecord},
        {"mnuNameMasterClassify", Close::CloseBox, classifyRecord},
    };
    // The menu is shared by every case, so each case must end with the menu shown and no locks, or
    // the next one starts wrong.
    shell::ZelborMain menu;
    app::registerWindows(menu);
    menu.show();
    for (const Case& c : cases) {
        // Labels failures with the action and the Close value, e.g. "mnuFileImport 2" for Escape.
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(int(c.how)));
        // The classification command first shows a modal chooser; the handler is armed before the
        // trigger so it is waiting when the chooser appears, and it picks cell (1, 2) and
        // confirms.
        if (QByteArray(c.action) == "mnuNameMasterClassify") {
            test::whenModalOpens([](QWidget& chooser) {
                control<ui::SpreadGrid>(chooser, "vaSpread1")->setActiveCell(1, 2);
                control<QPushButton>(chooser, "cmdOK")->click();
            });
        }
        control<QAction>(menu, c.action)->trigger();
        QWidget* window = workingWindow(menu);
        ASSERT_NE(window, nullptr);
        // While a master window is open the main menu is hidden.
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(locks(), c.heldWhileOpen);
        close(*window, c.how);
        EXPECT_TRUE(menu.isVisible());
        // Every close path must give back all locks, not only the one the window took.
        EXPECT_TRUE(locks().isEmpty());
    }
}
