/*
 * Tests dlgCpDataSelect, the dialog listing the projects of the session's server data folder.
 * Before each test the fixture sets the user name and writes host program and loader files with
 * version info into the test server's C drive. Helpers register sample projects per folder and
 * create folders under ZTK3SVUN/UN/DATA, and others read grid columns and the name box. The tests
 * cover the folder combo and path labels, how the loader version decides whether the list follows
 * the chosen folder, and the host's lock status per project. They also cover sorting and how a
 * name is returned by OK, a double click or Cancel.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "UserInput.h"
#include "WindowTest.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/samples/ProjectBuilder.h"
#include "import/ui/dlgCpDataSelect.h"
#include "platform/VersionInfo.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::import;
using data::session;
using test::control;

namespace {

// Backslash-separated, ending in a separator; it is listProject's default folder and the value the
// session's data folder is compared with.
const QString dataRoot = QStringLiteral("ZTK3SVUN\\UN\\DATA\\");

class ProjectSelection : public ::testing::Test {
protected:
    // Every test starts as 管理者 with the host program and loader both at version 4.2.
    void SetUp() override {
        session().userName = QStringLiteral("管理者");
        setHostVersions(2);
    }

    // The host's program and loader in C:\ZTK3\UN\SYSTEM; a negative version leaves the file out.
    void setHostVersions(int programMinor, int loaderMinor = -2) {
        // Both files are removed first so versions from a previous call never remain; -2 copies
        // the program's minor version to the loader. For example, setHostVersions(1, 2) writes
        // QUELMAR3.EXE as 4.1 and TABLOAD3.exe as 4.2, while -1 leaves that file out.
        const QString system = server_.home().path() + QStringLiteral("/drives/c/ZTK3/UN/SYSTEM/");
        QFile::remove(system + QStringLiteral("QUELMAR3.EXE"));
        QFile::remove(system + QStringLiteral("TABLOAD3.exe"));
        if (loaderMinor == -2)
            loaderMinor = programMinor;
        if (programMinor >= 0)
            test::writeFile(system + QStringLiteral("QUELMAR3.EXE"),
                            platform::makeVersionInfo(4, quint16(programMinor), 0, 0));
        if (loaderMinor >= 0)
            test::writeFile(system + QStringLiteral("TABLOAD3.exe"),
                            platform::makeVersionInfo(4, quint16(loaderMinor), 0, 0));
    }

    // The date is parsed as yyyy/MM/dd; on failure the helper's error text is added to the
    // assertion message.
    void listProject(const QString& name, const QString& date, const QString& folder = dataRoot) {
        QString error;
        ASSERT_TRUE(data::samples::listProject(
            name, QDateTime::fromString(date, QStringLiteral("yyyy/MM/dd")), folder, &error))
            << error.toStdString();
    }

    // Creates folders on disk under the server root with forward slashes; these folders are what
    // the folder combo shows.
    void makeFolders(const QString& relative) {
        QDir().mkpath(server_.root() + QStringLiteral("/ZTK3SVUN/UN/DATA/") + relative);
    }

    // Reads rows 1 to lastDataRow only, because the grid keeps blank rows below the projects.
    static QStringList column(const dlgCpDataSelect& window, int column) {
        const auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
        QStringList texts;
        for (int row = 1; row <= grid->lastDataRow(); ++row)
            texts.append(grid->text(row, column));
        return texts;
    }

    static QString nameBox(const dlgCpDataSelect& window) {
        return control<QLineEdit>(window, "txtName")->text();
    }

    test::TestServer server_;
    test::ScriptedPrompter script_;
    ui::PrompterOverride use_{script_};
};

} // namespace

TEST_F(ProjectSelection, OpensOnTheSessionsDataLocationAndListsItsProjects) {
    makeFolders(QStringLiteral("A/B/C"));
    makeFolders(QStringLiteral("支店"));
    listProject(QStringLiteral("本社ビル"), QStringLiteral("2024/05/01"));
    listProject(QStringLiteral("倉庫"), QStringLiteral("2024/03/01"),
                dataRoot + QStringLiteral("a\\b\\"));
    session().serverDataFolder = dataRoot + QStringLiteral("A\\B\\");

    dlgCpDataSelect window;
    auto* combo = control<QComboBox>(window, "ImCombo");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i) + QLatin1Char(':') +
                       combo->itemData(i, Qt::UserRole + 1).toString());
    // Each entry is its text plus the depth stored at UserRole + 1: DATA 0, A 1, B 2, C 3 and 支店
    // 1, following the folders made above.
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("DATA:0"), QStringLiteral("A:1"), QStringLiteral("B:2"),
                           QStringLiteral("C:3"), QStringLiteral("支店:1")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("B"));
    // The full path is the D: drive plus the session's folder; the label shows it both as text and
    // as tooltip.
    const QString key = QStringLiteral("D:\\") + dataRoot + QStringLiteral("A\\B\\");
    EXPECT_EQ(control<QLabel>(window, "Lbl_DataFullPath")->text(), key);
    EXPECT_EQ(control<QLabel>(window, "Lbl_DataFullPath")->toolTip(), key);
    EXPECT_EQ(control<QLabel>(window, "lblLogin")->text(), QStringLiteral("管理者"));
    // The folder is compared without regard to case.
    EXPECT_EQ(column(window, 1), QStringList{QStringLiteral("倉庫")});
    EXPECT_EQ(column(window, 2), QStringList{QStringLiteral("2024/03/01")});

    // Choosing the root lists its projects and becomes the session's data folder.
    test::showActive(window);
    combo->setFocus();
    // Home moves the combo to its first entry, DATA, and that change alone updates the session's
    // folder and the list.
    QTest::keyClick(combo, Qt::Key_Home);
    EXPECT_EQ(session().serverDataFolder, dataRoot);
    EXPECT_EQ(column(window, 1), QStringList{QStringLiteral("本社ビル")});
}

TEST_F(ProjectSelection, TheLoaderVersionDecidesWhetherTheListFollowsTheLocation) {
    listProject(QStringLiteral("本社ビル"), QStringLiteral("2024/05/01"));
    listProject(QStringLiteral("倉庫"), QStringLiteral("2024/03/01"),
                dataRoot + QStringLiteral("A\\"));
    makeFolders(QStringLiteral("A"));
    // The error shown when version info cannot be read; the no-loader case appends Phase2 to it.
    const QString failed =
        QStringLiteral("QUELMAR3.EXEヴァージョン情報取得中にエラーが発生しました。");
    struct Case {
        const char* host;
        int program;
        int loader;
        QString message;
        QStringList listed;
    };
    // With loader 4.1 every project is listed whatever its folder, and with 4.2 only the one in
    // the session's folder. When either file is missing an error is scripted and the list is
    // unfiltered.
    const Case cases[] = {
        {"loader 1", 1, 1, QString(), {QStringLiteral("本社ビル"), QStringLiteral("倉庫")}},
        {"loader 2", 1, 2, QString(), {QStringLiteral("本社ビル")}},
        {"no program", -1, 2, failed, {QStringLiteral("本社ビル"), QStringLiteral("倉庫")}},
        {"no loader",
         2,
         -1,
         failed + QStringLiteral("Phase2"),
         {QStringLiteral("本社ビル"), QStringLiteral("倉庫")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        setHostVersions(c.program, c.loader);
        // The folder is reset in each case because the dialog may change the session's folder.
        session().serverDataFolder = dataRoot;
        // Only cases with a message script a prompt, answered Ok with an Error icon.
        if (!c.message.isEmpty())
            script_.expect({c.message, MessageAnswer::Ok, MessageIcon::Error});
        dlgCpDataSelect window;
        EXPECT_EQ(column(window, 1), c.listed);
    }
}

TEST_F(ProjectSelection, ShowsWhatTheHostDoesWithEachProject) {
    listProject(QStringLiteral("P"), QStringLiteral("2024/05/01"));
    listProject(QStringLiteral("Q"), QStringLiteral("2024/04/01"));
    listProject(QStringLiteral("R"), QStringLiteral("2024/03/01"));
    // Lock records go into LOCKTBL over the host user connection, with 使用DB being C30_ followed by
    // the project name.
    data::Connection& users = data::hostUserConnection();
    const QString insert = QStringLiteral(
        "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (2, ?, ?, '')");
    // The last record read counts: the program's own 65 has no text.
    ASSERT_TRUE(users.execute(insert, {QStringLiteral("C30_P"), 1}));
    ASSERT_TRUE(users.execute(insert, {QStringLiteral("C30_P"), 65}));
    ASSERT_TRUE(users.execute(insert, {QStringLiteral("C30_Q"), 1}));
    ASSERT_TRUE(users.execute(insert, {QStringLiteral("C30_R"), 14}));
    dlgCpDataSelect window;
    // The rows follow the default newest-first order P, Q, R: status 65 gives P no text, 1 shows
    // the reference-open text for Q and 14 shows 削除中 for R.
    EXPECT_EQ(column(window, 3), (QStringList{QString(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽｵｰﾌﾟﾝ(参照)"),
                                              QStringLiteral("削除中")}));
}

TEST_F(ProjectSelection, SortsByOptionAndByHeaderAndTheNameBoxFollowsTheActiveRow) {
    listProject(QStringLiteral("いろは"), QStringLiteral("2024/01/10"));
    listProject(QStringLiteral("あいう"), QStringLiteral("2024/01/10"));
    listProject(QStringLiteral("かきく"), QStringLiteral("2023/12/01"));
    listProject(QStringLiteral("さしす"), QStringLiteral("2024/02/01"));
    dlgCpDataSelect window;
    test::showActive(window);
    auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
    // The grid keeps 100 rows however many projects there are; lastDataRow marks where the names
    // end.
    EXPECT_EQ(grid->rowCount(), 100);
    // The default order is by date, newest first; the two projects of 2024/01/10 keep あいう before
    // いろは.
    const QStringList byDate{QStringLiteral("さしす"), QStringLiteral("あいう"),
                             QStringLiteral("いろは"), QStringLiteral("かきく")};
    EXPECT_EQ(column(window, 1), byDate);
    EXPECT_EQ(nameBox(window), QStringLiteral("さしす"));

    // optSort(0) sorts by name, and the name box follows the new first row.
    control<QRadioButton>(window, "optSort(0)")->click();
    EXPECT_EQ(column(window, 1), (QStringList{QStringLiteral("あいう"), QStringLiteral("いろは"),
                                              QStringLiteral("かきく"), QStringLiteral("さしす")}));
    EXPECT_EQ(nameBox(window), QStringLiteral("あいう"));

    // The date column starts descending: its first click sorts ascending, the second descending.
    test::clickColumnHeader(*grid, 2);
    EXPECT_EQ(column(window, 2),
              (QStringList{QStringLiteral("2023/12/01"), QStringLiteral("2024/01/10"),
                           QStringLiteral("2024/01/10"), QStringLiteral("2024/02/01")}));
    test::clickColumnHeader(*grid, 2);
    EXPECT_EQ(column(window, 1).first(), QStringLiteral("さしす"));
    // After the date sorts, the first click on the name column puts さしす first and あいう last.
    test::clickColumnHeader(*grid, 1);
    EXPECT_EQ(column(window, 1).first(), QStringLiteral("さしす"));
    EXPECT_EQ(column(window, 1).last(), QStringLiteral("あいう"));
    // Header sorting reorders only the four data rows; the blank rows stay below them.
    EXPECT_EQ(grid->lastDataRow(), 4);

    // Moving the active row down makes the name box show the name in row 2.
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(nameBox(window), grid->text(2, 1));
    // Choosing the date option again restores the default order after header sorts.
    control<QRadioButton>(window, "optSort(1)")->click();
    EXPECT_EQ(column(window, 1), byDate);
}

TEST_F(ProjectSelection, ReturnsTheChosenNameOrNothing) {
    listProject(QStringLiteral("本社ビル"), QStringLiteral("2024/05/01"));
    listProject(QStringLiteral("倉庫"), QStringLiteral("2024/03/01"));
    {
        dlgCpDataSelect window;
        test::showActive(window);
        // The name box cannot be typed into; it only follows the grid's active row.
        EXPECT_TRUE(control<QLineEdit>(window, "txtName")->isReadOnly());
        auto* grid = control<ui::SpreadGrid>(window, "vaSpread1");
        test::clickCell(*grid, 5, 1); // below the names: OK does nothing
        control<QPushButton>(window, "cmdOK")->click();
        EXPECT_TRUE(window.isVisible());
        // Row 2 holds 倉庫 because the default order puts the newer 本社ビル first.
        test::clickCell(*grid, 2, 1);
        control<QPushButton>(window, "cmdOK")->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.chosenName(), QStringLiteral("倉庫"));
    }
    // Display opens the dialog modally, so whenModalOpens acts on it while it is open: a double
    // click on row 1 returns 本社ビル, Cancel an empty string.
    for (const bool doubleClick : {true, false}) {
        test::whenModalOpens([doubleClick](QWidget& modal) {
            auto* grid = control<ui::SpreadGrid>(modal, "vaSpread1");
            if (doubleClick)
                test::doubleClickCell(*grid, 1, 1);
            else
                control<QPushButton>(modal, "cmdCancel")->click();
        });
        EXPECT_EQ(dlgCpDataSelect::Display(), doubleClick ? QStringLiteral("本社ビル") : QString());
    }
}
