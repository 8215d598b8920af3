/*
 * Shows that the check before clearing locks needs only a reachable server that has its share,
 * while a full Login also needs the program's databases. The test server's management master is
 * detached and its files deleted. The lock check then passes without any prompt, whereas Login
 * refuses with LoginRefusal::Server and ServerCheck::NotSetUp and leaves no server selected. An
 * unknown server name fails the lock check as Unreachable.
 */
#include "shell/Login.h"

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::shell;

TEST(LockClearingButton, NeedsTheServerAndItsShareButNotTheProgramsDatabases) {
    test::TestServer server;
    test::ScriptedPrompter prompter;
    // A server without the program's databases: not on the server, no files to attach.
    ASSERT_TRUE(data::DetachDatabase(data::names::managementMaster));
    // Both the data and the log file are deleted, so the database cannot be attached again from
    // the share.
    for (const char* extension : {".MDF", ".LDF"})
        ASSERT_TRUE(QFile::remove(
            server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/MST/C30R_RIBC管理情報マスター") +
            QLatin1String(extension)));
    LoginInput input;
    input.versionIndex = 0;
    input.serverText = QStringLiteral("(local)");
    input.userName = QStringLiteral("山田");
    EXPECT_EQ(CheckBeforeLockClearing(input, prompter).refusal, LoginRefusal::None);

    prompter.expect(QStringLiteral("指定したサーバーにはＲＩＢＣ変換システムのサーバーシステムが"
                                   "セットアップされていません。"));
    const LoginVerdict login = Login(input, prompter);
    EXPECT_EQ(login.refusal, LoginRefusal::Server);
    EXPECT_EQ(login.server, ServerCheck::NotSetUp);
    // A refused login must not leave a server selected in the session.
    EXPECT_TRUE(data::session().selectedServer.isEmpty());

    input.serverText = QStringLiteral("ELSEWHERE");
    prompter.expect(QStringLiteral("指定したサーバーは、接続できません。"));
    EXPECT_EQ(CheckBeforeLockClearing(input, prompter).server, ServerCheck::Unreachable);
}
