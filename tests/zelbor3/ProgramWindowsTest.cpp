/*
 * Checks which window app::ProgramWindows shows first for each start-up target. With Import, the
 * import window comes first and the main menu is created only after that window, or the editor it
 * opened, is gone, whether the import ran or was cancelled. With MainMenu the menu is shown at
 * once. The fixture adds a master and a project parsed from indented text.
 */
#include "ImportFixture.h"
#include "OpenWindows.h"
#include "ScriptedPrompter.h"
#include "WindowTest.h"
#include "Windows.h"
#include "data/Connections.h"
#include "data/Users.h"
#include "import/ui/ZelborConvDataMain.h"
#include "shell/ui/ZelborMain.h"
#include "ui/Messages.h"
#include "work/ui/ZelborDataEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zelbor;
using test::control;

namespace {

class StartInImport : public ::testing::Test {
protected:
    void SetUp() override {
        server_.addMaster(1, QStringLiteral("標準"), 1);
        QString error;
        // parseProject reads the indented S/M lines and writes any parse error into error.
        server_.addProject(QStringLiteral("案件"), test::parseProject(QStringLiteral(R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | 300角 | | 12 | m2 | 4800
)"),
                                                                      &error));
    }

    void TearDown() override { test::closeAllWindows(); }

    test::ImportServer server_;
    test::ScriptedPrompter script_;
    ui::PrompterOverride use_{script_};
};

} // namespace

TEST_F(StartInImport, TheMainMenuComesOnlyAfterTheImportWindowOrTheEditorItOpened) {
    // Both runs, the cancelled one and the imported one, end with the same checks on the menu, the
    // master connection and the records.
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import, then the editor" : "cancelled");
        ASSERT_TRUE(data::OpenMasterConnections()); // as start-up does before the import window
        app::ProgramWindows windows;
        ASSERT_TRUE(windows.open(shell::StartupTarget::Import));
        auto* window = test::shownWindow<import::ZelborConvDataMain>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(windows.mainMenu(), nullptr);
        if (import) {
            // ImText1 is the project and imText2 the work name; Command3 starts the import.
            control<QLineEdit>(*window, "ImText1")->setText(QStringLiteral("案件"));
            control<QLineEdit>(*window, "imText2")->setText(QStringLiteral("W"));
            control<QPushButton>(*window, "Command3")->click();
            test::deleteClosedWindows();
            auto* editor = test::shownWindow<work::ZelborDataEdit>();
            ASSERT_NE(editor, nullptr);
            // While the editor is open there is still no main menu.
            EXPECT_EQ(windows.mainMenu(), nullptr);
            editor->close();
        } else {
            // Command4 closes the import window without importing.
            control<QPushButton>(*window, "Command4")->click();
        }
        test::deleteClosedWindows();
        ASSERT_NE(windows.mainMenu(), nullptr);
        EXPECT_TRUE(windows.mainMenu()->isVisible());
        // The menu that appears after the import still has its import command, and the master
        // connection opened for start-up is still open.
        EXPECT_TRUE(windows.mainMenu()->hasOpener(shell::MenuCommand::ProjectImport));
        EXPECT_TRUE(data::masterConnection().isOpen());
        // No lock record is left, whether the import ran or not.
        EXPECT_EQ(data::ReadAllLocks().value_or(QList<data::LockRecord>{}).size(), 0);
    }
}

TEST_F(StartInImport, TheMainMenuOpensAtOnceOtherwise) {
    app::ProgramWindows windows;
    ASSERT_TRUE(windows.open(shell::StartupTarget::MainMenu));
    ASSERT_NE(windows.mainMenu(), nullptr);
    EXPECT_TRUE(windows.mainMenu()->isVisible());
    EXPECT_EQ(test::shownWindow<import::ZelborConvDataMain>(), nullptr);
}
