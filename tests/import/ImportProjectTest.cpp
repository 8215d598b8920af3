/*
 * Runs importProject end to end against an ImportServer seeded with masters 1 and 2, one 変換TBL
 * entry matching the plain project's only detail, and a project named 案件. Each test scripts,
 * through ScriptedPrompter, the exact messages it expects, runs the import, and then checks the
 * outcome, the work database, the files left behind and the current user's lock records. request
 * builds the default request: master 2 unticked, then master 1 ticked, with 1 as the next field
 * and half-up quantity rounding. expectNothingLeft is the shared check that a refused or failed
 * import removed what it created.
 */
#include "import/ImportProject.h"

#include "ImportFixture.h"
#include "ScriptedPrompter.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "import/ImportMessages.h"
#include "platform/FileServices.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::import;
using test::ScriptedPrompter;

namespace {

// Three summary levels over one detail, four rows in all. The detail's texts equal the conversion
// added in SetUp, so it gets a code.
const char* const plainProject = R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | 300角 | | 12 | m2 | 4800
)";

// An error step answered Ok, with the buttons left at their default.
ScriptedPrompter::Step error(const QString& text) {
    return {text, MessageAnswer::Ok, MessageIcon::Error};
}

// A Yes/No question step, answered with the given answer.
ScriptedPrompter::Step question(const QString& text, MessageAnswer answer) {
    return {text, answer, MessageIcon::Question, MessageButtons::YesNo};
}

class ImportProject : public ::testing::Test {
protected:
    // gtest builds a new fixture, and with it a new server_, for each test, so these seeds are
    // fresh every time.
    void SetUp() override {
        server_.addMaster(1, QStringLiteral("標準"), 1);
        server_.addMaster(2, QStringLiteral("共通"), 2);
        server_.addConversion(1, QStringLiteral("A-1"),
                              {QStringLiteral("床"), QStringLiteral("タイル"), QString(),
                               QStringLiteral("300角"), QString(), QString(),
                               QStringLiteral("m2")});
        addProject(QStringLiteral("案件"), plainProject);
    }

    void addProject(const QString& name, const char* text) {
        QString error;
        // Parse errors fail the test through the ASSERT below. The project is written even when
        // parsing stopped early.
        server_.addProject(name, test::parseProject(QString::fromUtf8(text), &error));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static ImportRequest request(const QString& workName,
                                 const QString& project = QStringLiteral("案件")) {
        // The masters are listed 2 first, then 1. The first test shows that this order becomes the
        // masters' 出力順 values.
        return {project, workName, {{2, false}, {1, true}}, 1, QuantityRounding::HalfUp};
    }

    static ImportOutcome run(const ImportRequest& request, ScriptedPrompter& prompter) {
        return importProject(request, prompter, Progress{});
    }

    static QString nativePath(const QString& windowsPath) {
        return platform::DriveMap::resolve(windowsPath).local;
    }

    // Lists the session user's locks as "database:status" so tests can compare exact sets. A
    // failed read counts as no locks.
    static QStringList ownRecords() {
        QStringList records;
        for (const data::LockRecord& lock :
             data::ReadAllLocks().value_or(QList<data::LockRecord>{}))
            if (lock.userNumber == data::session().userNumber)
                records.append(lock.database + QLatin1Char(':') + QString::number(lock.status));
        return records;
    }

    // For a reserved name the database existence check is skipped. The files, the user's locks and
    // the presence of the conversion master database are checked in every case.
    static void expectNothingLeft(const QString& workName) {
        const WorkDatabase work = workDatabaseFor(workName);
        if (!isReservedDatabaseName(work.name)) {
            EXPECT_FALSE(data::DatabaseExists(work.name)) << workName.toStdString();
        }
        EXPECT_FALSE(platform::files::exists(work.dataFile())) << workName.toStdString();
        EXPECT_FALSE(platform::files::exists(work.logFile())) << workName.toStdString();
        EXPECT_EQ(ownRecords(), QStringList()) << workName.toStdString();
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
    }

    test::ImportServer server_;
};

} // namespace

// A finished import keeps the C30R_-prefixed work database and leaves exactly one lock record on
// it for this user. Only the ticked master 1 is stored in 分類設定TBL.
TEST_F(ImportProject, AFinishedImportLeavesTheWorkDatabaseToTheEditor) {
    ScriptedPrompter prompter;
    const ImportOutcome outcome = run(request(QStringLiteral("W1")), prompter);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.projectReleased);
    EXPECT_EQ(outcome.workDatabase, QStringLiteral("C30R_W1"));
    EXPECT_TRUE(data::DatabaseExists(QStringLiteral("C30R_W1")));
    EXPECT_EQ(ownRecords(), QStringList{QStringLiteral("C30R_W1:65")});

    const auto summary = summarizeWork(QStringLiteral("C30R_W1"));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->rows, 4);
    EXPECT_EQ(summary->details, 1);
    EXPECT_EQ(summary->detailsWithCode, 1);
    EXPECT_EQ(server_.column(QStringLiteral("C30R_W1"),
                             QStringLiteral("SELECT 分類コード FROM 分類設定TBL")),
              QStringList{QStringLiteral("1")});
    // The window's list order is every master's priority, ticked or not.
    EXPECT_EQ(server_.column(data::names::conversionMaster,
                             QStringLiteral("SELECT R4_コード || ':' || R4_出力順 FROM 分類TBL "
                                            "ORDER BY R4_コード")),
              (QStringList{QStringLiteral("1:2"), QStringLiteral("2:1")}));
}

// The cases are a blank project, an unknown project, a blank work name, work names containing '.',
// a space or ':', and reserved names, one of them differing from the reserved form only in the
// case of its first letter. Each case expects one error and leaves nothing behind.
TEST_F(ImportProject, ValidationRefusesBeforeAnythingIsTouched) {
    struct Case {
        QString project;
        QString work;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral(" "), QStringLiteral("W"), messages::projectNotChosen},
        {QStringLiteral("無い物件"), QStringLiteral("W"), messages::cannotConnectProject},
        {QStringLiteral("案件"), QStringLiteral("  "), messages::workNameMissing},
        {QStringLiteral("案件"), QStringLiteral("a.b"), messages::forbiddenWorkName},
        {QStringLiteral("案件"), QStringLiteral("a b"), messages::forbiddenWorkName},
        {QStringLiteral("案件"), QStringLiteral("a:b"), messages::forbiddenWorkName},
        {QStringLiteral("案件"), QStringLiteral("RIBC変換マスター"), messages::reservedWorkName},
        {QStringLiteral("案件"), QStringLiteral("rIBC変換ワーク"), messages::reservedWorkName},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        prompter.expect(error(c.message));
        EXPECT_FALSE(run(request(c.work, c.project), prompter).finished) << c.work.toStdString();
        expectNothingLeft(c.work);
    }
}

// The lock on C30R_W is taken under the current user number before the import. After each refused
// project the record is still there, so the failure path does not release a lock the import never
// took. One project name contains a quote and SQL text.
TEST_F(ImportProject, AProjectThatCannotBeReachedGivesBackNoRecordItNeverTook) {
    // The same user edits W on another PC (a start from parameters shares the user number).
    ASSERT_TRUE(data::TakeLock(QStringLiteral("C30R_W"), data::lockstatus::importing, QString()));
    for (const QString& project : {QStringLiteral("無い物件"), QStringLiteral("a/b"),
                                   QStringLiteral("x'; DELETE FROM LOCKTBL; --")}) {
        ScriptedPrompter prompter;
        prompter.expect(error(messages::cannotConnectProject));
        EXPECT_FALSE(run(request(QStringLiteral("W"), project), prompter).finished);
        EXPECT_EQ(ownRecords(), QStringList{QStringLiteral("C30R_W:65")}) << project.toStdString();
    }
}

// The first import's lock is released and its rows are deleted, so a second run finds an existing
// database with 0 rows. No keeps those 0 rows and takes no lock. After detaching, the leftover
// files still trigger the question, and Yes rebuilds the database with 4 rows.
TEST_F(ImportProject, AnExistingWorkDatabaseIsOverwrittenOnlyAfterYes) {
    ScriptedPrompter first;
    ASSERT_TRUE(run(request(QStringLiteral("W")), first).finished);
    ASSERT_TRUE(data::ReleaseLock(QStringLiteral("C30R_W"), data::lockstatus::importing));
    ASSERT_TRUE(data::OpenWorkConnection(QStringLiteral("C30R_W")));
    ASSERT_TRUE(data::workConnection().execute(QStringLiteral("DELETE FROM 変換ワークTBL")));
    data::CloseWorkConnection();

    ScriptedPrompter no;
    no.expect(question(messages::overwriteWork, MessageAnswer::No));
    EXPECT_FALSE(run(request(QStringLiteral("W")), no).finished);
    EXPECT_EQ(summarizeWork(QStringLiteral("C30R_W"))->rows, 0);
    EXPECT_EQ(ownRecords(), QStringList());

    // Files left by a detached database ask too.
    ASSERT_TRUE(data::DetachDatabase(QStringLiteral("C30R_W")));
    ScriptedPrompter yes;
    yes.expect(question(messages::overwriteWork, MessageAnswer::Yes));
    ASSERT_TRUE(run(request(QStringLiteral("W")), yes).finished);
    EXPECT_EQ(summarizeWork(QStringLiteral("C30R_W"))->rows, 4);
}

// Sleeping sessions are ended before the files are deleted. This leaves the database attached with
// no files, and Yes still replaces it.
TEST_F(ImportProject, AnAttachedDatabaseWithoutFilesIsReplacedAfterYes) {
    ScriptedPrompter first;
    ASSERT_TRUE(run(request(QStringLiteral("W")), first).finished);
    ASSERT_TRUE(data::ReleaseLock(QStringLiteral("C30R_W"), data::lockstatus::importing));
    const WorkDatabase work = workDatabaseFor(QStringLiteral("W"));
    data::KillSleepingSessions(work.name);
    ASSERT_EQ(platform::files::removeFile(work.dataFile()), platform::FileError::None);
    ASSERT_EQ(platform::files::removeFile(work.logFile()), platform::FileError::None);

    ScriptedPrompter yes;
    yes.expect(question(messages::overwriteWork, MessageAnswer::Yes));
    ASSERT_TRUE(run(request(QStringLiteral("W")), yes).finished);
    EXPECT_EQ(summarizeWork(QStringLiteral("C30R_W"))->rows, 4);
}

// With no master ticked, No leaves nothing behind. Yes finishes with no detail codes and an empty
// 分類設定TBL.
TEST_F(ImportProject, WithoutATickedMasterItAsksAndGivesNoCodes) {
    ImportRequest unticked = request(QStringLiteral("W"));
    unticked.masters = {{1, false}, {2, false}};
    ScriptedPrompter no;
    no.expect(question(messages::noMasterChosen, MessageAnswer::No));
    EXPECT_FALSE(run(unticked, no).finished);
    expectNothingLeft(QStringLiteral("W"));

    ScriptedPrompter yes;
    yes.expect(question(messages::noMasterChosen, MessageAnswer::Yes));
    ASSERT_TRUE(run(unticked, yes).finished);
    EXPECT_EQ(summarizeWork(QStringLiteral("C30R_W"))->detailsWithCode, 0);
    EXPECT_TRUE(
        server_
            .column(QStringLiteral("C30R_W"), QStringLiteral("SELECT 分類コード FROM 分類設定TBL"))
            .isEmpty());
}

// The lock is taken as user 2 by switching the session user number, and the number is set back to
// 1 before the import. ClearLocks(2) at the end of each case gives the next case a clean lock
// table.
TEST_F(ImportProject, RecordsOfOtherUsersRefuseTheImport) {
    struct Case {
        QString database;
        QString message;
    };
    const Case cases[] = {
        {data::session().projectDatabase(QStringLiteral("案件")), messages::projectInUse},
        {QStringLiteral("C30R_W"), messages::workInUse},
    };
    for (const Case& c : cases) {
        data::session().userNumber = 2;
        ASSERT_TRUE(data::TakeLock(c.database, data::lockstatus::importing, QString()));
        data::session().userNumber = 1;
        ScriptedPrompter prompter;
        prompter.expect({c.message, MessageAnswer::Ok, MessageIcon::Information, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        EXPECT_FALSE(run(request(QStringLiteral("W")), prompter).finished);
        expectNothingLeft(QStringLiteral("W"));
        ASSERT_TRUE(data::ClearLocks(2));
    }
}

// The cases are a detail priced 1000000000, a fourth summary level above the detail, and an empty
// project. Each check failure must drop the work database that was already created.
TEST_F(ImportProject, ARefusedCheckRemovesTheNewWorkDatabase) {
    addProject(QStringLiteral("誤り"), R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | | | 12 | m2 | 1000000000
)");
    addProject(QStringLiteral("深い"), R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      S 1 | 一階
        M 1 | 床 | タイル | | | | 12 | m2 | 4800
)");
    addProject(QStringLiteral("空"), "");
    struct Case {
        QString project;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("誤り"), messages::checkErrors(QStringLiteral("C:\\ZTK3"))},
        {QStringLiteral("深い"), messages::tooManySummaryLevels},
        {QStringLiteral("空"), messages::emptyBreakdown},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        prompter.expect(error(c.message));
        EXPECT_FALSE(run(request(QStringLiteral("W"), c.project), prompter).finished);
        expectNothingLeft(QStringLiteral("W"));
    }
}

// A quantity of 12.345 gives one warning. No leaves nothing, and Yes finishes the import. Because
// No runs first, the final check reads the Yes run, where the detail (row index 3) is rounded
// half-up to 12.35.
TEST_F(ImportProject, WarningsAskWhetherToGoOn) {
    addProject(QStringLiteral("端数"), R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 床
      M 1 | 床 | タイル | | 300角 | | 12.345 | m2 | 4800
)");
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        ScriptedPrompter prompter;
        prompter.expect(error(messages::checkWarnings(QStringLiteral("C:\\ZTK3"))));
        prompter.expect(question(messages::continueWithWarnings, answer));
        const ImportOutcome outcome =
            run(request(QStringLiteral("W"), QStringLiteral("端数")), prompter);
        EXPECT_EQ(outcome.finished, answer == MessageAnswer::Yes);
        EXPECT_EQ(outcome.check.warnings, 1);
        if (answer == MessageAnswer::No)
            expectNothingLeft(QStringLiteral("W"));
    }
    EXPECT_EQ(server_.workRows(QStringLiteral("C30R_W"), {QStringLiteral("数量")}).value(3),
              QStringList{QStringLiteral("12.35")});
}

// Renaming the template's data file makes creation fail. The expected message is built with an
// empty argument.
TEST_F(ImportProject, AMissingTemplateIsToldAndNothingIsLeft) {
    const QString templateData = data::session().serverRoot + data::names::templateFolder +
                                 data::names::workTemplate + QStringLiteral(".MDF");
    ASSERT_EQ(platform::files::renameFile(templateData, templateData + QStringLiteral(".away")),
              platform::FileError::None);
    ScriptedPrompter prompter;
    prompter.expect({messages::cannotCreateWork(QString()), MessageAnswer::Ok, MessageIcon::Error,
                     std::nullopt, std::nullopt, true});
    EXPECT_FALSE(run(request(QStringLiteral("W")), prompter).finished);
    expectNothingLeft(QStringLiteral("W"));
}

// The template's data file is edited directly through a separate QSQLITE connection named "t". The
// inner block destroys db and query before removeDatabase is called. The log manifest is then
// written again for the changed template. The expected prompts are a database error showing
// commandError followed by '\r', then the abandoned-conversion message.
TEST_F(ImportProject, ADatabaseErrorInTheConversionLeavesNothing) {
    // A template whose 変換ワークTBL lacks a column: the check passes, the first insert fails.
    const QString folder = data::session().serverRoot + data::names::templateFolder;
    const QString dataFile =
        nativePath(folder + data::names::workTemplate + QStringLiteral(".MDF"));
    const QString logFile = nativePath(folder + data::names::workTemplate + QStringLiteral(".LDF"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(dataFile);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE 変換ワークTBL DROP COLUMN 従属行数")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    ASSERT_TRUE(data::writeLogManifest(data::names::workTemplate, dataFile, logFile));

    ScriptedPrompter prompter;
    prompter.expect({QString::number(data::dberror::commandError) + QLatin1Char('\r'),
                     MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true});
    prompter.expect(error(messages::conversionAbandoned));
    EXPECT_FALSE(run(request(QStringLiteral("W")), prompter).finished);
    expectNothingLeft(QStringLiteral("W"));
}

// Master 5, whose order is 0, is listed first. It is the only unticked entry. The ticked flag is
// printed as 0 or 1.
TEST_F(ImportProject, TheWindowListsEveryMasterInPriorityOrderWithCodesOneToThreeTicked) {
    server_.addMaster(5, QStringLiteral("他社"), 0);
    const auto list = readMasterList();
    ASSERT_TRUE(list.has_value());
    QStringList shown;
    for (const MasterListEntry& entry : *list)
        shown.append(QStringLiteral("%1:%2:%3").arg(entry.code).arg(entry.name).arg(entry.ticked));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("5:他社:0"), QStringLiteral("1:標準:1"),
                                  QStringLiteral("2:共通:1")}));
}
