/*
 * Drives the project import window as a user would, from the main menu's button to the data editor
 * that receives the new work database. The fixture puts three masters, one conversion and a
 * project on the test server, and routes message boxes through a scripted prompter. It also
 * registers the menu command that opens ZelborConvDataMain. The tests fill the project and work
 * boxes and press OK. They then check the lock records, the files in the work folder, which
 * windows are visible and what the databases hold.
 */
#include "ImportFixture.h"
#include "LockRecords.h"
#include "OpenWindows.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "import/ImportMessages.h"
#include "import/ui/ZelborConvDataMain.h"
#include "platform/FileServices.h"
#include "platform/VersionInfo.h"
#include "shell/ui/ZelborMain.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/ui/ZelborDataEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::import;
using data::session;
using test::addLock;
using test::control;
using test::Locks;
using test::locks;
using test::ScriptedPrompter;

namespace {

// Its whole quantity gives no check warning, so the success test expects no prompt on the way to
// the editor.
const char* const plainProject = R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | 300角 | | 12 | m2 | 4800
)";

// The same tree with quantity 12.345, whose third decimal makes the check warn and then ask
// whether to continue.
const char* const warningProject = R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | 300角 | | 12.345 | m2 | 4800
)";

ScriptedPrompter::Step error(const QString& text) {
    return {text, MessageAnswer::Ok, MessageIcon::Error};
}

ScriptedPrompter::Step information(const QString& text) {
    return {text, MessageAnswer::Ok, MessageIcon::Information};
}

ScriptedPrompter::Step question(const QString& text, MessageAnswer answer) {
    return {text, answer, MessageIcon::Question, MessageButtons::YesNo};
}

class ImportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        session().userName = QStringLiteral("管理者");
        server_.addMaster(1, QStringLiteral("標準"), 1);
        server_.addMaster(2, QStringLiteral("共通"), 2);
        server_.addMaster(3, QStringLiteral("特記"), 3);
        // The conversion's fields match the project's floor row one by one, and the success test
        // expects that row's RIBCコード in the work database to be A-1.
        server_.addConversion(1, QStringLiteral("A-1"),
                              {QStringLiteral("床"), QStringLiteral("タイル"), QString(),
                               QStringLiteral("300角"), QString(), QString(),
                               QStringLiteral("m2")});
        addProject(QStringLiteral("案件"), plainProject);
        menu_.setOpener(shell::MenuCommand::ProjectImport,
                        [](shell::ZelborMain&) { return ZelborConvDataMain::Display(); });
    }

    void TearDown() override { test::closeAllWindows(); }

    void addProject(const QString& name, const char* text) {
        QString error;
        server_.addProject(name, test::parseProject(QString::fromUtf8(text), &error));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // The import window as the main menu opens it.
    ZelborConvDataMain* open() {
        test::showActive(menu_);
        control<QPushButton>(menu_, "cmdConv1")->click();
        auto* window = test::shownWindow<ZelborConvDataMain>();
        EXPECT_NE(window, nullptr);
        if (window)
            test::showActive(*window);
        return window;
    }

    // What the project selection would put in: the project box takes no typing.
    static void fill(ZelborConvDataMain& window, const QString& project, const QString& work) {
        control<QLineEdit>(window, "ImText1")->setText(project);
        auto* workBox = control<QLineEdit>(window, "imText2");
        // Cleared first so the typed text replaces, rather than extends, whatever the window
        // already put there.
        workBox->clear();
        test::typeText(workBox, work);
    }

    static void pressOk(ZelborConvDataMain& window) {
        control<QPushButton>(window, "Command3")->click();
    }

    static QStringList workFiles() {
        // Lists every file in the work folder under the server root; each refusal compares this
        // list before and after pressing OK.
        return platform::files::list(session().serverRoot + data::names::workFolder +
                                     QStringLiteral("*.*"))
            .names;
    }

    test::ImportServer server_;
    ScriptedPrompter script_;
    // Declared after script_ because members are constructed in declaration order and use_ is
    // built from script_.
    ui::PrompterOverride use_{script_};
    shell::ZelborMain menu_;
};

} // namespace

TEST_F(ImportWindow, RefusalsLeaveRecordsAndFilesAsTheyWereAndTheWindowUsable) {
    server_.createWork(QStringLiteral("既存"));
    // Created with false; the case for 中断 expects the overwrite question worded for a work an
    // import did not finish.
    server_.createWork(QStringLiteral("中断"), false);
    struct Case {
        const char* what;
        QString project;
        QString work;
        QList<ScriptedPrompter::Step> steps;
        std::function<void(ZelborConvDataMain&)> prepare = {};
    };
    const QString project = session().projectDatabase(QStringLiteral("案件"));
    // Each case is refused at a different check, from an empty project box to a locked work
    // database. The script holds the message each case expects and the answer to give.
    const Case cases[] = {
        {"no project", QString(), QStringLiteral("W"), {error(messages::projectNotChosen)}},
        {"unreachable project",
         QStringLiteral("無い物件"),
         QStringLiteral("W"),
         {error(messages::cannotConnectProject)}},
        {"blank work name",
         QStringLiteral("案件"),
         QStringLiteral(" "),
         {error(messages::workNameMissing)}},
        {"forbidden character",
         QStringLiteral("案件"),
         QStringLiteral("a.b"),
         {error(messages::forbiddenWorkName)}},
        {"existing work, No",
         QStringLiteral("案件"),
         QStringLiteral("既存"),
         {question(messages::overwriteWork, MessageAnswer::No)}},
        {"work an import did not finish, No",
         QStringLiteral("案件"),
         QStringLiteral("中断"),
         {question(messages::overwriteIncompleteWork, MessageAnswer::No)}},
        {"no master ticked, No",
         QStringLiteral("案件"),
         QStringLiteral("W"),
         {question(messages::noMasterChosen, MessageAnswer::No)},
         [](ZelborConvDataMain& window) {
             auto* grid = control<ui::SpreadGrid>(window, "Sprd");
             for (int row = 1; row <= 3; ++row)
                 grid->setChecked(row, 1, false);
         }},
        {"project in use",
         QStringLiteral("案件"),
         QStringLiteral("W"),
         {information(messages::projectInUse)},
         [project](ZelborConvDataMain&) { addLock(2, project, 1); }},
        {"work in use",
         QStringLiteral("案件"),
         QStringLiteral("W"),
         {information(messages::workInUse)},
         [](ZelborConvDataMain&) { addLock(2, QStringLiteral("C30R_W"), 65); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZelborConvDataMain* window = open();
        ASSERT_NE(window, nullptr);
        if (c.prepare)
            c.prepare(*window);
        addLock(1, QStringLiteral("C30R_W"), 65); // held elsewhere: no refusal may give it back
        // The snapshots are taken after the outside record is added, so a refusal that released it
        // would fail the comparison.
        const Locks before = locks();
        const QStringList filesBefore = workFiles();
        for (const ScriptedPrompter::Step& step : c.steps)
            script_.expect(step);
        fill(*window, c.project, c.work);
        pressOk(*window);
        EXPECT_EQ(locks(), before);
        EXPECT_EQ(workFiles(), filesBefore);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(control<QPushButton>(*window, "Command3")->isEnabled());
        EXPECT_FALSE(menu_.isVisible());
        // Closing and deleting the window between cases gives each case a fresh window opened from
        // the menu.
        window->close();
        test::deleteClosedWindows();
        data::ClearLocks(0);
    }
}

TEST_F(ImportWindow, TheListOrderIsThePriorityAndASuccessHandsTheWorkDatabaseToTheEditor) {
    QPointer<ZelborConvDataMain> window = open();
    ASSERT_TRUE(window);
    auto* grid = control<ui::SpreadGrid>(*window, "Sprd");
    EXPECT_EQ(grid->text(3, 3), QStringLiteral("特記"));
    // Column 1 holds the ticks and column 3 the master names; column 2 stays hidden.
    EXPECT_TRUE(grid->isColumnHidden(2));
    // Masters 1 to 3 start ticked; ↑ twice brings 特記 to the top, ↑ once more does nothing.
    test::clickCell(*grid, 3, 3);
    for (int i = 0; i < 3; ++i)
        control<QPushButton>(*window, "cmdPriority(0)")->click();
    EXPECT_EQ(grid->activeRow(), 1);
    // After 特記 moves up, the order is 特記, 標準, 共通, so the row-3 click and the ↓ press act on 共通.
    test::clickCell(*grid, 3, 3);
    control<QPushButton>(*window, "cmdPriority(1)")->click(); // already the last
    EXPECT_EQ(grid->activeRow(), 3);
    test::clickCell(*grid, 3, 1); // unticks 共通
    fill(*window, QStringLiteral("案件"), QStringLiteral("W"));
    pressOk(*window);
    // Pressing OK runs the whole import; deleting closed windows lets the QPointer report that the
    // import window is gone.
    test::deleteClosedWindows();

    EXPECT_TRUE(window.isNull());
    // All three masters get an output order from their list position, unticked 共通 included, while
    // the work database's 分類設定TBL holds only the ticked codes.
    EXPECT_EQ(server_.column(data::names::conversionMaster,
                             QStringLiteral("SELECT R4_コード || ':' || R4_出力順 FROM 分類TBL "
                                            "ORDER BY R4_出力順")),
              (QStringList{QStringLiteral("3:1"), QStringLiteral("1:2"), QStringLiteral("2:3")}));
    EXPECT_EQ(server_.column(QStringLiteral("C30R_W"),
                             QStringLiteral("SELECT 分類コード FROM 分類設定TBL")),
              (QStringList{QStringLiteral("3"), QStringLiteral("1")}));
    // The project's record is gone, the work database's stays with the editor.
    EXPECT_EQ(locks(), (Locks{{1, QStringLiteral("C30R_W"), 65}}));
    work::ZelborDataEdit* editor = test::shownWindow<work::ZelborDataEdit>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->workDatabaseName(), QStringLiteral("C30R_W"));
    EXPECT_EQ(control<QComboBox>(*editor, "Combo1(0)")->itemText(0), QStringLiteral("建築工事"));
    EXPECT_EQ(server_.workRows(QStringLiteral("C30R_W"), {QStringLiteral("RIBCコード")}).last(),
              QStringList{QStringLiteral("A-1")});
    EXPECT_FALSE(menu_.isVisible());

    editor->close();
    test::deleteClosedWindows();
    EXPECT_TRUE(menu_.isVisible());
    // Closing the editor gives back the work database's record too, leaving none.
    EXPECT_EQ(locks(), Locks());
}

TEST_F(ImportWindow, EveryWayOfClosingShowsTheMainMenuAndLeavesTheRecords) {
    const std::pair<const char*, std::function<void(ZelborConvDataMain&)>> ways[] = {
        {"ｷｬﾝｾﾙ", [](ZelborConvDataMain& w) { control<QPushButton>(w, "Command4")->click(); }},
        {"Esc", [](ZelborConvDataMain& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](ZelborConvDataMain& w) { w.close(); }},
    };
    // A record held before the window opens must survive every way of closing it.
    addLock(1, QString(), 64);
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        QPointer<ZelborConvDataMain> window = open();
        ASSERT_TRUE(window);
        EXPECT_FALSE(menu_.isVisible());
        close(*window);
        test::deleteClosedWindows();
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(menu_.isVisible());
        EXPECT_EQ(locks(), (Locks{{1, QString(), 64}}));
    }
}

TEST_F(ImportWindow, WhileTheImportRunsTheWindowCannotBeClosedOrUsed) {
    addProject(QStringLiteral("端数"), warningProject);
    QPointer<ZelborConvDataMain> window = open();
    ASSERT_TRUE(window);
    fill(*window, QStringLiteral("端数"), QStringLiteral("W"));
    script_.expect(error(messages::checkWarnings(QStringLiteral("C:\\ZTK3"))));
    ScriptedPrompter::Step warning = question(messages::continueWithWarnings, MessageAnswer::No);
    // Runs while the continue question is showing, mid-import. Cancel is disabled, and both Esc
    // and the close box leave the window open with two records held.
    warning.then = [&] {
        EXPECT_TRUE(window->isRunning());
        EXPECT_FALSE(control<QPushButton>(*window, "Command4")->isEnabled());
        QTest::keyClick(window.data(), Qt::Key_Escape);
        window->close();
        test::deleteClosedWindows();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(locks().size(), 2); // the project's and the work database's records
    };
    script_.expect(warning);
    pressOk(*window);
    // Declined: nothing is left and the window is usable again.
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isRunning());
    EXPECT_TRUE(control<QPushButton>(*window, "Command4")->isEnabled());
    EXPECT_EQ(locks(), Locks());
    // Declining leaves no C30R_W database behind, and the import window stays shown in place of
    // the menu.
    EXPECT_FALSE(data::DatabaseExists(QStringLiteral("C30R_W")));
    EXPECT_FALSE(menu_.isVisible());
}

TEST_F(ImportWindow, ThePickedProjectFillsTheWorkNameOnlyWhenItIsBlank) {
    const QString system =
        server_.server().home().path() + QStringLiteral("/drives/c/ZTK3/UN/SYSTEM/");
    for (const char* program : {"QUELMAR3.EXE", "TABLOAD3.exe"})
        test::writeFile(system + QString::fromUtf8(program), platform::makeVersionInfo(4, 2, 0, 0));
    QPointer<ZelborConvDataMain> window = open();
    ASSERT_TRUE(window);
    auto* project = control<QLineEdit>(*window, "ImText1");
    auto* work = control<QLineEdit>(*window, "imText2");
    // Answers the selection dialog when it opens: choosing double-clicks the first grid cell, and
    // otherwise the dialog's cancel button is pressed.
    const auto pick = [&](bool choose) {
        test::whenModalOpens([choose](QWidget& modal) {
            EXPECT_EQ(modal.objectName(), QStringLiteral("dlgCpDataSelect"));
            if (choose)
                test::doubleClickCell(*control<ui::SpreadGrid>(modal, "vaSpread1"), 1, 1);
            else
                control<QPushButton>(modal, "cmdCancel")->click();
        });
        control<QPushButton>(*window, "Command1")->click();
    };
    // The first pick fills the blank work box with the project name. Once the work box holds W, a
    // pick leaves it alone, and cancelling keeps the project already chosen.
    pick(true);
    EXPECT_EQ(project->text(), QStringLiteral("案件"));
    EXPECT_EQ(work->text(), QStringLiteral("案件"));
    work->setText(QStringLiteral("W"));
    project->clear();
    pick(true);
    EXPECT_EQ(project->text(), QStringLiteral("案件"));
    EXPECT_EQ(work->text(), QStringLiteral("W"));
    pick(false);
    EXPECT_EQ(project->text(), QStringLiteral("案件"));

    // Command5 opens the ZelborInput dialog; leaving it with Esc returns to the import window,
    // which stays shown.
    test::whenModalOpens([](QWidget& modal) {
        EXPECT_EQ(modal.objectName(), QStringLiteral("ZelborInput"));
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    control<QPushButton>(*window, "Command5")->click();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ImportWindow, AProjectRecordThatCannotBeGivenBackStillLeavesTheWorkToTheEditor) {
    // The trigger aborts any delete of the lock record for C30_案件, so giving back the project's
    // record fails while the rest of the import proceeds.
    ASSERT_TRUE(data::hostUserConnection().execute(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON LOCKTBL WHEN old.使用DB = 'C30_案件' "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    QPointer<ZelborConvDataMain> window = open();
    ASSERT_TRUE(window);
    fill(*window, QStringLiteral("案件"), QStringLiteral("W"));
    script_.expect(error(messages::projectUnlockFailed));
    pressOk(*window);
    test::deleteClosedWindows();
    EXPECT_TRUE(window.isNull());
    auto* editor = test::shownWindow<work::ZelborDataEdit>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(menu_.isVisible());
    editor->close();
    test::deleteClosedWindows();
    EXPECT_TRUE(menu_.isVisible());
    // Only the project's record is left; the work database's record was given back when the editor
    // closed.
    EXPECT_EQ(locks(), (Locks{{1, QStringLiteral("C30_案件"), 65}}));
    data::hostUserConnection().execute(QStringLiteral("DROP TRIGGER keep"));
}
