/*
 * Runs one whole session: login through shell::Main, the main menu opened by app::ProgramWindows,
 * import of the typical sample project, a code picked in the name-master reference window for a
 * line that has none, workbook and CSV output, and exit back to the menu. The fixture's
 * constructor fills the import server with a master, names and conversions, the sample project,
 * two versioned program files and the exchange-format template, and writes the installation path
 * into the settings store. Message boxes are answered by a ScriptedPrompter in queue order. Modal
 * windows are driven by callbacks queued before the action that opens them. Finally the workbook
 * is read back with FreeXlReader to find the picked code.
 */
#include "FreeXlReader.h"
#include "ImportFixture.h"
#include "OpenWindows.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "WindowTest.h"
#include "Windows.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "data/samples/SampleProjects.h"
#include "import/ImportMessages.h"
#include "import/ui/ZelborConvDataMain.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "platform/SettingsStore.h"
#include "platform/VersionInfo.h"
#include "shell/Startup.h"
#include "shell/ui/ZelborMain.h"
#include "shell/ui/dlgLogin.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/ui/ZelborDataEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

using namespace zelbor;
using test::control;
using test::ScriptedPrompter;

namespace {

// The Windows-style program folder passed to both the login dialog and Main.
const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
// Added as a name with its own text and spec but given no conversion, so the one workbook line
// that carries it can be found.
const QString pickedCode = QStringLiteral("9999999999999-PICKED");

// Picks the item as a person does.
void choose(QComboBox& box, int index) {
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so it is
    // emitted by hand to run the handlers connected to it.
    box.setCurrentIndex(index);
    emit box.activated(index);
}

// The first row of a detail group without a code that takes one (no breakdown hangs below it).
int uncodedHead(const ui::SpreadGrid& grid) {
    // Detail groups take three grid rows each, so only each group's first row is tested. Column 10
    // is where the picked code later appears, and it must be blank. Returns 0 when no group
    // matches.
    for (int row = 1; row <= grid.rowCount(); row += 3) {
        if (grid.text(row, 28) == QLatin1String("1") && grid.text(row, 27).isEmpty() &&
            grid.text(row, 10).trimmed().isEmpty())
            return row;
    }
    return 0;
}

class MainJob : public ::testing::Test {
protected:
    // Every sample text gets a code of 01010 plus its number padded to eight digits; the first is
    // 0101000000001.
    MainJob() {
        server_.addMaster(1, QStringLiteral("標準"), 1);
        int number = 0;
        for (const data::samples::ItemText& text : data::samples::sampleMasterTexts()) {
            const QString code = QStringLiteral("01010%1").arg(++number, 8, 10, QLatin1Char('0'));
            server_.addName(1, code, {text.nameUpper}, {text.specUpper}, text.unit);
            server_.addConversion(1, code, text);
        }
        // Unit and spec are set so the reference window can list this name under its spec.
        server_.addName(1, pickedCode, {QStringLiteral("取り合い補修")},
                        {QStringLiteral("モルタル")}, QStringLiteral("式"));
        const data::samples::SampleProject project = data::samples::typicalProject();
        server_.addProject(project.name, project.breakdown);
        const QString system = home(QStringLiteral("ZTK3/UN/SYSTEM/"));
        // Both program files carry version resources of 4.2.0.0.
        for (const char* program : {"QUELMAR3.EXE", "TABLOAD3.exe"})
            test::writeFile(system + QString::fromUtf8(program),
                            platform::makeVersionInfo(4, 2, 0, 0));
        // The exchange-format template goes into the SYSTEM folder beside the programs.
        QFile::copy(test::fixturePath(QStringLiteral("内訳書交換書式.xls")),
                    system + QStringLiteral("内訳書交換書式.xls"));
        // What the host's installation leaves in the settings store; the main menu opens the
        // master connections after the login.
        platform::SettingsStore::setValue(QStringLiteral("ZTK3\\UN"), QStringLiteral("Path"),
                                          QStringLiteral("TopPath"), QStringLiteral("C:\\ZTK3"));
        // Closed so the test starts from the state in which the main menu opens them itself after
        // the login.
        data::CloseMasterConnections();
    }

    // Closes every window so none is left open for other tests.
    ~MainJob() override { test::closeAllWindows(); }

    // Maps a path on drive C into the server home; ZTK3/job.xls becomes
    // home/drives/c/ZTK3/job.xls, where the output written to C:\ZTK3\job.xls is read back.
    QString home(const QString& onDriveC) const {
        return server_.server().home().path() + QStringLiteral("/drives/c/") + onDriveC;
    }

    // The output window of the editor's menu item writes to the path.
    void output(work::ZelborDataEdit& editor, const char* item, const QString& path,
                const QString& done) {
        // The output window is modal, so the path and the click on Command3 are queued before the
        // menu item is triggered.
        test::whenModalOpens([path](QWidget& window) {
            control<QLineEdit>(window, "ImText1")->setText(path);
            control<QPushButton>(window, "Command3")->click();
        });
        // The completion message is expected after the output window's work is done.
        script_.expect({done, MessageAnswer::Ok, MessageIcon::Information});
        control<QAction>(editor, item)->trigger();
    }

    test::ImportServer server_;
    ScriptedPrompter script_;
    ui::PrompterOverride use_{script_};
};

} // namespace

TEST_F(MainJob, FromTheLoginThroughTheEditorToTheWorkbookAndBackToTheMainMenu) {
    // No user is set in the session before the login runs.
    data::session().userNumber = -1;
    // Main calls this callback for the login; it reports whether the dialog was accepted.
    shell::StartupServices services{
        ui::messages(), [] {
            shell::dlgLogin login(programFolder);
            test::showActive(login);
            control<QComboBox>(login, "cmbSrv")->setEditText(QStringLiteral("(local)"));
            // Called by hand after setting the server text, before the user list is read.
            login.validateServerBox();
            auto* users = control<QComboBox>(login, "cmbLogin");
            users->setCurrentIndex(users->findText(QStringLiteral("管理者")));
            control<QLineEdit>(login, "txtPassword")->setText(QStringLiteral("admin"));
            control<QPushButton>(login, "cmdOK")->click();
            return login.result() == QDialog::Accepted;
        }};
    // With an accepted login, Main must choose the main menu as the start-up target.
    ASSERT_EQ(shell::Main(programFolder, QString(), services), shell::StartupTarget::MainMenu);
    app::ProgramWindows windows;
    ASSERT_TRUE(windows.open(shell::StartupTarget::MainMenu));
    shell::ZelborMain& menu = *windows.mainMenu();
    EXPECT_TRUE(menu.isVisible());

    // The import of the typical project, picked in the project selection.
    control<QPushButton>(menu, "cmdConv1")->click();
    auto* import = test::shownWindow<import::ZelborConvDataMain>();
    ASSERT_NE(import, nullptr);
    // The modal project selection is answered by double-clicking the row whose first column holds
    // the typical project's name.
    test::whenModalOpens([](QWidget& selection) {
        auto* list = control<ui::SpreadGrid>(selection, "vaSpread1");
        for (int row = 1; row <= list->lastDataRow(); ++row) {
            if (list->text(row, 1) == data::samples::typicalProject().name)
                test::doubleClickCell(*list, row, 1);
        }
    });
    control<QPushButton>(*import, "Command1")->click();
    // The work name box is filled from the chosen project.
    const QString work = control<QLineEdit>(*import, "imText2")->text();
    EXPECT_EQ(work, data::samples::typicalProject().name);
    // The typical project has lines the check warns about; the user goes on.
    script_.expect({import::messages::checkWarnings(QStringLiteral("C:\\ZTK3")), MessageAnswer::Ok})
        .expect({import::messages::continueWithWarnings, MessageAnswer::Yes});
    // The import runs, and the editor replaces the import window once the closed windows are
    // deleted.
    control<QPushButton>(*import, "Command3")->click();
    test::deleteClosedWindows();
    auto* editor = test::shownWindow<work::ZelborDataEdit>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(menu.isVisible());

    // The first level that shows a line without a code, and a code for that line found by text
    // in the reference window.
    std::array<QComboBox*, 3> levels{};
    // The three level boxes are named Combo1(0) to Combo1(2).
    for (int level = 0; level < 3; ++level)
        levels[level] = control<QComboBox>(
            *editor, QStringLiteral("Combo1(%1)").arg(level).toUtf8().constData());
    auto* grid = control<ui::SpreadGrid>(*editor, "vaSpread1");
    // Depth-first search through the level boxes: every item of a level is chosen, the grid is
    // checked for an uncoded group, and deeper levels are searched for each item before the next
    // one. The level < 3 test ends the recursion, and 0 means no line was found. The lambda
    // receives itself as self because it cannot name itself.
    const auto findLine = [&](const auto& self, int level) -> int {
        for (int index = 0; level < 3 && index < levels[level]->count(); ++index) {
            choose(*levels[level], index);
            if (const int head = uncodedHead(*grid))
                return head;
            if (const int head = self(self, level + 1))
                return head;
        }
        return 0;
    };
    const int row = findLine(findLine, 0);
    ASSERT_GT(row, 0);
    // The active cell tells the reference window which line receives the pick.
    grid->setActiveCell(row, 3);
    control<QAction>(*editor, "mnuNameMaster")->trigger();
    auto* reference = masters::ZelborMstViewMei::openWindow();
    ASSERT_NE(reference, nullptr);
    // The search is made by text in the text tab.
    control<QTabWidget>(*reference, "SSTab1")->setCurrentIndex(masters::ZelborMstViewMei::TextTab);
    control<QLineEdit>(*reference, "imText1")->setText(QStringLiteral("取り合い補修"));
    control<QPushButton>(*reference, "Command2")->click();
    auto* variants = control<ui::SpreadGrid>(*reference, "vaSpread4");
    // The first variant row must be the spec given to the picked name.
    ASSERT_EQ(variants->text(1, 1), QStringLiteral("モルタル"));
    test::clickCell(*variants, 1, 1);
    // Command1(0) applies the picked variant to the active line: its code goes to column 10 and
    // its name to column 6.
    control<QPushButton>(*reference, "Command1(0)")->click();
    EXPECT_EQ(grid->text(row, 10), pickedCode);
    EXPECT_EQ(grid->text(row, 6), QStringLiteral("取り合い補修"));
    choose(*levels[0], levels[0]->currentIndex()); // another level: the pick is saved on the way
    // After the level is chosen again the grid has no rows.
    EXPECT_EQ(grid->rowCount(), 0);

    // The workbook and then the CSV are written, each ending with its own completion message.
    output(*editor, "mnuWorkbook", QStringLiteral("C:\\ZTK3\\job.xls"),
           QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力終了"));
    output(*editor, "mnuList", QStringLiteral("C:\\ZTK3\\job.csv"),
           QStringLiteral("ＣＳＶファイル出力終了"));
    // Exit closes the editor; after the deletion pass the menu is shown again.
    control<QAction>(*editor, "mnuExit")->trigger();
    test::deleteClosedWindows();
    EXPECT_EQ(test::shownWindow<work::ZelborDataEdit>(), nullptr);
    EXPECT_TRUE(menu.isVisible());
    // No record left behind may still have the importing status; if the read fails, value_or gives
    // an empty list and the loop checks nothing.
    for (const data::LockRecord& lock : data::ReadAllLocks().value_or(QList<data::LockRecord>())) {
        EXPECT_NE(lock.status, data::lockstatus::importing) << lock.database.toStdString();
    }

    // The workbook has the picked code and names on one line.
    test::FreeXlReader reader;
    ASSERT_TRUE(reader.open(home(QStringLiteral("ZTK3/job.xls"))).ok());
    ASSERT_TRUE(reader.selectSheet(0).ok());
    QStringList picked;
    // Row 0 is skipped; column 35 holds the code and column 16 the name text.
    for (int r = 1; r < reader.rowCount(); ++r) {
        if (reader.cellText(r, 35).value_or(QString()) == pickedCode)
            picked.append(reader.cellText(r, 16).value_or(QString()));
    }
    // Exactly one line carries the picked code.
    EXPECT_EQ(picked, QStringList{QStringLiteral("取り合い補修")});
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("ZTK3/job.csv"))));
}
