/*
 * Tests the main menu window: the master and management connections it holds, which commands are
 * enabled, hiding while working windows are open, refusals while another user holds locks, the
 * records given back on close, and the version window. Working windows come from openers installed
 * per command with setOpener. The fixture's opener counts its calls and returns a self-deleting
 * widget, and an opener that returns nullptr stands for a modal window that is over when it
 * returns. Locks are inserted straight into LOCKTBL and read back as user numbers.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgAbout.h"
#include "ui/Messages.h"
#include "ui/WorkingWindows.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::shell;
using data::session;
using test::control;

namespace {

// Inserts a lock row with an empty editing level; an empty database name marks a login record.
void addLock(qint32 user, const QString& database, qint16 status) {
    ASSERT_TRUE(data::hostUserConnection().execute(
        QStringLiteral(
            "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (?, ?, ?, '')"),
        {user, database, status}));
}

// Keeps only the user numbers; comparisons against lists such as {1, 1, 2} depend on the order
// ReadAllLocks returns.
QList<qint32> lockHolders() {
    QList<qint32> users;
    for (const data::LockRecord& lock : data::ReadAllLocks().value_or(QList<data::LockRecord>()))
        users.append(lock.userNumber);
    return users;
}

// With WA_DeleteOnClose set, close schedules the deletion; flushing deferred deletes makes the
// window really gone before the next check.
void deleteLater(QWidget* window) {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MainMenu : public ::testing::Test {
protected:
    // A working window that stays open until the test closes it.
    ZelborMain::WindowOpener workingWindow() {
        // Records the widget in lastWindow so a test can close it later, and counts each call in
        // opened.
        return [this](ZelborMain&) {
            ++opened;
            auto* window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            lastWindow = window;
            return window;
        };
    }

    test::TestServer server;
    test::ScriptedPrompter script;
    ui::PrompterOverride use{script};
    int opened = 0;
    QWidget* lastWindow = nullptr;
};

} // namespace

// The menu opens both connections when it is built, and the master connection is closed when the
// menu is destroyed. Commands without an opener have both their button and menu item disabled,
// while the version item stays enabled.
TEST_F(MainMenu, HoldsTheMasterConnectionsAndOffersOnlyTheWindowsThatExist) {
    auto menu = std::make_unique<ZelborMain>();
    ASSERT_TRUE(menu->isLoaded());
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("ﾓﾙﾃｨｶ"));
    EXPECT_TRUE(data::masterConnection().isOpen());
    EXPECT_TRUE(data::managementConnection().isOpen());
    EXPECT_EQ(control<QPushButton>(*menu, "cmdConv1")->text(), QStringLiteral("QUELMARﾃﾞｰﾀ取込"));
    EXPECT_FALSE(control<QPushButton>(*menu, "cmdConv1")->isEnabled());
    EXPECT_FALSE(control<QAction>(*menu, "mnuProjectImport")->isEnabled());
    EXPECT_TRUE(control<QAction>(*menu, "mnuVersion")->isEnabled());

    // Installing an opener enables both the button and the menu item for that command.
    menu->setOpener(MenuCommand::ProjectImport, workingWindow());
    EXPECT_TRUE(control<QPushButton>(*menu, "cmdConv1")->isEnabled());
    EXPECT_TRUE(control<QAction>(*menu, "mnuProjectImport")->isEnabled());
    menu.reset();
    EXPECT_FALSE(data::masterConnection().isOpen());
}

TEST_F(MainMenu, HidesWhileAWorkingWindowIsOpen) {
    ZelborMain menu;
    menu.setOpener(MenuCommand::WorkDataEdit, workingWindow());
    menu.show();
    // cmdConv2 runs the WorkDataEdit opener.
    control<QPushButton>(menu, "cmdConv2")->click();
    ASSERT_EQ(opened, 1);
    EXPECT_FALSE(menu.isVisible());
    deleteLater(lastWindow);
    EXPECT_TRUE(menu.isVisible());

    // A modal window is over when its opener returns.
    menu.setOpener(MenuCommand::NameMasterEdit, [this](ZelborMain& mainMenu) {
        // The menu is already hidden while the opener runs.
        EXPECT_FALSE(mainMenu.isVisible());
        ++opened;
        return nullptr;
    });
    control<QAction>(menu, "mnuNameMasterEdit")->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(MainMenu, StaysHiddenUntilTheWindowAWorkingWindowHandsOverToCloses) {
    ZelborMain menu;
    menu.setOpener(MenuCommand::ProjectImport, workingWindow());
    menu.show();
    control<QPushButton>(menu, "cmdConv1")->click();
    QWidget* first = lastWindow;
    auto* second = new QWidget;
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->show();
    // After the hand-over the menu waits for the second window instead of the first, so closing
    // the first keeps it hidden.
    ui::handOver(*first, *second);
    deleteLater(first);
    EXPECT_FALSE(menu.isVisible());
    deleteLater(second);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(MainMenu, RefusesCommandsWhileAnotherUserHoldsWhatTheyNeed) {
    struct Case {
        const char* action;
        MenuCommand command;
        QString database; // of the other user's record; empty: logged in
        qint16 status;
        QString message;
    };
    const Case cases[] = {
        {"mnuMasterSave", MenuCommand::MasterSave, QString(), 64,
         QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.")},
        {"mnuMasterLoad", MenuCommand::MasterLoad, QString(), 64,
         QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込できません.")},
        {"mnuMasterLink", MenuCommand::MasterLink, data::names::conversionMaster, 71,
         QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です.")},
        {"mnuUnitMaster", MenuCommand::UnitMaster, data::names::managementMaster, 64,
         QStringLiteral("単位ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です.")},
    };
    ZelborMain menu;
    menu.show();
    // User 1's own login and master rows stay in place for every case, which shows that the menu
    // user's own records never block a command.
    addLock(1, QString(), 64);
    addLock(1, data::names::conversionMaster, 64);
    addLock(1, data::names::managementMaster, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        menu.setOpener(c.command, workingWindow());
        // One row from user 2 blocks each command: a login row with status 64 blocks master save
        // and load, while master link and unit master are blocked by user 2 holding the named
        // master.
        addLock(2, c.database, c.status);
        // A refused command shows an information box and runs no opener.
        script.expect({.text = c.message, .icon = MessageIcon::Information});
        control<QAction>(menu, c.action)->trigger();
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(menu.isVisible());

        // The user's own records do not count.
        data::hostUserConnection().execute(
            QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = 2"));
        control<QAction>(menu, c.action)->trigger();
        EXPECT_EQ(opened, 1);
        // Each case checks opened from zero, so the count is reset after the window closes.
        deleteLater(lastWindow);
        opened = 0;
    }
}

TEST_F(MainMenu, CloseGivesBackTheRecordsOfALogin) {
    struct Case {
        const char* start;
        QStringList arguments;
        bool loggedIn;
        bool cleared;
    };
    // Closing deletes user 1's rows only when the login records were taken; a start given a server
    // and a user number took none and keeps all three rows. User 2's row stays in every case.
    const Case cases[] = {
        {"no parameters", {}, true, true},
        {"server and user number", {QStringLiteral("(local)"), QStringLiteral("1")}, false, false},
        {"server alone, then the login", {QStringLiteral("(local)")}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        session().arguments = c.arguments;
        session().loginRecordsTaken = c.loggedIn;
        addLock(1, QString(), 0);
        addLock(1, QString(), 64);
        addLock(2, QString(), 64);
        ZelborMain menu;
        test::showActive(menu);
        // Escape closes the menu, and in every case closing also closes the master connection.
        QTest::keyClick(&menu, Qt::Key_Escape);
        EXPECT_FALSE(menu.isVisible());
        const QList<qint32> expected = c.cleared ? QList<qint32>{2} : QList<qint32>{1, 1, 2};
        EXPECT_EQ(lockHolders(), expected);
        EXPECT_FALSE(data::masterConnection().isOpen());
        data::hostUserConnection().execute(QStringLiteral("DELETE FROM LOCKTBL"));
    }
}

TEST_F(MainMenu, VersionWindowMasksThePassword) {
    session().userName = QStringLiteral("山田");
    session().userPassword = QStringLiteral("yamada");
    dlgAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(control<QLabel>(about, "lblTitle")->text(), QStringLiteral("ﾓﾙﾃｨｶ"));
    EXPECT_EQ(control<QLabel>(about, "lblVersion")->text(), QStringLiteral("製品ﾊﾞｰｼﾞｮﾝ 1.0.6"));
    EXPECT_EQ(control<QLabel>(about, "lblName")->text(), QStringLiteral("ﾛｸﾞｲﾝ名：山田"));
    // The mask is eight asterisks for a six-character password.
    EXPECT_EQ(control<QLabel>(about, "lblPassword")->text(), QStringLiteral("ﾊﾟｽﾜｰﾄﾞ：********"));
    // Every label is checked, not only the password label, so the plain password appears nowhere
    // in the window.
    for (const QLabel* label : about.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("yamada")));
}
