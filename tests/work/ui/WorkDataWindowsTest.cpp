/*
 * Exercises the work-data selection dialog and the work-data deletion window as the main menu
 * opens them, against a test import server whose DATA folder each test fills with attached work
 * databases or plain files. SetUp wires two ZelborMain menu commands to ZelborDataSelect::Display
 * and ZelborDataDelete::Display. Each test then drives grids and buttons by object name while a
 * ScriptedPrompter answers each expected message box in the order it was queued. Results are read
 * from grid columns, the lock records returned by locks(), the main menu's visibility and whether
 * a database still exists. The selection is modal, so its checks run in a callback queued before
 * the click that opens it.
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
#include "shell/ui/ZelborMain.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"
#include "work/ui/ZelborDataDelete.h"
#include "work/ui/ZelborDataEdit.h"
#include "work/ui/ZelborDataSelect.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::work;
using data::session;
using test::addLock;
using test::control;
using test::Locks;
using test::locks;
using test::ScriptedPrompter;

namespace {

// Reads one column from row 1 to lastDataRow only, so the grid's empty padding rows are left out;
// with four work names in a 12-row grid it returns four texts.
QStringList column(const QWidget& window, int column) {
    const auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
    QStringList texts;
    for (int row = 1; row <= grid->lastDataRow(); ++row)
        texts.append(grid->text(row, column));
    return texts;
}

// indexOf gives a 0-based position or -1, so adding 1 yields the 1-based grid row, or 0 when the
// name is not listed; the deletion test relies on that 0 to show a row is gone.
int rowOf(const QWidget& window, const QString& workName) {
    return int(column(window, 1).indexOf(workName)) + 1;
}

// A prompter step that expects an information message and answers it with Ok.
ScriptedPrompter::Step information(const QString& text) {
    return {text, MessageAnswer::Ok, MessageIcon::Information};
}

// Members are built in declaration order: the import server first, then the prompter, then the
// override that installs it, and only then the main menu, so the menu already sees the scripted
// prompter.
class WorkDataWindows : public ::testing::Test {
protected:
    // The two menu commands are given openers before the menu is shown, so the cmdConv2 button and
    // the mnuWorkDataDelete action open the windows under test.
    void SetUp() override {
        menu_.setOpener(shell::MenuCommand::WorkDataEdit,
                        [](shell::ZelborMain&) { return ZelborDataSelect::Display(); });
        menu_.setOpener(shell::MenuCommand::WorkDataDelete,
                        [](shell::ZelborMain&) -> QWidget* { return ZelborDataDelete::Display(); });
        test::showActive(menu_);
    }

    // Closes every window so none left open by a test reaches the next one.
    void TearDown() override { test::closeAllWindows(); }

    // The trailing slash lets callers append a file name directly.
    QString folder() const {
        return server_.server().root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/DATA/");
    }

    // A data file that is no attached database, modified at the given time.
    void addFile(const QString& name, const QDateTime& modified = QDateTime::currentDateTime()) {
        // The file is written first and then reopened to set its time, because the selection lists
        // and orders by modification time and setFileTime needs an open file.
        test::writeFile(folder() + name, "not attached");
        QFile file(folder() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // Opens the selection from the main menu and acts on it while it is shown.
    void select(std::function<void(QWidget&)> act) {
        // The callback must be queued before the click because the modal dialog is shown during
        // that click; act has to end the dialog for the click to return.
        test::whenModalOpens(std::move(act));
        control<QPushButton>(menu_, "cmdConv2")->click();
    }

    ZelborDataDelete* openDeletion() {
        // ASSERT cannot be used in a function that returns a pointer, so a missing window is only
        // recorded here and callers assert on the result.
        control<QAction>(menu_, "mnuWorkDataDelete")->trigger();
        auto* window = test::shownWindow<ZelborDataDelete>();
        EXPECT_NE(window, nullptr);
        if (window)
            test::showActive(*window);
        return window;
    }

    // test::ImportServer supplies the server root used by folder() and the work databases that
    // createWork makes.
    test::ImportServer server_;
    ScriptedPrompter script_;
    ui::PrompterOverride use_{script_};
    shell::ZelborMain menu_;
};

} // namespace

// Only files named with an upper-case C30R_ prefix and an MDF extension in either case are
// expected in the lists. Selection orders them newest first; deletion orders them by name.
TEST_F(WorkDataWindows, BothListTheWorkDatabasesTheImportCouldHaveMade) {
    // One minute back, so even the newest file, dated now plus 30 seconds, is older than the
    // moment the test runs.
    const QDateTime now = QDateTime::currentDateTime().addSecs(-60);
    addFile(QStringLiteral("C30R_B.MDF"), now);
    addFile(QStringLiteral("C30R_A.MDF"), now);
    // A day older than the rest, so it comes last in the selection.
    addFile(QStringLiteral("C30R_古い.MDF"), now.addDays(-1));
    addFile(QStringLiteral("C30R_新しい.mdf"), now.addSecs(30));
    // Names neither list may show: no prefix, a lower-case prefix, a space, an apostrophe, and a
    // log-file extension.
    for (const char* other :
         {"X.MDF", "c30r_小文字.MDF", "C30R_a b.MDF", "C30R_x'y.MDF", "C30R_A.LDF"})
        addFile(QString::fromUtf8(other), now);

    select([now](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ選択"));
        // 新しい is newest; A and B share a time and follow in name order; 古い is oldest.
        EXPECT_EQ(column(window, 1), (QStringList{QStringLiteral("新しい"), QStringLiteral("A"),
                                                  QStringLiteral("B"), QStringLiteral("古い")}));
        // Column 2 holds the full database name with its prefix; value(1) is the second row, A's.
        EXPECT_EQ(column(window, 2).value(1), QStringLiteral("C30R_A"));
        // Column 3 shows the file time to the second in the yyyy/MM/dd HH:mm:ss form.
        EXPECT_EQ(column(window, 3).value(1), now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        // The grid keeps 12 rows, although only four hold data.
        EXPECT_EQ(control<ui::SpreadGrid>(window, "vaSpread1")->rowCount(), 12);
        // Command1(1) is the button the closing test labels as cancel; it ends the dialog so
        // select returns.
        control<QPushButton>(window, "Command1(1)")->click();
    });
    // QPointer becomes null if the window is deleted, so ASSERT_TRUE also catches a window
    // destroyed while it was being opened.
    QPointer<ZelborDataDelete> deletion = openDeletion();
    ASSERT_TRUE(deletion);
    // The same four names in name order, whatever their times.
    EXPECT_EQ(column(*deletion, 1),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("古い"),
                           QStringLiteral("新しい")}));
    // Index 3 is the fourth row; column 2 keeps the prefix even for a lower-case mdf extension.
    EXPECT_EQ(column(*deletion, 2).value(3), QStringLiteral("C30R_新しい"));
    EXPECT_EQ(control<ui::SpreadGrid>(*deletion, "vaSpread1")->rowCount(), 12);
}

// OK on an empty row is ignored and takes no record; a double-click on a name opens the editor,
// takes a record for user 1 on that database, and hides the menu until the editor is gone.
TEST_F(WorkDataWindows, TheChosenWorkDatabaseOpensInTheEditorWithItsRecord) {
    server_.createWork(QStringLiteral("W1"));
    server_.createWork(QStringLiteral("W2"));
    select([](QWidget& window) {
        auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
        test::clickCell(*grid, 5, 1); // no name there: OK does nothing
        control<QPushButton>(window, "Command1(0)")->click();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(locks(), Locks());
        // The double-click both picks the row and ends the modal dialog, so select returns with
        // the editor shown.
        test::doubleClickCell(*grid, rowOf(window, QStringLiteral("W1")), 1);
    });
    ZelborDataEdit* editor = test::shownWindow<ZelborDataEdit>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->workDatabaseName(), QStringLiteral("C30R_W1"));
    // One record for user 1 on the full database name.
    EXPECT_EQ(locks(), (Locks{{1, QStringLiteral("C30R_W1"), 65}}));
    EXPECT_FALSE(menu_.isVisible());
    editor->close();
    // Deletes the closed editor before the menu and the records are checked.
    test::deleteClosedWindows();
    EXPECT_TRUE(menu_.isVisible());
    EXPECT_EQ(locks(), Locks());
}

// Each refusal must leave the lock records as they were before, open no editor and keep the main
// menu shown; only the missing-database case also closes the selection.
TEST_F(WorkDataWindows, SelectionRefusalsLeaveNoRecordAndTheMainMenuShown) {
    server_.createWork(QStringLiteral("W1"));
    // A data file that is listed in the selection without being an attached database.
    addFile(QStringLiteral("C30R_浮き.MDF"));
    // staysOpen is whether the selection is still visible after OK; prepare, when set, runs before
    // the selection opens.
    struct Case {
        const char* what;
        QString work;
        ScriptedPrompter::Step message;
        bool staysOpen;
        std::function<void()> prepare = {};
    };
    const Case cases[] = {
        {"being deleted by another user", QStringLiteral("W1"),
         information(messages::workDataInUse), true,
         [] { addLock(2, QStringLiteral("C30R_W1"), 14); }},
        {"the record cannot be taken",
         QStringLiteral("W1"),
         {messages::workDataLockFailed, MessageAnswer::Ok, MessageIcon::Error},
         true,
         [] {
             // The trigger aborts every insert into LOCKTBL, so taking the record fails and the
             // error message is shown.
             data::hostUserConnection().execute(
                 QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON LOCKTBL "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
         }},
        {"no attached database",
         QStringLiteral("浮き"),
         {QString(), MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            c.prepare();
        // Taken after prepare, so the comparison ignores the record a case adds for another user
        // and checks that the refusal added none.
        const Locks before = locks();
        // The third case expects an error box; its remaining step fields are passed as given.
        script_.expect(c.message);
        select([&c](QWidget& window) {
            auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
            test::clickCell(*grid, rowOf(window, c.work), 1);
            control<QPushButton>(window, "Command1(0)")->click();
            EXPECT_EQ(window.isVisible(), c.staysOpen);
            // A selection still shown is cancelled so that select can return.
            if (window.isVisible())
                control<QPushButton>(window, "Command1(1)")->click();
        });
        EXPECT_EQ(test::shownWindow<ZelborDataEdit>(), nullptr);
        EXPECT_TRUE(menu_.isVisible());
        EXPECT_EQ(locks(), before);
        // IF EXISTS lets this run after every case, not only the one that created the trigger.
        data::hostUserConnection().execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        // Called at the end of each case, after the checks.
        data::ClearLocks(0);
    }
}

// User 1's record with no database is set up in advance; no way of closing either window may
// change it.
TEST_F(WorkDataWindows, ClosingEitherWindowShowsTheMainMenu) {
    addLock(1, QString(), 64);
    // The selection can be closed three ways, including Esc; the deletion window is tried only
    // with its cancel button and its close box.
    const std::pair<const char*, std::function<void(QWidget&)>> selectionWays[] = {
        {"ｷｬﾝｾﾙ", [](QWidget& w) { control<QPushButton>(w, "Command1(1)")->click(); }},
        {"Esc", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](QWidget& w) { w.close(); }},
    };
    for (const auto& [way, close] : selectionWays) {
        SCOPED_TRACE(way);
        select([&close](QWidget& window) { close(window); });
        EXPECT_TRUE(menu_.isVisible());
        EXPECT_EQ(locks(), (Locks{{1, QString(), 64}}));
    }
    const std::pair<const char*, std::function<void(QWidget&)>> deletionWays[] = {
        {"ｷｬﾝｾﾙ", [](QWidget& w) { control<QPushButton>(w, "Command2")->click(); }},
        {"close box", [](QWidget& w) { w.close(); }},
    };
    for (const auto& [way, close] : deletionWays) {
        SCOPED_TRACE(way);
        // Opening the deletion window hides the main menu.
        QPointer<ZelborDataDelete> window = openDeletion();
        ASSERT_TRUE(window);
        EXPECT_FALSE(menu_.isVisible());
        close(*window);
        // After the deletion pass the QPointer must be null, which shows that closing also
        // destroys the window; then the menu is shown again.
        test::deleteClosedWindows();
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(menu_.isVisible());
        EXPECT_EQ(locks(), (Locks{{1, QString(), 64}}));
    }
}

// Both an attached database and a pair of loose files can be deleted once confirmed; a cancel
// keeps everything, and the window stays open throughout.
TEST_F(WorkDataWindows, DeletionDetachesAndDeletesAfterAskingAndStaysOpen) {
    server_.createWork(QStringLiteral("消す"));
    // Lower-case extensions; these files are not attached to any database.
    addFile(QStringLiteral("C30R_小.mdf"));
    addFile(QStringLiteral("C30R_小.ldf"));
    QPointer<ZelborDataDelete> window = openDeletion();
    ASSERT_TRUE(window);
    auto* grid = control<ui::SpreadGrid>(*window, "vaSpread1");
    // The confirmation names the work without its prefix and offers OK and Cancel.
    const auto confirm = [](const QString& work, MessageAnswer answer) {
        return ScriptedPrompter::Step{messages::confirmDeletion(work), answer,
                                      MessageIcon::Information, MessageButtons::OkCancel};
    };

    // Cancel: nothing goes, and neither does the row; the record is given back.
    ScriptedPrompter::Step cancel = confirm(QStringLiteral("消す"), MessageAnswer::Cancel);
    // Runs while the question is shown: at that moment user 1 holds a record on the database.
    cancel.then = [] { EXPECT_EQ(locks(), (Locks{{1, QStringLiteral("C30R_消す"), 14}})); };
    script_.expect(cancel);
    test::clickCell(*grid, rowOf(*window, QStringLiteral("消す")), 1);
    control<QPushButton>(*window, "Command1")->click();
    // After the cancel both rows remain and user 1's record is gone.
    EXPECT_EQ(column(*window, 1), (QStringList{QStringLiteral("小"), QStringLiteral("消す")}));
    EXPECT_TRUE(data::DatabaseExists(QStringLiteral("C30R_消す")));
    EXPECT_EQ(locks(), Locks());

    // The attached database goes first, then the loose files; each deletion removes its row and
    // its database and leaves no record behind.
    for (const QString& work : {QStringLiteral("消す"), QStringLiteral("小")}) {
        script_.expect(confirm(work, MessageAnswer::Ok));
        test::clickCell(*grid, rowOf(*window, work), 1);
        control<QPushButton>(*window, "Command1")->click();
        EXPECT_EQ(rowOf(*window, work), 0);
        EXPECT_FALSE(data::DatabaseExists(QStringLiteral("C30R_") + work));
        EXPECT_EQ(locks(), Locks());
    }
    // No file is left in the folder, neither the attached database's files nor the .mdf/.ldf pair.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
    // The grid keeps its 12 rows once every name is gone.
    EXPECT_EQ(grid->rowCount(), 12);
    EXPECT_TRUE(window->isVisible());
}

// Another user's record refuses the deletion before the question; a record added while the
// question is shown refuses it after the OK.
TEST_F(WorkDataWindows, DeletionIsRefusedWhileAnotherUserUsesTheDatabase) {
    server_.createWork(QStringLiteral("共有"));
    QPointer<ZelborDataDelete> window = openDeletion();
    ASSERT_TRUE(window);
    auto* grid = control<ui::SpreadGrid>(*window, "vaSpread1");

    // Before the question: no record is taken.
    addLock(2, QStringLiteral("C30R_共有"), 65, QStringLiteral("2,1,1,0,0,0,0,0,0"));
    script_.expect(information(messages::workDataInUse));
    // Row 1 is the only work database listed.
    test::clickCell(*grid, 1, 1);
    control<QPushButton>(*window, "Command1")->click();
    // Only user 2's record is present; the refusal took none for user 1.
    EXPECT_EQ(locks().size(), 1);
    // Removing user 2's record lets the next click reach the confirmation.
    data::ClearLocks(2);

    // While the question is shown another user opens it: it stays, the record goes.
    ScriptedPrompter::Step ok{messages::confirmDeletion(QStringLiteral("共有")), MessageAnswer::Ok,
                              MessageIcon::Information, MessageButtons::OkCancel};
    // Runs while the question is shown, so the check after OK sees the new record.
    ok.then = [] { addLock(2, QStringLiteral("C30R_共有"), 65); };
    script_.expect(ok);
    // Queued after the confirmation because the in-use message comes only once OK is answered.
    script_.expect(information(messages::workDataInUse));
    control<QPushButton>(*window, "Command1")->click();
    // The row and the database remain.
    EXPECT_EQ(column(*window, 1), QStringList{QStringLiteral("共有")});
    EXPECT_TRUE(data::DatabaseExists(QStringLiteral("C30R_共有")));
    // Only user 2's record is left; user 1's record, taken for the question, has gone.
    EXPECT_EQ(locks(), (Locks{{2, QStringLiteral("C30R_共有"), 65}}));
}
