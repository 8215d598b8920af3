/*
 * Tests user login, the user directory and the lock table through the data layer, each test
 * against a fresh test::TestServer. Each test sets session().userNumber through actAs, and that
 * number is the user on whose behalf locks are taken, released and tested. The lock tests check
 * how a lock status and a level match the records of other users, how taking a lock replaces the
 * caller's own record, and that one lock table is shared across processes. Some tests close the
 * host user connection partway through to check how each call reports a failure.
 */
#include "data/Users.h"

#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;

namespace {

// Every lock call below acts for the user set here until the next call changes it.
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
    // The password must match exactly, including case, and a trailing space in the name is not
    // ignored. The quoted fragments must be compared as plain text, so they match no row, and an
    // empty password also fails. A refused login reports user number 0.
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
    // The stored name gets spaces on both sides, so the trimmed name expected below shows that
    // ReadAllUsers trims names when it reads them.
    hostUserConnection().execute(
        QStringLiteral("UPDATE USERTBL SET USERNAME = '  佐藤 ' WHERE NO = 3"));
    const auto users = ReadAllUsers();
    ASSERT_TRUE(users.has_value());
    // Users come back ordered by number, so index 0 is user 1 and index 2 is user 3.
    ASSERT_EQ(users->size(), 3);
    EXPECT_EQ((*users)[0].number, 1);
    EXPECT_EQ((*users)[2].name, QStringLiteral("佐藤"));
    EXPECT_EQ((*users)[1].password, QStringLiteral("yamada"));
    EXPECT_TRUE(UserExists(3));
    EXPECT_FALSE(UserExists(4));
    EXPECT_EQ(ReadServerDrive(0), QStringLiteral("D:\\"));
    // A drive index with no entry gives an empty string rather than a failure.
    EXPECT_EQ(ReadServerDrive(9), QString());

    // With the connection closed, each call reports failure in its own way: no value, -1 instead
    // of a count or flag, or false.
    hostUserConnection().close();
    EXPECT_FALSE(ReadAllUsers().has_value());
    EXPECT_EQ(UserHasLocks(1), -1);
    EXPECT_FALSE(TakeLock(names::conversionMaster, 64, QString()));
}

TEST(Locks, TakeReleaseAndTestFollowTheProtocol) {
    test::TestServer server;
    const QString master = names::conversionMaster;
    actAs(1);
    // Taking the same status again with a new level replaces the caller's earlier record instead
    // of adding a second one.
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
    // User 1 holds a filling record at level "5" and user 2 an editing record at "7,12". The group
    // status meets records of either kind, but a specific status meets only records of that same
    // status. An empty level meets any level, status 0 with an empty level meets any record on the
    // database, and a status outside every group meets nothing.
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
    // Records are matched by database name, so a database no one holds is free.
    EXPECT_EQ(IsLockedByOthers(QStringLiteral("C30R_他"), 0, QString()), 0);

    actAs(1);
    EXPECT_TRUE(ReleaseLock(master, lockstatus::fillingNameMaster));
    // Releasing when no record is left still reports success.
    EXPECT_TRUE(ReleaseLock(master, lockstatus::fillingNameMaster)); // nothing left: still true
    // User 1 released its only record; user 2 still holds the editing record.
    EXPECT_EQ(UserHasLocks(1), 0);
    EXPECT_EQ(UserHasLocks(2), 1);
}

TEST(Locks, LoginRecordsProgramUseAndClearing) {
    test::TestServer server;
    for (qint32 user : {1, 2}) {
        actAs(user);
        // An empty database name is used for the records that say a user is logged on or is using
        // the program.
        ASSERT_TRUE(TakeLock(QString(), lockstatus::loggedOn, QString()));
        ASSERT_TRUE(TakeLock(QString(), lockstatus::usingProgram, QString()));
    }
    actAs(1);
    // User 1 sees exactly one other user in the system: user 2.
    EXPECT_EQ(OtherUserInSystem(), 1);
    ASSERT_TRUE(ClearLocks(2));
    EXPECT_EQ(OtherUserInSystem(), 0);
    // User 1 holds two records, yet the result is 1, so UserHasLocks reports whether a user holds
    // any record and not how many.
    EXPECT_EQ(UserHasLocks(1), 1);
    // Passing 0 clears the records of every user, as the empty table afterwards shows.
    ASSERT_TRUE(ClearLocks(0));
    EXPECT_EQ(ReadAllLocks()->size(), 0);
}

TEST(Locks, TwoProcessesSeeEachOthersRecords) {
    test::TestServer server;
    actAs(1);
    ASSERT_TRUE(TakeLock(names::conversionMaster, lockstatus::savingToDisk, QString()));
    QString seen;
    // The other process opens its own connection and prints the selected columns joined by "|".
    // Here it sees user 1 and the saving status as 15.
    ASSERT_TRUE(server.runInOtherProcess(QStringLiteral("C30_QUEL_USER"),
                                         QStringLiteral("SELECT 使用者NO, 使用状況 FROM LOCKTBL;"),
                                         &seen));
    EXPECT_EQ(seen, QStringLiteral("1|15"));

    // A record written by another process is visible here at once. It counts only for the database
    // it names.
    ASSERT_TRUE(server.runInOtherProcess(
        QStringLiteral("C30_QUEL_USER"),
        QStringLiteral("INSERT INTO LOCKTBL VALUES (2, 'C30R_RIBC管理情報マスター', 16, '');")));
    EXPECT_EQ(IsLockedByOthers(names::managementMaster, lockstatus::saveOrLoadGroup, QString()), 1);
    EXPECT_EQ(IsLockedByOthers(names::conversionMaster, lockstatus::saveOrLoadGroup, QString()), 0);
}

namespace {

// One record as a single line of text, so that sets of records can be compared as sorted string
// lists.
QString record(qint32 user, const QString& database, qint16 status, const QString& level) {
    return QStringLiteral("%1 %2 %3 %4").arg(user).arg(database).arg(status).arg(level);
}

// Sorted so that comparisons do not depend on the order in which ReadAllLocks returns rows.
QStringList heldRecords() {
    QStringList held;
    const auto locks = ReadAllLocks();
    for (const LockRecord& lock : *locks)
        held.append(record(lock.userNumber, lock.database, lock.status, lock.level));
    held.sort();
    return held;
}

} // namespace

TEST(Locks, TakingIfFreeTakesAllOrNothing) {
    test::TestServer server;
    const QString master = names::conversionMaster;
    actAs(2);
    ASSERT_TRUE(TakeLock(master, lockstatus::fillingNameMaster, QStringLiteral("5")));
    actAs(1);
    ASSERT_TRUE(TakeLock(master, lockstatus::editingConversions, QStringLiteral("3,1")));
    const QStringList before = heldRecords();

    // Each conflict test is checked before anything is written, and both linking records are taken
    // together or neither is.
    const auto linkage = [](int source, int target) {
        const QString from = QString::number(source);
        const QString to = QString::number(target);
        return TakeLocksIfFree(
            {LockConflict::heldByOthers(names::conversionMaster, lockstatus::nameMasterGroup, from),
             LockConflict::heldByOthers(names::conversionMaster, lockstatus::nameMasterGroup, to)},
            {{names::conversionMaster, lockstatus::linkingNameMaster, from},
             {names::conversionMaster, lockstatus::linkingNameMaster, to}});
    };
    // Level 5 is held by user 2, so the second check fails. The reported conflict, 1, is the index
    // of that check, and the table is left exactly as before.
    const LockAttempt refused = linkage(6, 5);
    EXPECT_EQ(refused.outcome, LockOutcome::InUse);
    EXPECT_EQ(refused.conflict, 1);
    EXPECT_EQ(heldRecords(), before);

    // Both records of one status stay: the second does not replace the first.
    ASSERT_EQ(linkage(6, 7).outcome, LockOutcome::Taken);
    const QStringList linked{record(1, master, 72, QStringLiteral("6")),
                             record(1, master, 72, QStringLiteral("7"))};
    QStringList expected = before + linked;
    expected.sort();
    EXPECT_EQ(heldRecords(), expected);

    // A take replaces the caller's own record of that status, whose test never counts.
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::editingConversions, QStringLiteral("3,2")},
                             LockConflict::anyRecordOf(2)),
              LockOutcome::InUse);
    // The caller's own editing record does not count against it, and taking the same status
    // replaces level "3,1" with "3,2".
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::editingConversions, QStringLiteral("3,2")},
                             LockConflict::heldByOthers(master, lockstatus::editingConversions,
                                                        QStringLiteral("3,2"))),
              LockOutcome::Taken);
    EXPECT_TRUE(heldRecords().contains(record(1, master, 71, QStringLiteral("3,2"))));
    EXPECT_FALSE(heldRecords().contains(record(1, master, 71, QStringLiteral("3,1"))));

    actAs(2);
    ASSERT_TRUE(TakeLock(QString(), lockstatus::usingProgram, QString()));
    actAs(1);
    // User 2 holds a usingProgram record, so the "other user in system" test refuses the save.
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::savingToDisk, QString()},
                             LockConflict::otherUserInSystem()),
              LockOutcome::InUse);
}

TEST(Locks, AFailedTakeKeepsTheRecordHeldBeforeAndEndsItsTransaction) {
    test::TestServer server;
    const QString master = names::conversionMaster;
    // The test server's default user holds this record. The refusal installed next rejects any
    // LOCKTBL insert whose level is "x".
    ASSERT_TRUE(TakeLock(master, lockstatus::editingConversions, QStringLiteral("3,1")));
    // The insert fails after the delete of the record held before has run.
    ASSERT_TRUE(test::TestServer::refuseWrites(
        hostUserConnection(), QStringLiteral("INSERT"), QStringLiteral("LOCKTBL"),
        QStringLiteral("NEW.編集階層 = 'x'"), QStringLiteral("refused")));
    const QStringList before = heldRecords();

    // Both take paths delete the held record before the insert fails. The delete is undone, so the
    // table still matches before.
    EXPECT_FALSE(TakeLock(master, lockstatus::editingConversions, QStringLiteral("x")));
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::editingConversions, QStringLiteral("x")},
                             LockConflict::heldByOthers(master, 0)),
              LockOutcome::Failed);
    // The connection keeps the error raised by the refusal, with its message.
    ASSERT_FALSE(hostUserConnection().errors().isEmpty());
    EXPECT_TRUE(hostUserConnection().errors()[0].description.contains(QStringLiteral("refused")));
    EXPECT_EQ(heldRecords(), before);

    // Neither the failure nor a refusal leaves the transaction open: another process may write.
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::fillingNameMaster, QStringLiteral("3")},
                             LockConflict::anyRecordOf(1)),
              LockOutcome::InUse);
    ASSERT_TRUE(server.runInOtherProcess(
        QStringLiteral("C30_QUEL_USER"),
        QStringLiteral("INSERT INTO LOCKTBL VALUES (2, 'C30R_他', 65, '');")));

    hostUserConnection().close();
    // On a closed connection the take reports Failed rather than InUse.
    EXPECT_EQ(TakeLockIfFree({master, lockstatus::fillingNameMaster, QStringLiteral("3")},
                             LockConflict::heldByOthers(master, 0)),
              LockOutcome::Failed);
}

TEST(Locks, ProcessesRacingForOneRecordNeverHoldItTogether) {
    test::TestServer server;
    constexpr int racers = 4;
    QList<QProcess*> processes;
    // Each racer runs as its own user for 150 rounds, taking and releasing one record that all the
    // racers contend for.
    for (qint32 user = 1; user <= racers; ++user) {
        auto* process = new QProcess;
        process->start(QStringLiteral(LOCK_RACER_PATH),
                       {QString::number(user), QStringLiteral("150")});
        processes.append(process);
    }
    // The "go" line is sent only once every racer has started, so the rounds overlap.
    for (QProcess* process : processes) {
        ASSERT_TRUE(process->waitForStarted());
        process->write("go\n");
    }
    for (QProcess* process : processes) {
        ASSERT_TRUE(process->waitForBytesWritten());
    }
    int taken = 0;
    for (QProcess* process : processes) {
        ASSERT_TRUE(process->waitForFinished(120000));
        const QString out = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        // The second space-separated field of a racer's output is the number of rounds in which it
        // took the record.
        taken += out.section(QLatin1Char(' '), 1).toInt();
        delete process;
    }
    EXPECT_GT(taken, racers); // they did meet: not every round was refused, nor every one taken
    EXPECT_LT(taken, racers * 150);
    // Every racer releases what it took, so no record is left behind.
    EXPECT_TRUE(heldRecords().isEmpty());
}
