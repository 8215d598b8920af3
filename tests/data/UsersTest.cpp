#include "data/Users.h"

#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;

namespace {

void actAs(qint32 user) {
    session().userNumber = user;
}

} // namespace

TEST(Users, LoginChecksNameAndPasswordExactly) {
    test::TestServer server;
    struct Case {
        QString name;
        QString password;
        bool ok;
        qint32 number;
    };
    const Case cases[] = {
        {QStringLiteral("山田"), QStringLiteral("yamada"), true, 2},
        {QStringLiteral("山田"), QStringLiteral("YAMADA"), false, 0},
        {QStringLiteral("山田 "), QStringLiteral("yamada"), false, 0},
        {QStringLiteral("山田' OR '1'='1"), QStringLiteral("x' OR '1'='1"), false, 0},
        {QStringLiteral("誰か"), QString(), false, 0},
    };
    for (const Case& c : cases) {
        const LoginResult result = CheckLogin(c.name, c.password);
        EXPECT_EQ(result.ok, c.ok) << c.name.toStdString();
        EXPECT_EQ(result.userNumber, c.number) << c.name.toStdString();
    }
    EXPECT_EQ(CheckLogin(QStringLiteral("管理者"), QStringLiteral("admin")).authority,
              QStringLiteral("1"));
}

TEST(Users, DirectoryAndServerDrive) {
    test::TestServer server;
    hostUserConnection().execute(
        QStringLiteral("UPDATE USERTBL SET USERNAME = '  佐藤 ' WHERE NO = 3"));
    const auto users = ReadAllUsers();
    ASSERT_TRUE(users.has_value());
    ASSERT_EQ(users->size(), 3);
    EXPECT_EQ((*users)[0].number, 1);
    EXPECT_EQ((*users)[2].name, QStringLiteral("佐藤"));
    EXPECT_EQ((*users)[1].password, QStringLiteral("yamada"));
    EXPECT_TRUE(UserExists(3));
    EXPECT_FALSE(UserExists(4));
    EXPECT_EQ(ReadServerDrive(0), QStringLiteral("D:\\"));
    EXPECT_EQ(ReadServerDrive(9), QString());

    hostUserConnection().close();
    EXPECT_FALSE(ReadAllUsers().has_value());
    EXPECT_EQ(UserHasLocks(1), -1);
    EXPECT_FALSE(TakeLock(names::conversionMaster, 64, QString()));
}

TEST(Locks, TakeReleaseAndTestFollowTheProtocol) {
    test::TestServer server;
    const QString master = names::conversionMaster;
    actAs(1);
    ASSERT_TRUE(TakeLock(master, lockstatus::fillingNameMaster, QStringLiteral("3")));
    ASSERT_TRUE(TakeLock(master, lockstatus::fillingNameMaster, QStringLiteral("5")));
    auto locks = ReadAllLocks();
    ASSERT_EQ(locks->size(), 1); // taken again: one row with the second level
    EXPECT_EQ((*locks)[0].level, QStringLiteral("5"));
    EXPECT_EQ(IsLockedByOthers(master, 0, QString()), 0); // own rows never count

    actAs(2);
    ASSERT_TRUE(TakeLock(master, lockstatus::editingConversions, QStringLiteral("7,12")));
    struct Case {
        qint32 asUser;
        quint8 status;
        QString level;
        qint32 expected;
    };
    const Case cases[] = {
        {2, lockstatus::nameMasterGroup, QStringLiteral("5"), 1},
        {2, lockstatus::nameMasterGroup, QStringLiteral("6"), 0},
        {1, lockstatus::nameMasterGroup, QStringLiteral("7,12"), 1},
        {1, lockstatus::nameMasterGroup, QStringLiteral("7"), 1}, // one classification of 7
        {1, lockstatus::nameMasterGroup, QStringLiteral("1"), 0},
        {1, lockstatus::fillingNameMaster, QStringLiteral("7"), 0},
        {1, 70, QString(), 0},
        {1, lockstatus::editingConversions, QString(), 1},
        {1, lockstatus::saveOrLoadGroup, QString(), 0},
        {3, 0, QString(), 1},
    };
    for (const Case& c : cases) {
        actAs(c.asUser);
        EXPECT_EQ(IsLockedByOthers(master, c.status, c.level), c.expected)
            << "user " << c.asUser << " status " << int(c.status) << " level "
            << c.level.toStdString();
    }
    EXPECT_EQ(IsLockedByOthers(QStringLiteral("C30R_他"), 0, QString()), 0);

    actAs(1);
    EXPECT_TRUE(ReleaseLock(master, lockstatus::fillingNameMaster));
    EXPECT_TRUE(ReleaseLock(master, lockstatus::fillingNameMaster)); // nothing left: still true
    EXPECT_EQ(UserHasLocks(1), 0);
    EXPECT_EQ(UserHasLocks(2), 1);
}

TEST(Locks, LoginRecordsProgramUseAndClearing) {
    test::TestServer server;
    for (qint32 user : {1, 2}) {
        actAs(user);
        ASSERT_TRUE(TakeLock(QString(), lockstatus::loggedOn, QString()));
        ASSERT_TRUE(TakeLock(QString(), lockstatus::usingProgram, QString()));
    }
    actAs(1);
    EXPECT_EQ(OtherUserInSystem(), 1);
    ASSERT_TRUE(ClearLocks(2));
    EXPECT_EQ(OtherUserInSystem(), 0);
    EXPECT_EQ(UserHasLocks(1), 1);
    ASSERT_TRUE(ClearLocks(0));
    EXPECT_EQ(ReadAllLocks()->size(), 0);
}

TEST(Locks, TwoProcessesSeeEachOthersRecords) {
    test::TestServer server;
    actAs(1);
    ASSERT_TRUE(TakeLock(names::conversionMaster, lockstatus::savingToDisk, QString()));
    QString seen;
    ASSERT_TRUE(server.runInOtherProcess(QStringLiteral("C30_QUEL_USER"),
                                         QStringLiteral("SELECT 使用者NO, 使用状況 FROM LOCKTBL;"),
                                         &seen));
    EXPECT_EQ(seen, QStringLiteral("1|15"));

    ASSERT_TRUE(server.runInOtherProcess(
        QStringLiteral("C30_QUEL_USER"),
        QStringLiteral("INSERT INTO LOCKTBL VALUES (2, 'C30R_RIBC管理情報マスター', 16, '');")));
    EXPECT_EQ(IsLockedByOthers(names::managementMaster, lockstatus::saveOrLoadGroup, QString()), 1);
    EXPECT_EQ(IsLockedByOthers(names::conversionMaster, lockstatus::saveOrLoadGroup, QString()), 0);
}
