/*
 * Tests that copy conversion rows from a source name master into a target, and that delete a
 * master. `makeMasters` imports two code tables as masters 1 (元) and 2 (先), then adds one more
 * conversion to the source. `master` reads a master the way the menu lists it. `targetRows` shows
 * what reached a target.
 */
#include "masters/MasterLinkage.h"

#include "MastersFixture.h"
#include "data/Users.h"

using namespace zelbor;
using namespace zelbor::masters;
using test::csvLine;
using test::ribcCode;

namespace {

const QString prefix = QStringLiteral("05010100100001");
// Each code is the 14-digit prefix followed by the serial padded to 55 digits, 69 characters in
// all.
const QString codeA = ribcCode(prefix, 1);
const QString codeB = ribcCode(prefix, 2);
const QString codeC = ribcCode(prefix, 3);

class Linkage : public test::MastersTest {
protected:
    // Source 1 "元" has A, B and C; target 2 "先" has A under another name and B as the source.
    void makeMasters() {
        ASSERT_EQ(
            importNew(writeCsv({csvLine(codeA, {QStringLiteral("基礎")}, {}, QStringLiteral("式")),
                                csvLine(codeB, {QStringLiteral("型枠")}, {}, QStringLiteral("ｍ2")),
                                csvLine(codeC, {QStringLiteral("鉄筋")}, {}, QStringLiteral("ｔ"))},
                               QStringLiteral("source.csv")),
                      QStringLiteral("元"))
                .outcome,
            RibcImportOutcome::Completed);
        ASSERT_EQ(
            importNew(
                writeCsv({csvLine(codeA, {QStringLiteral("基礎２")}, {}, QStringLiteral("式")),
                          csvLine(codeB, {QStringLiteral("型枠")}, {}, QStringLiteral("ｍ2"))},
                         QStringLiteral("target.csv")),
                QStringLiteral("先"))
                .outcome,
            RibcImportOutcome::Completed);
        // Registered in the source since: another text for B, in classification 7.
        addConversion(1, QStringLiteral("ｶﾀﾜｸ"), codeB, 7);
    }

    static void addConversion(qint16 master, const QString& name, const QString& code,
                              const QVariant& classification) {
        // The name fills both the text column and its key column; the key unit is always M2, and a
        // null `classification` leaves the group empty.
        data::masterConnection().execute(
            QStringLiteral(
                "INSERT INTO 変換TBL (R3_QUELMAR部位名2, R3_QUELMAR名称12, "
                "R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, "
                "R3_QUELMAR単位2, R3_分類コード, R3_RIBCコード, R3_QUELMAR名称1, "
                "R3_グループコード) VALUES ('', ?, '', '', '', '', 'M2', ?, ?, ?, ?)"),
            {name, master, code, name, classification});
    }

    static std::optional<NameMaster> master(qint16 code) {
        // Reads all the masters in code order and picks the one with this code, or returns
        // nullopt.
        const auto masters = ReadNameMasters(NameMasterOrder::Code);
        for (const NameMaster& m : *masters) {
            if (m.code == code)
                return m;
        }
        return std::nullopt;
    }

    static QStringList targetRows(qint16 target) {
        // `substr` from position 69 keeps only the last character of the code, which is the serial
        // for serials 1 to 9. Rows are ordered by serial, then by name.
        return rows(QStringLiteral("SELECT R3_QUELMAR名称1, substr(R3_RIBCコード, 69), "
                                   "R3_グループコード FROM 変換TBL WHERE R3_分類コード = ? "
                                   "ORDER BY 2, 1"),
                    {target});
    }
};

} // namespace

TEST_F(Linkage, CopiesTheRowsThatFitTheTargetOnce) {
    makeMasters();
    // A row with no group is not copied.
    addConversion(1, QStringLiteral("無分類"), codeC, QVariant());           // never copied
    // Serial 9 has no 名称TBL entry in the source.
    addConversion(1, QStringLiteral("名称なし"), ribcCode(prefix, 9), 9999); // no 名称TBL row
    int lastProgress = 0;
    Progress progress;
    progress.bar = [&](int value, int) { lastProgress = value; };
    test::ScriptedPrompter quiet;
    // Two rows are copied: ｶﾀﾜｸ, with its group 7, and 鉄筋. The source's A row is skipped because
    // the target's A has another detail name, and its B row because the target has it already.
    LinkageResult result = LinkNameMasters(master(1), master(2), quiet, progress);
    EXPECT_EQ(result.outcome, LinkageOutcome::Completed);
    EXPECT_TRUE(result.closesWindow());
    EXPECT_EQ(result.copied, 2);
    // The bar ends at 100.
    EXPECT_EQ(lastProgress, 100);
    // A differs in its detail name; B's imported row is there already.
    EXPECT_EQ(targetRows(2),
              QStringList({QStringLiteral("基礎２|1|9999"), QStringLiteral("型枠|2|9999"),
                           QStringLiteral("ｶﾀﾜｸ|2|7"), QStringLiteral("鉄筋|3|9999")}));
    // A second run finds nothing to copy, and no lock is left afterwards.
    EXPECT_EQ(LinkNameMasters(master(1), master(2), quiet).copied, 0);
    EXPECT_EQ(data::ReadAllLocks()->size(), 0);

    // A target without entries takes every row whose keys it lacks.
    data::masterConnection().execute(
        QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (3, '空', 3)"));
    // Master 3 has no entries, so four rows are copied: A, B, ｶﾀﾜｸ and C; the row with no group
    // and the row with no entry are still left out.
    EXPECT_EQ(LinkNameMasters(master(1), master(3), quiet).copied, 4);
}

TEST_F(Linkage, ChecksConfirmationsAndLocksComeFirst) {
    makeMasters();
    // Every master becomes common, so any link asks about both of them.
    data::masterConnection().execute(QStringLiteral("UPDATE 分類TBL SET R4_区分 = '1'"));
    NameMaster blank = *master(2);
    blank.name = QStringLiteral(" ");
    NameMaster sameName = *master(2);
    // Names are trimmed before being compared, so "元 " counts as the same master as 元.
    sameName.name = QStringLiteral("元 ");
    struct Case {
        std::optional<NameMaster> source;
        std::optional<NameMaster> target;
        QString message;
    };
    const Case checks[] = {
        {std::nullopt, master(2), QStringLiteral("連動元複合単価名称ﾏｽﾀｰを選択して下さい。")},
        {master(1), blank, QStringLiteral("連動先複合単価名称ﾏｽﾀｰを選択して下さい。")},
        {master(1), sameName,
         QStringLiteral(
             "選択された連動元複合単価名称ﾏｽﾀｰと連動先複合単価名称ﾏｽﾀｰは同じﾏｽﾀｰです。")},
    };
    for (const Case& c : checks) {
        test::ScriptedPrompter prompter;
        prompter.expect({c.message, MessageAnswer::Ok, MessageIcon::Warning});
        // Each invalid choice gives a warning and ends the link before anything is asked or
        // written.
        EXPECT_EQ(LinkNameMasters(c.source, c.target, prompter).outcome, LinkageOutcome::Invalid);
    }

    const QString sourceQuestion =
        QStringLiteral("連動元の「元」は共通の複合単価名称マスターですがよろしいですか？");
    const QString targetQuestion =
        QStringLiteral("連動先の「先」は共通の複合単価名称マスターですがよろしいですか？");
    test::ScriptedPrompter declined;
    // Yes to the source question but No to the target question still stops the link.
    declined
        .expect({sourceQuestion, MessageAnswer::Yes, MessageIcon::Question, MessageButtons::YesNo})
        .expect(targetQuestion, MessageAnswer::No);
    EXPECT_EQ(LinkNameMasters(master(1), master(2), declined).outcome, LinkageOutcome::Invalid);

    actAs(2);
    // User 2 holds the deletion lock on master 2, the target.
    ASSERT_TRUE(data::TakeLock(data::names::conversionMaster, data::lockstatus::deletingNameMaster,
                               QStringLiteral("2")));
    actAs(1);
    test::ScriptedPrompter inUse;
    inUse.expect(sourceQuestion, MessageAnswer::Yes)
        .expect(targetQuestion, MessageAnswer::Yes)
        .expect({QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."), MessageAnswer::Ok,
                 MessageIcon::Information});
    // The lock is checked after both questions, and the target still has only its two imported
    // rows.
    EXPECT_EQ(LinkNameMasters(master(1), master(2), inUse).outcome, LinkageOutcome::Invalid);
    EXPECT_EQ(targetRows(2).size(), 2);
}

TEST_F(Linkage, EmptySourceIsTold) {
    makeMasters();
    data::masterConnection().execute(
        QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (3, '空', 3)"));
    test::ScriptedPrompter prompter;
    prompter.expect({QStringLiteral("連動元複合単価名称ﾏｽﾀｰは0件です。"), MessageAnswer::Ok,
                     MessageIcon::Warning});
    // An empty source is told with a warning, yet the outcome is Completed with nothing copied.
    const LinkageResult result = LinkNameMasters(master(3), master(2), prompter);
    EXPECT_EQ(result.outcome, LinkageOutcome::Completed);
    EXPECT_EQ(result.copied, 0);
}

TEST_F(Linkage, DeletionRemovesTheMasterFromEveryTableAfterConfirmation) {
    makeMasters();
    data::masterConnection().execute(
        QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (7, '躯体')"));
    const QString question = QStringLiteral("元 を削除してよろしいですか？");
    test::ScriptedPrompter cancelled;
    cancelled.expect(
        {question, MessageAnswer::Cancel, MessageIcon::Information, MessageButtons::OkCancel});
    // Cancel deletes nothing: master 1 keeps its three entries.
    EXPECT_FALSE(DeleteNameMaster(*master(1), cancelled));
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 3);

    NameMaster common = *master(1);
    // A common master asks a second question before it is deleted.
    common.common = true;
    test::ScriptedPrompter prompter;
    prompter.expect(question, MessageAnswer::Ok)
        .expect(QStringLiteral("元 は共通の複合単価名称マスターです。削除してよろしいですか？"),
                MessageAnswer::Ok)
        .expect(QStringLiteral("元を削除しました。"));
    EXPECT_TRUE(DeleteNameMaster(common, prompter));
    // Master 1 is gone from all three tables, while master 2's two entries remain, two rows remain
    // in グループTBL, the choice is cleared and no lock is left.
    EXPECT_EQ(count(QStringLiteral("分類TBL"), QStringLiteral("R4_コード = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("変換TBL"), QStringLiteral("R3_分類コード = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 2")), 2);
    EXPECT_EQ(count(QStringLiteral("グループTBL")), 2);
    EXPECT_TRUE(data::session().chosenNameMasters.isEmpty());
    EXPECT_EQ(data::ReadAllLocks()->size(), 0);
}

TEST_F(Linkage, FailedDeletionKeepsTheMaster) {
    makeMasters();
    // Only deletes from 変換TBL are refused.
    ASSERT_TRUE(test::TestServer::refuseWrites(data::masterConnection(), QStringLiteral("DELETE"),
                                               QStringLiteral("変換TBL"), QString(),
                                               QStringLiteral("refused")));
    test::ScriptedPrompter prompter;
    prompter.expect(QStringLiteral("元 を削除してよろしいですか？"), MessageAnswer::Ok)
        .expect(
            {QString(), MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true});
    EXPECT_FALSE(DeleteNameMaster(*master(1), prompter));
    // The error message ends with the server's text.
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral(" refused")));
    // Neither 分類TBL nor 名称TBL lost a row, and the lock is released even on failure.
    EXPECT_EQ(count(QStringLiteral("分類TBL"), QStringLiteral("R4_コード = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 3);
    EXPECT_EQ(data::ReadAllLocks()->size(), 0);
}
