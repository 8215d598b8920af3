/*
 * Tests creating a local installation, joining an existing server from a second PC, and the
 * prompted wrapper SetUpInstallation. Each test works inside a TempHome. localInstallation fills
 * the defaults with an administrator name, a password and a removable folder. logsIn points the
 * session at a server, opens the host connections, tries a login and closes both connections
 * again. Refusals are checked to leave nothing behind: no usable installation, an empty servers
 * folder, no mapping for C: and no drive_c folder.
 */
#include "shell/Installation.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/DriveMap.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::shell;

namespace {

NewInstallation localInstallation(const test::TempHome& home) {
    NewInstallation installation = defaultNewInstallation();
    installation.adminName = QStringLiteral("管理者");
    installation.adminPassword = QStringLiteral("s3cret");
    installation.removableFolder = home.path() + QStringLiteral("/floppy");
    return installation;
}

// Returns false, not a failed login, when the connections cannot be opened. Both connections are
// closed so that the next call opens them again for whatever server it names.
bool logsIn(const QString& server, const QString& name, const QString& password) {
    data::session().serverName = server;
    if (!data::OpenHostConnections())
        return false;
    const bool ok = data::CheckLogin(name, password).ok;
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    return ok;
}

// Nothing of an installation: no server link, no drive C:, no host settings.
void expectNothingMade(const test::TempHome& home) {
    EXPECT_FALSE(InstallationUsable());
    // QDir::System is included so that links and special entries also count as something made.
    EXPECT_TRUE(QDir(data::FolderServer::serversFolder())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                    .isEmpty());
    EXPECT_TRUE(platform::DriveMap::mappedFolder(QLatin1Char('C')).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/drive_c")));
}

} // namespace

TEST(Installation, LocalServerIsReadyForItsAdministrator) {
    test::TempHome home;
    ASSERT_FALSE(InstallationUsable());
    const NewInstallation installation = localInstallation(home);

    const InstallationOutcome outcome = CreateLocalInstallation(installation);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();

    EXPECT_TRUE(InstallationUsable());
    // The host folder receives the program files, checked here through one workbook in SYSTEM.
    EXPECT_TRUE(QFileInfo::exists(installation.hostFolder +
                                  QStringLiteral("/ZTK3/UN/SYSTEM/内訳書交換書式.xls")));
    // The removableFolder given in the installation is mapped as A: with the removable type.
    EXPECT_EQ(platform::DriveMap::drive(QLatin1Char('A')).type, platform::DriveType::Removable);
    EXPECT_TRUE(
        logsIn(QStringLiteral("(local)"), QStringLiteral("管理者"), QStringLiteral("s3cret")));
    // An empty password must fail even for the right user.
    EXPECT_FALSE(logsIn(QStringLiteral("(local)"), QStringLiteral("管理者"), QString()));

    // A second call on the same PC is refused with the already-installed message instead of
    // overwriting anything.
    const InstallationOutcome again = CreateLocalInstallation(installation);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("このPCには既にインストールがあります。"));
}

TEST(Installation, RefusalsMakeNothing) {
    // Each case changes one field of an otherwise valid installation, so the refusal can only come
    // from that change.
    struct Case {
        const char* what;
        std::function<void(NewInstallation&, const test::TempHome&)> change;
    };
    const Case cases[] = {
        {"blank administrator",
         [](NewInstallation& i, auto&) { i.adminName = QStringLiteral(" "); }},
        {"no password", [](NewInstallation& i, auto&) { i.adminPassword.clear(); }},
        {"relative folder",
         [](NewInstallation& i, auto&) { i.serverFolder = QStringLiteral("srv"); }},
        {"host folder in use",
         [](NewInstallation& i, const test::TempHome& home) {
             test::writeFile(i.hostFolder + QStringLiteral("/mine.txt"), "keep");
             i.hostFolder = home.path() + QStringLiteral("/drive_c");
         }},
        {"server folder in use",
         [](NewInstallation& i, auto&) {
             test::writeFile(i.serverFolder + QStringLiteral("/mine.txt"), "keep");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempHome per case keeps one case's leftovers out of the next.
        test::TempHome home;
        NewInstallation installation = localInstallation(home);
        c.change(installation, home);
        EXPECT_FALSE(CreateLocalInstallation(installation).ok);
        EXPECT_FALSE(InstallationUsable());
        EXPECT_TRUE(QDir(data::FolderServer::serversFolder())
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                        .isEmpty());
        EXPECT_TRUE(platform::DriveMap::mappedFolder(QLatin1Char('C')).isEmpty());
    }
}

// The two TempHomes stand for two PCs; the server made by the first stays reachable through
// serverRoot while the second one joins.
TEST(Installation, AnotherPcJoinsTheServer) {
    QString serverRoot;
    {
        test::TempHome first;
        const NewInstallation installation = localInstallation(first);
        ASSERT_TRUE(CreateLocalInstallation(installation).ok);
        serverRoot = installation.serverFolder;
        test::TempHome second;
        JoinedServer server = defaultJoinedServer();
        server.shareRoot = serverRoot;

        for (const QString& badName :
             {QString(), QStringLiteral("(local)"), QStringLiteral("a/b"), QStringLiteral("..")}) {
            server.serverName = badName;
            EXPECT_FALSE(JoinServer(server).ok) << badName.toStdString();
        }
        server.serverName = QStringLiteral("SRV");
        JoinedServer nowhere = server;
        // A share root with no server in it is refused, and the check below shows it leaves the
        // second PC untouched.
        nowhere.shareRoot = second.makeFolder(QStringLiteral("empty"));
        EXPECT_FALSE(JoinServer(nowhere).ok);
        expectNothingMade(second);

        const InstallationOutcome outcome = JoinServer(server);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_TRUE(InstallationUsable());
        // After joining, the administrator created on the first PC logs in through the server name
        // "SRV".
        EXPECT_TRUE(
            logsIn(QStringLiteral("SRV"), QStringLiteral("管理者"), QStringLiteral("s3cret")));
    }
}

TEST(Installation, NothingIsMadeWithoutTheUsersAnswer) {
    test::TempHome home;
    test::ScriptedPrompter prompter;
    // Answering No to the confirmation makes SetUpInstallation return false before anything is
    // created.
    prompter.expect({QStringLiteral("このPCにインストールとサーバー (local) を作成します。"),
                     MessageAnswer::No, MessageIcon::Question, MessageButtons::YesNo, std::nullopt,
                     true});
    EXPECT_FALSE(SetUpInstallation(localInstallation(home), prompter));
    expectNothingMade(home);

    prompter.expect({QStringLiteral("このPCにインストールとサーバー (local) を作成します。"),
                     MessageAnswer::Yes, std::nullopt, std::nullopt, std::nullopt, true});
    // After Yes, success is reported with an information message that needs an Ok.
    prompter.expect({QStringLiteral("インストールとサーバー (local) を作成しました。"),
                     MessageAnswer::Ok, MessageIcon::Information, std::nullopt, std::nullopt,
                     true});
    EXPECT_TRUE(SetUpInstallation(localInstallation(home), prompter));
}
