/*
 * Runs checkProject over small project trees and checks four results: its outcome, the prompt it
 * shows, the CP932 CSV error list it writes, and the rows it leaves in the work database's エラーTBL.
 * The fixture parses a text tree into a project on the test server and creates the work database
 * the check writes to. check then runs set 1 with a chosen rounding, using a scripted prompter
 * that holds the messages each test expects.
 */
#include "import/ProjectCheck.h"

#include "ImportFixture.h"
#include "ScriptedPrompter.h"
#include "data/Session.h"
#include "import/ImportMessages.h"
#include "platform/Cp932.h"
#include "platform/FileServices.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::import;

namespace {

const QString errorList = QStringLiteral("C:\\ZTK3\\RIBCｴﾗｰ.CSV");

class ProjectCheck : public ::testing::Test {
protected:
    void addProject(const char* text) {
        QString error;
        const auto tree = test::parseProject(QString::fromUtf8(text), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        server_.addProject(QStringLiteral("案件"), tree);
        work_ = server_.createWork(QStringLiteral("検査"));
    }

    CheckOutcome check(test::ScriptedPrompter& prompter,
                       QuantityRounding rounding = QuantityRounding::HalfUp) {
        return checkProject(
            {data::session().projectDatabase(QStringLiteral("案件")), work_.name, 1, rounding},
            prompter, Progress{});
    }

    // The list is read back as CP932 and split on CRLF, so a list ending in CRLF yields a final
    // empty string, which the expected lists include.
    QStringList errorListLines() const {
        const auto bytes = platform::files::readAll(errorList);
        EXPECT_TRUE(bytes.has_value());
        return platform::cp932::decode(bytes.value_or(QByteArray())).split(QStringLiteral("\r\n"));
    }

    test::ImportServer server_;
    WorkDatabase work_;
};

} // namespace

TEST_F(ProjectCheck, RulesAndTheirBoundariesGoToErrorTableAndList) {
    // Each M row gives its number, part name, upper and lower name, upper and lower specification,
    // quantity, unit and unit price, matching the list columns from 部位名 to 単価. Each B row sits
    // under the M row above it, as the sheet-parent columns of list row 5 show.
    addProject(R"(
S 1 | 建築工事
  S 1 | 躯体
    S 1 | 鉄筋
      M 1 | 異形鉄筋 | D13 | | | | 1.25 | t | 98000
      M 2 | 異形鉄筋 | D16' | | | | 1.255 | t | 98000
      M 3 | 結束線 | | | | | 0.0001 | kg | 999999999
      M 4 | 圧接 | | | | | 10 | 箇所 | -1000000000
      M 5 | 鉄骨 | 別紙 | | | | 1 | 式␣␣ | 0
        B 1 | 柱 | H-300 | | SS400 | | 2 | t | 150000
      M 6 | 足場 | 別紙 | | 外部 | | 2 | 式 | 0
        B 1 | 枠組足場 | | | "Ａ"種 | | 500.125 | 掛m2 | 1200
)");
    test::ScriptedPrompter prompter;
    prompter.expect(
        {messages::checkErrors(QStringLiteral("C:\\ZTK3")), MessageAnswer::Ok, MessageIcon::Error});
    const CheckOutcome outcome = check(prompter, QuantityRounding::Up);
    EXPECT_EQ(outcome.level, 2);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.warnings, 4);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.errorListPath, errorList);

    const QString q = messages::thirdDecimal(QuantityRounding::Up);
    // Amounts are quantity times unit price, cut toward zero: 1.255 × 98000 gives 122990, 0.0001 ×
    // 999999999 gives 99999 and 500.125 × 1200 gives 600150. M 1, M 5 and the row under M 5 have
    // no finding. The four W rows and the one E row give warnings 4, errors 1 and level 2. Text
    // fields are quoted with inner quotes doubled; numbers are not quoted.
    const QStringList expected{
        QStringLiteral(
            "No,\"種目名称\",\"科目名称\",\"集計名称\",\"別紙親明細 部位名\",\"別紙親明細 "
            "名称\",\"別紙親明細 摘要\",\"行番号\",\"部位名\",\"名称上\",\"名称下\","
            "\"摘要上\",\"摘要下\",\"数量\",\"単位\",\"単価\",\"金額\",\"備考上\",\"備考下\","
            "\"エラーレベル\",\"エラー項目\",\"エラーメッセージ\""),
        QStringLiteral(
            "1,\"建築工事\",\"躯体\",\"鉄筋 \",\"\",\"\",\"\",2,\"異形鉄筋\",\"D16'\",\"\","
            "\"\",\"\",1.255,\"t\",98000,122990,\"\",\"\",\"W\",\"数量\",\"") +
            q + QLatin1Char('"'),
        QStringLiteral(
            "2,\"建築工事\",\"躯体\",\"鉄筋 \",\"\",\"\",\"\",3,\"結束線\",\"\",\"\",\"\","
            "\"\",0.0001,\"kg\",999999999,99999,\"\",\"\",\"W\",\"数量\",\"") +
            q + QLatin1Char('"'),
        QStringLiteral("3,\"建築工事\",\"躯体\",\"鉄筋 \",\"\",\"\",\"\",4,\"圧接\",\"\",\"\",\"\","
                       "\"\",10,\"箇所\",-1000000000,-10000000000,\"\",\"\",\"E\",\"単価\",\"") +
            messages::unitPriceTooLarge + QLatin1Char('"'),
        QStringLiteral("4,\"建築工事\",\"躯体\",\"鉄筋 \",\"\",\"\",\"\",6,\"足場\",\"別紙\",\"\","
                       "\"外部\",\"\",2,\"式\",0,0,\"\",\"\",\"W\",\"数量・単位\",\"") +
            messages::sheetParentNotLumpSum + QLatin1Char('"'),
        QStringLiteral(
            "5,\"建築工事\",\"躯体\",\"鉄筋 \",\"足場\",\"別紙\",\"外部 \",1,\"枠組足場\","
            "\"\",\"\",\"\"\"Ａ\"\"種\",\"\",500.125,\"掛m2\",1200,600150,\"\",\"\","
            "\"W\",\"数量\",\"") +
            q + QLatin1Char('"'),
        QString(),
    };
    EXPECT_EQ(errorListLines(), expected);

    // The table keeps the kind of each finding; an "M" row leaves the sheet columns out.
    EXPECT_EQ(
        server_.column(work_.name,
                       QStringLiteral("SELECT エラーコード１ || ':' || "
                                      "COALESCE(別紙親明細_部位名, 'NULL') FROM エラーTBL "
                                      "ORDER BY 連番")),
        (QStringList{QStringLiteral("Q:NULL"), QStringLiteral("Q:NULL"), QStringLiteral("U:NULL"),
                     QStringLiteral("B:NULL"), QStringLiteral("Q:足場")}));
}

TEST_F(ProjectCheck, WarningsOnlyAndNoFindings) {
    // The semicolons in 12.345;12;12 give one quantity per set, so set 1 sees a third decimal.
    addProject(R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 塗装
      M 1 | 塗装 | EP | | | | 12.345;12;12 | m2 | 900
)");
    test::ScriptedPrompter warned;
    warned.expect({messages::checkWarnings(QStringLiteral("C:\\ZTK3")), MessageAnswer::Ok,
                   MessageIcon::Error});
    const CheckOutcome warnings = check(warned);
    EXPECT_EQ(warnings.level, 1);
    EXPECT_TRUE(warnings.completed);
    // The three lines are the header, the single warning row and the empty string after the final
    // CRLF.
    EXPECT_EQ(errorListLines().size(), 3);

    // Set 2 has a whole quantity; a second check of the same work database starts afresh.
    test::ScriptedPrompter quiet;
    const CheckOutcome clean =
        checkProject({data::session().projectDatabase(QStringLiteral("案件")), work_.name, 2,
                      QuantityRounding::HalfUp},
                     quiet, Progress{});
    EXPECT_EQ(clean.level, 0);
    EXPECT_TRUE(clean.completed);
    EXPECT_TRUE(clean.errorListPath.isEmpty());
    // The warning row from the first check is gone, so the table is emptied before a check rather
    // than only appended to.
    EXPECT_TRUE(server_.column(work_.name, QStringLiteral("SELECT 連番 FROM エラーTBL")).isEmpty());
}

TEST_F(ProjectCheck, AListThatCannotBeWrittenIsNotGivenToReadAndTheOutcomeSaysSo) {
    addProject(R"(
S 1 | 建築工事
  S 1 | 仕上
    S 1 | 塗装
      M 1 | 塗装 | EP | | | | 12.345 | m2 | 900
)");
    // A directory at the list's path makes writing the file fail with access denied. The check
    // still completes at level 1, and the prompt names the path and the error without asking the
    // user to look at the list.
    ASSERT_EQ(platform::files::makeDirectory(errorList), platform::FileError::None);
    test::ScriptedPrompter prompter;
    prompter.expect({messages::checkWithoutErrorList(
                         1, errorList, platform::describe(platform::FileError::AccessDenied)),
                     MessageAnswer::Ok, MessageIcon::Error});
    const CheckOutcome outcome = check(prompter);
    EXPECT_EQ(outcome.level, 1);
    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(outcome.errorListPath.isEmpty());
    EXPECT_FALSE(prompter.shown.value(0).text.contains(QStringLiteral("確認して下さい")));
}

TEST_F(ProjectCheck, FourSummaryLevelsStopTheCheckBeforeAnyRow) {
    // Four S levels above the M row are more than the check accepts. It stops at level 2 before
    // writing any table row or the list file.
    addProject(R"(
S 1 | 建築工事
  S 1 | 躯体
    S 1 | 鉄筋
      S 1 | 基礎
        M 1 | 異形鉄筋 | D13 | | | | 1.255 | t | 98000
)");
    test::ScriptedPrompter prompter;
    prompter.expect({messages::tooManySummaryLevels, MessageAnswer::Ok, MessageIcon::Error});
    const CheckOutcome outcome = check(prompter);
    EXPECT_EQ(outcome.level, 2);
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(server_.column(work_.name, QStringLiteral("SELECT 連番 FROM エラーTBL")).isEmpty());
    EXPECT_FALSE(platform::files::exists(errorList));
}

TEST_F(ProjectCheck, AnEmptyBreakdownIsNotCompleted) {
    addProject("");
    test::ScriptedPrompter prompter;
    prompter.expect({messages::emptyBreakdown, MessageAnswer::Ok, MessageIcon::Error});
    const CheckOutcome outcome = check(prompter);
    EXPECT_EQ(outcome.level, 0);
    EXPECT_FALSE(outcome.completed);
}
