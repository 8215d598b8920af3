/*
 * Tests that concurrent zelborctl runs on one demo installation keep each other out: imports of
 * one project or into one work database, a master save against logged-in users, a master window
 * record, and imports into new masters. Crowd starts each process behind a shell gate and opens
 * every gate at once. A process given a ZTK_PAUSE_AT pause point stops there while it holds its
 * records, so the test can inspect the race's losers before resuming the winner. Demo builds a
 * throwaway installation, with its own PostgreSQL database when the suite runs on PostgreSQL, and
 * offers helpers to run commands, list exclusive-use records and export work lists. Each test ends
 * by checking that no exclusive-use records remain.
 */
#include "CliRun.h"
#include "TempHome.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace zelbor;

using test::CliRun;
using test::zelborctl;

namespace {

// The project the demo installation already has, so only the other projects need gen-project
// before they are imported.
const QString typical = QStringLiteral("青葉台事務所ビル新築工事");
const QString projectInUse = QStringLiteral("指定した物件ﾌｧｲﾙは他ﾕｰｻﾞｰが使用中です.");

// Whether the kernel shows the process stopped by a signal (state T in /proc/PID/stat).
bool isStopped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable stat file, for example once the process has been reaped, counts as not
    // stopped, and settle keeps polling.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name in parentheses may hold spaces or ')', so the state is read two characters
    // past the last ')'. For "123 (sh) T 1", end is 7 and mid(9, 1) is "T".
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "T";
}

// zelborctl processes on one demo installation that start together: each waits at a gate (a
// shell reading its input) until every one has been started, then all go on as their inputs
// close. A process started with a pause point stops there (ZTK_PAUSE_AT) and holds what it
// holds until resumed.
class Crowd {
public:
    explicit Crowd(QString home) : home_(std::move(home)) {}

    // Returns the process's index.
    int add(const QStringList& arguments, const QString& pauseAt = {}) {
        // Each Member owns its QProcess through a unique_ptr, so growing the vector moves Members
        // without moving the running QProcess objects.
        auto& member = members_.emplace_back();
        member.process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no pause point the variable is left out and the process runs straight through.
        if (!pauseAt.isEmpty())
            environment.insert(QStringLiteral("ZTK_PAUSE_AT"), pauseAt);
        member.process->setProcessEnvironment(environment);
        // The shell blocks in read until its stdin reaches end of input, then exec replaces it
        // with zelborctl ($0) plus "--home", the home and the arguments ($@). Because exec keeps
        // the pid, the stop check and SIGCONT reach zelborctl itself.
        member.process->start(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral(R"(read -r go; exec "$0" "$@")"),
                        QStringLiteral(ZELBORCTL_PATH), QStringLiteral("--home"), home_} +
                arguments);
        EXPECT_TRUE(member.process->waitForStarted())
            << member.process->errorString().toStdString();
        // Members are never removed, so an index stays valid for the Crowd's lifetime.
        return int(members_.size() - 1);
    }

    // Opens the gate, then waits until each process has ended or stopped at its pause point.
    // False when one of them neither ends nor stops in time.
    bool run() {
        // Closing the write channels one after another gives each gate end of input at nearly the
        // same moment, which starts the race.
        for (Member& member : members_)
            member.process->closeWriteChannel();
        return settle();
    }

    // Lets a paused process go on and waits until it ends or stops again.
    bool resume(int index) {
        // settle passes over members that have already ended or are still paused, so only the
        // resumed one is waited for.
        resume(members_[index]);
        return settle();
    }

    bool paused(int index) const { return members_[index].paused; }
    const CliRun& result(int index) const { return members_[index].result; }
    int size() const { return int(members_.size()); }
    QList<int> pausedOnes() const {
        QList<int> found;
        for (int i = 0; i < size(); ++i) {
            if (paused(i))
                found.append(i);
        }
        return found;
    }

private:
    struct Member {
        std::unique_ptr<QProcess> process;
        bool ended = false;
        bool paused = false;
        CliRun result;
    };

    static void resume(Member& member) {
        // Ended or running processes are left alone, so a second resume sends no signal.
        if (member.ended || !member.paused)
            return;
        // The flag is cleared before the signal so that settle polls this member again until it
        // ends or stops at its next pause.
        member.paused = false;
        ::kill(pid_t(member.process->processId()), SIGCONT);
    }

    bool settle() {
        // One 60-second deadline covers every member together, not each in turn. Members are
        // polled in order, each 20 ms at a time, until it ends or stops.
        const QDeadlineTimer deadline(60000);
        for (Member& member : members_) {
            while (!member.ended && !member.paused) {
                if (member.process->waitForFinished(20)) {
                    member.ended = true;
                    // A crash gives exit code -1, which matches neither the 0 nor the 1 the tests
                    // expect.
                    const bool normal = member.process->exitStatus() == QProcess::NormalExit;
                    member.result = {normal ? member.process->exitCode() : -1,
                                     QString::fromUtf8(member.process->readAllStandardOutput()),
                                     QString::fromUtf8(member.process->readAllStandardError())};
                } else if (isStopped(member.process->processId())) {
                    member.paused = true;
                } else if (deadline.hasExpired()) {
                    return false;
                }
            }
        }
        return true;
    }

    QString home_;
    std::vector<Member> members_;
};

// A demo installation on the kind of server the suite runs on: a folder server, or a
// PostgreSQL database of its own.
struct Demo {
    test::TempHome home;
    std::optional<test::ClusterDatabase> database;
    QString dir = home.path() + QStringLiteral("/demo");
    // Members initialise in declaration order, so build runs after home, database and dir are set,
    // and it relies on dir.
    bool built = build();

    bool build() {
        QStringList arguments{QStringLiteral("demo"), dir};
        if (test::TestServer::onPostgres()) {
            // Each Demo gets a fresh database; without an address the demo counts as not built.
            const auto& address = database.emplace().address();
            if (!address)
                return false;
            arguments << QStringLiteral("--postgres") << data::postgres::connInfoText(*address);
        }
        const CliRun demo = zelborctl(arguments);
        EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        return demo.exitCode == 0;
    }

    CliRun run(const QStringList& arguments) const {
        return zelborctl(QStringList{QStringLiteral("--home"), dir} + arguments);
    }

    Crowd crowd() const { return Crowd(dir); }

    // The exclusive-use records `users` lists, one line each.
    QStringList records() const {
        const CliRun users = run({QStringLiteral("users")});
        // Records are the lines after the heading; mid(1) below drops the heading itself, so no
        // records gives an empty list.
        const qsizetype heading = users.out.indexOf(QStringLiteral("exclusive-use records"));
        if (users.exitCode != 0 || heading < 0)
            return {QStringLiteral("users failed: ") + users.err};
        return users.out.mid(heading).split(u'\n', Qt::SkipEmptyParts).mid(1);
    }

    // The work data list of a work database, as the CSV output writes it.
    QByteArray workList(const QString& work) const {
        // The CSV goes under the temporary home, named after the work database.
        const QString path = home.path() + QStringLiteral("/") + work + QStringLiteral(".csv");
        const CliRun list = run({QStringLiteral("export"), QStringLiteral("csv"),
                                 QStringLiteral("--work"), work, QStringLiteral("--out"), path});
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        return test::readFile(path);
    }
};

// Arguments for an import of every master, with confirmation skipped, as the given user.
QStringList importArguments(const QString& project, const QString& work, int user) {
    return {QStringLiteral("import"),
            QStringLiteral("--project"),
            project,
            QStringLiteral("--work"),
            work,
            QStringLiteral("--masters"),
            QStringLiteral("all"),
            QStringLiteral("--yes"),
            QStringLiteral("--user"),
            QString::number(user)};
}

// The summary's lines after "imported into …".
QString summaryBody(const CliRun& import) {
    // Dropping the first line, which names the work database, lets imports into differently named
    // work databases give equal summaries.
    return import.out.section(u'\n', 1);
}

} // namespace

TEST(Concurrency, ImportsOfOneProjectOrIntoOneWorkLetOneProceedAndRefuseTheOthersUntouched) {
    const QString workInUse = QStringLiteral("指定したRIBC変換ﾜｰｸﾌｧｲﾙは他ﾕｰｻﾞｰが使用中です.");
    struct Case {
        const char* what;
        // projects[i] and works[i] belong to user i + 1, which is also crowd index i.
        QStringList projects; // one a user, users 1, 2, 3
        QStringList works;
        QString refusal;
    };
    const Case cases[] = {
        {"one project, one work name",
         {typical, typical, typical},
         {QStringLiteral("同時"), QStringLiteral("同時"), QStringLiteral("同時")},
         projectInUse},
        {"one project, a work name each",
         {typical, typical, typical},
         {QStringLiteral("同時1"), QStringLiteral("同時2"), QStringLiteral("同時3")},
         projectInUse},
        {"a project each, one work name",
         {typical, QStringLiteral("生成1"), QStringLiteral("生成2")},
         {QStringLiteral("同時"), QStringLiteral("同時"), QStringLiteral("同時")},
         workInUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Demo demo;
        ASSERT_TRUE(demo.built);
        // What each project gives when it is imported alone.
        QMap<QString, CliRun> lone;
        // The QSet imports each project alone only once, even when all three users share it.
        for (const QString& project : QSet<QString>(c.projects.begin(), c.projects.end())) {
            if (project != typical) {
                ASSERT_EQ(demo.run({QStringLiteral("gen-project"), project,
                                    QStringLiteral("--rows"), QStringLiteral("60")})
                              .exitCode,
                          0);
            }
            // Run before the crowd starts, into "単独" plus the project's name, so the winner's
            // summary and work list can be compared with it.
            lone[project] = demo.run(importArguments(project, QStringLiteral("単独") + project, 1));
            ASSERT_EQ(lone[project].exitCode, 0) << lone[project].err.toStdString();
        }

        // Each import stops once it holds its records and has created its work database, so
        // whoever wins the race still holds them while the others try.
        Crowd crowd = demo.crowd();
        // Every import pauses at import.created, after taking its records and creating its work
        // database.
        for (int user = 1; user <= 3; ++user)
            crowd.add(importArguments(c.projects[user - 1], c.works[user - 1], user),
                      QStringLiteral("import.created"));
        ASSERT_TRUE(crowd.run());
        const QList<int> winners = crowd.pausedOnes();
        // While the winner holds its records, each other import must already have ended with the
        // refusal, not be waiting behind it.
        ASSERT_EQ(winners.size(), 1);
        const int winner = winners.first();
        for (int i = 0; i < crowd.size(); ++i) {
            if (i == winner)
                continue;
            EXPECT_EQ(crowd.result(i).exitCode, 1) << crowd.result(i).out.toStdString();
            EXPECT_TRUE(crowd.result(i).err.contains(c.refusal))
                << crowd.result(i).err.toStdString();
        }
        ASSERT_TRUE(crowd.resume(winner));
        const CliRun& won = crowd.result(winner);
        ASSERT_EQ(won.exitCode, 0) << won.err.toStdString();
        // The winner's index picks its own project and work name, since the user number follows
        // the index.
        const QString project = c.projects[winner];
        EXPECT_EQ(summaryBody(won), summaryBody(lone[project]));
        EXPECT_EQ(demo.workList(c.works[winner]), demo.workList(QStringLiteral("単独") + project));

        const QString info = demo.run({QStringLiteral("server"), QStringLiteral("info")}).out;
        for (int i = 0; i < crowd.size(); ++i) {
            // A work database is listed only when its name is the winner's. In the first case all
            // three share one name, so all three checks expect it. In the others, only the
            // winner's is expected. The two trailing spaces keep "C30R_同時" from matching
            // "C30R_同時1".
            EXPECT_EQ(info.contains(QStringLiteral("C30R_") + c.works[i] + QStringLiteral("  ")),
                      c.works[i] == c.works[winner])
                << info.toStdString();
        }
        // The paused and resumed import left no half-finished work database.
        EXPECT_FALSE(info.contains(QStringLiteral("import not completed"))) << info.toStdString();
        EXPECT_EQ(demo.records(), QStringList());
    }
}

TEST(Concurrency, AMasterSaveAndALoggedInUserKeepEachOtherOut) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    // A save of that master to drive A:, with confirmation skipped, as user 1.
    const QStringList save{
        QStringLiteral("masters"), QStringLiteral("save"), QStringLiteral("RIBC変換マスター"),
        QStringLiteral("--drive"), QStringLiteral("A:"),   QStringLiteral("--yes"),
        QStringLiteral("--user"),  QStringLiteral("1")};
    // Files the save writes are looked for in the demo's floppy folder.
    const QDir floppy(demo.dir + QStringLiteral("/floppy"));

    // User 2 is in the system (an import holding its records) while user 1 saves.
    {
        Crowd crowd = demo.crowd();
        // User 2's import stops holding its records, which is what puts user 2 in the system while
        // the save is tried.
        const int import = crowd.add(importArguments(typical, QStringLiteral("保存中"), 2),
                                     QStringLiteral("import.created"));
        ASSERT_TRUE(crowd.run());
        ASSERT_TRUE(crowd.paused(import));
        const CliRun refused = demo.run(save);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(
            QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.")))
            << refused.err.toStdString();
        // The refused save wrote nothing.
        EXPECT_TRUE(floppy.entryList(QDir::Files).isEmpty());
        ASSERT_TRUE(crowd.resume(import));
        EXPECT_EQ(crowd.result(import).exitCode, 0) << crowd.result(import).err.toStdString();
    }

    // While user 1 saves, users 2 and 3 cannot log in.
    {
        Crowd crowd = demo.crowd();
        // The save stops at its master-save.detached pause point, and the imports below are tried
        // while it is stopped there.
        const int saving = crowd.add(save, QStringLiteral("master-save.detached"));
        ASSERT_TRUE(crowd.run());
        ASSERT_TRUE(crowd.paused(saving));
        for (int user = 2; user <= 3; ++user) {
            const CliRun refused =
                demo.run(importArguments(typical, QStringLiteral("保存後"), user));
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_TRUE(refused.err.contains(
                QStringLiteral("複合単価名称マスターは他ユーザーが保存､読込処理中です.")))
                << refused.err.toStdString();
        }
        ASSERT_TRUE(crowd.resume(saving));
        EXPECT_EQ(crowd.result(saving).exitCode, 0) << crowd.result(saving).err.toStdString();
    }
    // After the save resumes and ends, its file exists, and neither refused import created the 保存後
    // work database.
    EXPECT_TRUE(floppy.exists(QStringLiteral("C30R_RIBC変換マスター.501")));
    EXPECT_FALSE(demo.run({QStringLiteral("server"), QStringLiteral("info")})
                     .out.contains(QStringLiteral("C30R_保存後")));
    EXPECT_EQ(demo.records(), QStringList());
}

TEST(Concurrency, AMasterWindowsRecordKeepsOthersOffItsDatabaseOnly) {
    Demo demo;
    ASSERT_TRUE(demo.built);
    const QStringList link{QStringLiteral("masters"),
                           QStringLiteral("link"),
                           QStringLiteral("RIBCサンプル(CSV)"),
                           QStringLiteral("RIBCサンプル(ブック)"),
                           QStringLiteral("--yes"),
                           QStringLiteral("--user"),
                           QStringLiteral("2")};
    const QString units = demo.home.path() + QStringLiteral("/units.txt");
    // Two tab-separated unit lines. They are read back after the import ends to show that user 3's
    // unit save went through while the import held its record.
    test::writeFile(units, "ｍ\tｍ\n式\t式\n");

    // An import into a new master holds the conversion master database's window record.
    Crowd importing = demo.crowd();
    // An import into a new master stops at ribc-import.claimed, holding the conversion master
    // database's window record.
    const int import = importing.add({QStringLiteral("masters"), QStringLiteral("import"),
                                      QStringLiteral("C:\\ZTK3\\UN\\TEMP\\ribc-codes-small.csv"),
                                      QStringLiteral("--new"), QStringLiteral("取込中"),
                                      QStringLiteral("--user"), QStringLiteral("1")},
                                     QStringLiteral("ribc-import.claimed"));
    ASSERT_TRUE(importing.run());
    ASSERT_TRUE(importing.paused(import));

    // A second crowd runs while the first stays paused: the link, which uses the held master
    // database, must be refused, while the unit save must succeed.
    Crowd others = demo.crowd();
    const int linking = others.add(link);
    const int unitSaving =
        others.add({QStringLiteral("masters"), QStringLiteral("units"), QStringLiteral("--set"),
                    units, QStringLiteral("--user"), QStringLiteral("3")});
    ASSERT_TRUE(others.run());
    EXPECT_EQ(others.result(linking).exitCode, 1);
    EXPECT_TRUE(others.result(linking).err.contains(
        QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です.")))
        << others.result(linking).err.toStdString();
    EXPECT_EQ(others.result(unitSaving).exitCode, 0) << others.result(unitSaving).err.toStdString();

    ASSERT_TRUE(importing.resume(import));
    EXPECT_EQ(importing.result(import).exitCode, 0) << importing.result(import).err.toStdString();
    // Once the import has ended, the same link goes through.
    const CliRun linked = demo.run(link);
    EXPECT_EQ(linked.exitCode, 0) << linked.err.toStdString();
    EXPECT_EQ(demo.run({QStringLiteral("masters"), QStringLiteral("units")}).out,
              QStringLiteral("ｍ\tｍ\n式\t式\n"));
    EXPECT_EQ(demo.records(), QStringList());
}

TEST(Concurrency, CodeTableImportsIntoNewMastersGetCodesAndNamesOfTheirOwn) {
    struct Case {
        const char* what;
        QStringList names; // one a user, users 1, 2, 3
    };
    const Case cases[] = {
        {"three names",
         {QStringLiteral("同時A"), QStringLiteral("同時B"), QStringLiteral("同時C")}},
        {"one name twice",
         {QStringLiteral("同名"), QStringLiteral("同名"), QStringLiteral("別名")}},
    };
    const QString exists = QStringLiteral("入力した複合単価名称は既に存在します。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Demo demo;
        ASSERT_TRUE(demo.built);
        // Each import stops once its new master is its own (code, record and row), so all of
        // them hold theirs at the same time.
        Crowd crowd = demo.crowd();
        // All three import one table, each into a new master named by its case.
        for (int user = 1; user <= 3; ++user)
            crowd.add({QStringLiteral("masters"), QStringLiteral("import"),
                       QStringLiteral("C:\\ZTK3\\UN\\TEMP\\ribc-codes-small.csv"),
                       QStringLiteral("--new"), c.names[user - 1], QStringLiteral("--user"),
                       QString::number(user)},
                      QStringLiteral("ribc-import.claimed"));
        ASSERT_TRUE(crowd.run());
        const QSet<QString> distinct(c.names.begin(), c.names.end());
        // Exactly one import per distinct name stops holding its master. With "one name twice",
        // distinct is 2, so two pause and one of the 同名 pair ends refused as a duplicate name.
        ASSERT_EQ(crowd.pausedOnes().size(), distinct.size());
        for (int i = 0; i < crowd.size(); ++i) {
            if (!crowd.paused(i)) {
                EXPECT_EQ(crowd.result(i).exitCode, 1);
                EXPECT_TRUE(crowd.result(i).err.contains(exists))
                    << crowd.result(i).err.toStdString();
            }
        }
        // Resumed one at a time; each resume waits only for that import.
        for (const int i : crowd.pausedOnes())
            ASSERT_TRUE(crowd.resume(i));

        const QString list = demo.run({QStringLiteral("masters"), QStringLiteral("list")}).out;
        // The sample master imported from the same table shows the rows each new one must have.
        const QRegularExpression sample(
            QStringLiteral(R"(\n  1  \d+  (\d+  \d+)  RIBCサンプル\(CSV\))"));
        const QString rows = sample.match(list).captured(1);
        ASSERT_FALSE(rows.isEmpty()) << list.toStdString();
        QSet<QString> codes;
        for (int i = 0; i < crowd.size(); ++i) {
            const CliRun& import = crowd.result(i);
            // The refused duplicate has no master to check.
            if (import.err.contains(exists))
                continue;
            EXPECT_EQ(import.exitCode, 0) << import.err.toStdString();
            // The new master's code comes from the import's own summary line.
            const QString code = QRegularExpression(QStringLiteral(R"(into name master (\d+))"))
                                     .match(import.out)
                                     .captured(1);
            codes.insert(code);
            // Each new master's line shows its code twice, the sample's row figures and its name.
            EXPECT_TRUE(list.contains(QStringLiteral("\n  ") + code + QStringLiteral("  ") + code +
                                      QStringLiteral("  ") + rows + QStringLiteral("  ") +
                                      c.names[i] + QStringLiteral("\n")))
                << list.toStdString();
        }
        // Every successful import got a different code.
        EXPECT_EQ(codes.size(), distinct.size());
        // Three other lines plus one per distinct name, so a refused duplicate added no line.
        EXPECT_EQ(list.count(u'\n'), 3 + distinct.size()) << list.toStdString();
        EXPECT_EQ(demo.records(), QStringList());
    }
}

namespace {

// What a server restart does to the program: every other backend on the database ends.
bool endOtherBackends(const data::postgres::Address& address) {
    // A separately named connection, so the program's default connection is not touched.
    const QString name = QStringLiteral("ending");
    bool ok = data::postgres::open(name, QString(), address, QStringLiteral("public"));
    if (ok)
        ok = QSqlQuery(QSqlDatabase::database(name, false))
                 .exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                      "pg_stat_activity WHERE datname = current_database() AND "
                                      "pid <> pg_backend_pid()"));
    // Closed and removed whether or not the open succeeded, so the name is free for a later call.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

TEST(Concurrency, AnImportWhoseServerEndsItsConnectionsLeavesNoWorkDatabaseAndNoRecords) {
    if (!test::TestServer::onPostgres())
        GTEST_SKIP() << "a PostgreSQL server ending the program's backends";
    Demo demo;
    ASSERT_TRUE(demo.built);
    Crowd crowd = demo.crowd();
    const int import = crowd.add(importArguments(typical, QStringLiteral("切断"), 2),
                                 QStringLiteral("import.created"));
    ASSERT_TRUE(crowd.run());
    ASSERT_TRUE(crowd.paused(import));
    // The backends end while the import is paused after creating its work database, so resuming it
    // meets closed connections.
    ASSERT_TRUE(endOtherBackends(*demo.database->address()));
    ASSERT_TRUE(crowd.resume(import));

    const CliRun& ended = crowd.result(import);
    EXPECT_EQ(ended.exitCode, 1);
    // The import must fail with this SQL state and must not report a failed unlock.
    EXPECT_TRUE(ended.err.contains(QStringLiteral("(SQL State: 08S01)")))
        << ended.err.toStdString();
    EXPECT_FALSE(ended.err.contains(QStringLiteral("ﾛｯｸ解除に失敗"))) << ended.err.toStdString();
    // Neither records nor the work database remain after the failure.
    EXPECT_EQ(demo.records(), QStringList());
    const CliRun info = demo.run({QStringLiteral("server"), QStringLiteral("info")});
    EXPECT_FALSE(info.out.contains(QStringLiteral("C30R_切断"))) << info.out.toStdString();
}
