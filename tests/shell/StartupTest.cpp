/*
 * Tests Main, the program's startup. The fixture sets the install path to C:\ZTK3 in the settings
 * before each test. start() runs Main for the program folder with the scripted prompter and a
 * login callback that counts how often the login window would be shown and returns the chosen
 * result. The command line names a server, a user number and a third token that selects import.
 * The tests also cover writing and reading Zelbor.ini, checking the install path, locating the
 * program folder, reading the server data folder from a temporary file, and splitting arguments.
 */
#include "shell/Startup.h"

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "platform/Cp932.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::shell;
using data::session;

namespace {

const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SettingsStore::setValue(QStringLiteral("ZTK3\\UN"), QStringLiteral("Path"),
                                          QStringLiteral("TopPath"), QStringLiteral("C:\\ZTK3"));
    }

    // With loginSucceeds false, the login window is refused, which Main answers with
    // StartupTarget::End.
    StartupTarget start(const QString& commandLine, bool loginSucceeds = true) {
        StartupServices services{prompter, [this, loginSucceeds] {
                                     ++loginsShown;
                                     return loginSucceeds;
                                 }};
        return Main(programFolder, commandLine, services);
    }

    QString cDrive(const QString& relative) const {
        return server.home().path() + QStringLiteral("/drives/c/") + relative;
    }

    test::TestServer server;
    test::ScriptedPrompter prompter;
    int loginsShown = 0;
};

} // namespace

// Server names match regardless of case, and extra tokens are ignored. A valid second token skips
// the login and sets the user number. A missing, negative or non-numeric one shows the login and
// leaves -1. A third token of 1 selects Import even after a login, as "(local) -1 1" shows.
TEST_F(Startup, ChoosesTheFirstWindowFromTheCommandLine) {
    struct Case {
        QString commandLine;
        StartupTarget target;
        int logins;
        qint32 userNumber;
    };
    const Case cases[] = {
        {QString(), StartupTarget::MainMenu, 1, -1},
        {QStringLiteral("(local) 2"), StartupTarget::MainMenu, 0, 2},
        {QStringLiteral(" \t(local) \t \t2\t"), StartupTarget::MainMenu, 0, 2},
        {QStringLiteral("(local) 2 0 x 5 6"), StartupTarget::MainMenu, 0, 2},
        {QStringLiteral("(LOCAL) 3 1"), StartupTarget::Import, 0, 3},
        {QStringLiteral("(local)"), StartupTarget::MainMenu, 1, -1},
        {QStringLiteral("(local) -1 1"), StartupTarget::Import, 1, -1},
        {QStringLiteral("(local) abc"), StartupTarget::MainMenu, 1, -1},
        {QStringLiteral("(local) 2 abc"), StartupTarget::MainMenu, 0, 2},
    };
    for (const Case& c : cases) {
        loginsShown = 0;
        // Closed on each pass so that isOpen reflects this run alone; only Import leaves the
        // master connection open.
        data::CloseMasterConnections();
        EXPECT_EQ(start(c.commandLine), c.target) << c.commandLine.toStdString();
        EXPECT_EQ(loginsShown, c.logins) << c.commandLine.toStdString();
        EXPECT_EQ(session().userNumber, c.userNumber) << c.commandLine.toStdString();
        EXPECT_EQ(data::masterConnection().isOpen(), c.target == StartupTarget::Import)
            << c.commandLine.toStdString();
    }
    EXPECT_EQ(start(QString(), false), StartupTarget::End);
}

TEST_F(Startup, StartFromParametersFillsTheServerFieldsAndChecksTheUser) {
    // Full-width parentheses and letters are also taken as "(local)". Starting from parameters
    // does not fill in the user name.
    ASSERT_EQ(start(QStringLiteral("（ＬＯＣＡＬ） 2")), StartupTarget::MainMenu);
    EXPECT_EQ(session().serverDrive, QStringLiteral("D:\\"));
    EXPECT_EQ(session().serverRoot, QStringLiteral("D:\\"));
    EXPECT_TRUE(session().userName.isEmpty());

    prompter.expect({.text = QStringLiteral("パラメータで渡されたユーザー番号がありません."),
                     .icon = MessageIcon::Error});
    // A user number that the server does not have ends the program after an error message, as does
    // a server that cannot be reached.
    EXPECT_EQ(start(QStringLiteral("(local) 99 1")), StartupTarget::End);
    prompter.expect({.text = QStringLiteral("パラメータで渡されたサーバがつながりません．"),
                     .icon = MessageIcon::Error});
    EXPECT_EQ(start(QStringLiteral("ELSEWHERE 2")), StartupTarget::End);
}

TEST_F(Startup, CreatesTheIniFileAndReadsTheHostVersionFromIt) {
    ASSERT_EQ(start(QStringLiteral("(local) 1")), StartupTarget::MainMenu);
    // The first run writes Zelbor.ini encoded in CP932 with CRLF line ends and Ver=0, and
    // HostVersion is read back from it.
    EXPECT_EQ(test::readFile(cDrive(QStringLiteral("ZTK3/UN/SYSTEM/Zelbor.ini"))),
              platform::cp932::encode(
                  QStringLiteral("'\r\n'ﾓﾙﾃｨｶ\r\n'\r\n\r\n[Version]\r\nVer=0\r\n\r\n")));
    EXPECT_EQ(session().HostVersion, 0);

    // Ver.4 reads its install path under "ZTK4\UN", which is not set here.
    test::writeFile(cDrive(QStringLiteral("ZTK3/UN/SYSTEM/Zelbor.ini")), "[Version]\r\nVer=1\r\n");
    prompter.expect(
        {.text = QStringLiteral("ユーザの使用許可がありません。処理を中止します。\rVELDO QUELMAR "
                                "CD-ROMよりPERSINI.EXEを実行してください。"),
         .icon = MessageIcon::Error,
         .title = QStringLiteral("ﾓﾙﾃｨｶ")});
    EXPECT_EQ(start(QStringLiteral("(local) 1")), StartupTarget::End);
    // HostVersion is already taken from the file even though the run then ends over the missing
    // path key.
    EXPECT_EQ(session().HostVersion, 1);

    // With a program folder that does not exist, Main ends after a system error; the prompt is
    // matched by icon, title and prefix.
    StartupServices services{prompter, nullptr};
    prompter.expect({.text = QString(),
                     .icon = MessageIcon::Error,
                     .title = QStringLiteral("ｼｽﾃﾑｴﾗｰ"),
                     .matchPrefix = true});
    EXPECT_EQ(Main(QStringLiteral("C:\\no\\such\\folder"), QString(), services),
              StartupTarget::End);
}

TEST_F(Startup, ProgramFolderIsBesideTheProgramOrTheInstallations) {
    const QString installed = server.home().path() + QStringLiteral("/usr/lib/zelbor");
    ASSERT_TRUE(QDir().mkpath(installed));
    // Without a Zelbor.ini in the given folder, LocateProgramFolder falls back to the
    // installation's program folder; once the file exists, the given folder is used.
    EXPECT_EQ(LocateProgramFolder(installed), programFolder);

    test::writeFile(installed + QStringLiteral("/Zelbor.ini"), "[Version]\r\nVer=0\r\n");
    EXPECT_EQ(LocateProgramFolder(installed), installed);
}

TEST_F(Startup, AnInstallPathThatIsNotOnADriveCountsAsMissing) {
    // None of these is rooted on a drive letter: a Unix path, a UNC share, a relative path and a
    // drive-relative path. Each is treated as no install path, so startup is refused and
    // hostTopPath stays empty.
    for (const char* path : {"/srv/nowhere", "\\\\srv\\ZTK3", "ZTK3", "C:ZTK3"}) {
        SCOPED_TRACE(path);
        platform::SettingsStore::setValue(QStringLiteral("ZTK3\\UN"), QStringLiteral("Path"),
                                          QStringLiteral("TopPath"), QString::fromUtf8(path));
        prompter.expect({.text = QStringLiteral("ユーザの使用許可がありません。処理を中止します。"),
                         .icon = MessageIcon::Error,
                         .matchPrefix = true});
        EXPECT_EQ(start(QStringLiteral("(local) 1")), StartupTarget::End);
        EXPECT_TRUE(session().hostTopPath.isEmpty());
    }
}

TEST_F(Startup, ServerDataFolderFromTheHostsTemporaryFile) {
    struct Case {
        QByteArray contents;
        QString folder;
    };
    // A blank first line gives the default folder. A quoted field before the comma loses its
    // quotes, and spaces around an unquoted field are trimmed. The trailing backslash is kept in
    // every case.
    const Case cases[] = {
        {"   \r\n", QStringLiteral("ZTK3SVUN\\UN\\DATA\\")},
        {"\"ZTK3SVUN\\UN\\DATA2\\\",1\r\n", QStringLiteral("ZTK3SVUN\\UN\\DATA2\\")},
        {" ZTK3SVUN\\UN\\物件\\ ,x", QStringLiteral("ZTK3SVUN\\UN\\物件\\")},
    };
    session().hostTopPath = QStringLiteral("C:\\ZTK3");
    for (const Case& c : cases) {
        test::writeFile(cDrive(QStringLiteral("ZTK3/UN/TEMP/SV_COMDATAPATH.tmp")),
                        platform::cp932::encode(QString::fromUtf8(c.contents)));
        ReadServerDataFolder();
        EXPECT_EQ(session().serverDataFolder, c.folder) << c.contents.toStdString();
    }
}

// Only spaces and tabs separate arguments; double quotes are kept as ordinary characters and group
// nothing.
TEST(SplitArguments, RunsOfSpacesAndTabsOnlySeparate) {
    EXPECT_EQ(SplitArguments(QString()), QStringList());
    EXPECT_EQ(SplitArguments(QStringLiteral("  a\t\tb \"c d\" ")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\"c"),
                           QStringLiteral("d\"")}));
}
