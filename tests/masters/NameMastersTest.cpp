/*
 * Tests renaming name masters, choosing one, setting the group of code prefixes and saving the
 * group list. `importTwo` imports the same code table twice, so masters 1 and 2 hold the same
 * codes. `classifications` lists, for one prefix, each pair of master and group found in 名称TBL (N)
 * and in 変換TBL (V).
 */
#include "masters/NameMasters.h"

#include "MastersFixture.h"
#include "data/Users.h"

using namespace zelbor;
using namespace zelbor::masters;

namespace {

class NameMasters : public test::MastersTest {
protected:
    // Two masters from the fixture: 1 "標準" and 2 "別".
    void importTwo() {
        const QString path = test::fixturePath(QStringLiteral("ribc-codes-small.csv"));
        ASSERT_EQ(importNew(path, QStringLiteral("標準")).outcome, RibcImportOutcome::Completed);
        ASSERT_EQ(importNew(path, QStringLiteral("別")).outcome, RibcImportOutcome::Completed);
    }

    static QStringList classifications(const QString& prefix) {
        return rows(
            QStringLiteral("SELECT DISTINCT 'N' || R2_分類コード || '/' || R2_グループコード "
                           "FROM 名称TBL WHERE substr(R2_RIBCコード, 1, 14) = ? "
                           "UNION SELECT DISTINCT 'V' || R3_分類コード || '/' || "
                           "R3_グループコード FROM 変換TBL WHERE substr(R3_RIBCコード, 1, "
                           "14) = ? ORDER BY 1"),
            {prefix, prefix});
    }
};

} // namespace

TEST_F(NameMasters, RenameChecksEveryRowBeforeWritingAny) {
    importTwo();
    struct Case {
        QList<NameMasterName> rows;
        QString message;
        int row;
    };
    // The returned row counts from 0, while the message counts from 1. A name of only spaces
    // counts as missing, and " 甲 " duplicates 甲 once trimmed, with the earlier of the pair
    // returned.
    const Case cases[] = {
        {{{1, QStringLiteral("甲")}, {2, QStringLiteral(" ")}},
         QStringLiteral("2行目の複合単価名称が入力されていません。"),
         1},
        {{{1, QStringLiteral("甲/乙")}, {2, QStringLiteral("丙")}},
         QStringLiteral("1行目の複合単価名称に ! \" ' / \\ * ? . の文字が含まれています。\r"
                        "上記の文字を含まない名前に変更して下さい。"),
         0},
        {{{1, QStringLiteral("甲")}, {2, QStringLiteral("乙")}, {3, QStringLiteral(" 甲 ")}},
         QStringLiteral("1行目と3行目の名称が重複しています。"),
         0},
        {{{1, QStringLiteral("甲")}, {2, QStringLiteral("乙\t丙")}},
         QStringLiteral("2行目の複合単価名称にﾀﾌﾞや改行などの制御文字が含まれています。\r"
                        "上記の文字を含まない名前に変更して下さい。"),
         1},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompter prompter;
        prompter.expect({c.message, MessageAnswer::Ok, MessageIcon::Error});
        EXPECT_EQ(RenameNameMasters(c.rows, prompter), std::optional<int>(c.row));
    }
    // No case wrote anything; both names are still those of the import.
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_名称 FROM 分類TBL ORDER BY R4_コード")),
              QStringList({QStringLiteral("標準"), QStringLiteral("別")}));

    test::ScriptedPrompter quiet;
    // A valid rename stores the names as typed, spaces included.
    EXPECT_EQ(RenameNameMasters({{1, QStringLiteral("新 名")}, {2, QStringLiteral(" 別 ")}}, quiet),
              std::nullopt);
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_名称 FROM 分類TBL ORDER BY R4_コード")),
              QStringList({QStringLiteral("新 名"), QStringLiteral(" 別 ")}));
}

TEST_F(NameMasters, ChoosingAMasterInUseIsRefused) {
    importTwo();
    actAs(2);
    // User 2's lock on master 2 refuses only that master; master 1 can still be chosen.
    ASSERT_TRUE(data::TakeLock(data::names::conversionMaster,
                               data::lockstatus::classifyingNameMaster, QStringLiteral("2")));
    actAs(1);
    test::ScriptedPrompter prompter;
    EXPECT_TRUE(ChooseNameMaster(1, prompter));
    EXPECT_EQ(data::session().chosenNameMasters, QList<qint16>{1});
    prompter.expect({QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."), MessageAnswer::Ok,
                     MessageIcon::Information});
    EXPECT_FALSE(ChooseNameMaster(2, prompter));
}

TEST_F(NameMasters, ClassificationOfACodePrefixChangesBothTablesOfThatMasterOnly) {
    importTwo();
    const auto lines = ReadCodePrefixLines({1});
    ASSERT_TRUE(lines);
    // Codes sharing a prefix make one line, so 33 codes give 28 lines.
    ASSERT_EQ(lines->size(), 28); // 33 codes, five of them sharing prefixes with others
    EXPECT_TRUE(std::is_sorted(
        lines->begin(), lines->end(),
        [](const CodePrefixLine& a, const CodePrefixLine& b) { return a.prefix < b.prefix; }));
    const CodePrefixLine& pump = (*lines)[6];
    EXPECT_EQ(pump.prefix, QStringLiteral("02010100200001"));
    EXPECT_EQ(pump.detailName1, QStringLiteral("普通ｺﾝｸﾘｰﾄ"));
    EXPECT_EQ(pump.classificationName, QStringLiteral("分類未設定"));
    EXPECT_EQ(pump.masterName, QStringLiteral("標準"));

    data::masterConnection().execute(
        QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (5, '躯体')"));
    test::ScriptedPrompter quiet;
    // Only master 1 changes, in both 名称TBL and 変換TBL, while master 2 keeps group 9999.
    ASSERT_TRUE(AssignClassification(1, {pump.prefix}, 5, quiet));
    EXPECT_EQ(classifications(pump.prefix),
              QStringList({QStringLiteral("N1/5"), QStringLiteral("N2/9999"),
                           QStringLiteral("V1/5"), QStringLiteral("V2/9999")}));
    EXPECT_EQ((*ReadCodePrefixLines({1}))[6].classificationName, QStringLiteral("躯体"));

    // Clearing sets group 9999 again in both tables of master 1.
    ASSERT_TRUE(ClearClassification(1, {pump.prefix}, quiet));
    EXPECT_EQ(classifications(pump.prefix),
              QStringList({QStringLiteral("N1/9999"), QStringLiteral("N2/9999"),
                           QStringLiteral("V1/9999"), QStringLiteral("V2/9999")}));

    QStringList tooMany;
    // The limit counts the prefixes passed, so 91 copies of one prefix are still refused.
    for (int i = 0; i < 91; ++i)
        tooMany.append(pump.prefix);
    test::ScriptedPrompter refused;
    refused.expect({QStringLiteral("一度に選択できるのは90明細までです。選択明細数を90明細以内にし"
                                   "て下さい。\r選択明細数：91"),
                    MessageAnswer::Ok, MessageIcon::Error});
    EXPECT_FALSE(AssignClassification(1, tooMany, 5, refused));
    // No row got group 5, so the refused call wrote nothing.
    EXPECT_EQ(count(QStringLiteral("変換TBL"), QStringLiteral("R3_グループコード = 5")), 0);
}

TEST_F(NameMasters, ClassificationListIsCheckedThenSavedWhole) {
    struct Failure {
        QList<Classification> rows;
        QString message;
        int row;
    };
    // Row numbers count from 0. A row with no code and a blank name is skipped, so case two
    // reports the duplicate 7 at its second occurrence, index 2.
    const Failure failures[] = {
        {{{1, QStringLiteral("基礎")}, {std::nullopt, QStringLiteral("躯体")}},
         QStringLiteral("2行目のｺｰﾄﾞが未入力です。"),
         1},
        {{{7, QStringLiteral("基礎")}, {std::nullopt, QStringLiteral(" ")}, {7, QString()}},
         QStringLiteral("ｺｰﾄﾞ 7 が重複しています。"),
         2},
        {{{9, QStringLiteral("基礎")}, {7, QStringLiteral("躯体")}, {9, QStringLiteral("外構")}},
         QStringLiteral("ｺｰﾄﾞ 9 が重複しています。"),
         2},
    };
    for (const Failure& f : failures) {
        test::ScriptedPrompter prompter;
        prompter.expect({f.message, MessageAnswer::Ok, MessageIcon::Warning});
        const ClassificationCheck check = CheckClassifications(f.rows, prompter);
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.failedRow, f.row);
    }

    test::ScriptedPrompter quiet;
    // The empty row is dropped, and code 3 with an empty name is stored as a single space.
    ClassificationCheck check = CheckClassifications(
        {{20, QStringLiteral("仕上")}, {std::nullopt, QString()}, {3, QString()}}, quiet);
    ASSERT_TRUE(check.ok);
    ASSERT_TRUE(SaveClassifications(check.rows, quiet));
    // The saved list replaces the table, and group 9999 is added when the list lacks it.
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード, R1_名称 FROM グループTBL ORDER BY 1")),
              QStringList({QStringLiteral("3| "), QStringLiteral("20|仕上"),
                           QStringLiteral("9999|分類未設定")}));

    // A list that names 9999 keeps it under the new name, and `UnclassifiedName` then returns that
    // name.
    check = CheckClassifications({{9999, QStringLiteral("未分類")}}, quiet);
    ASSERT_TRUE(SaveClassifications(check.rows, quiet));
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード, R1_名称 FROM グループTBL")),
              QStringList{QStringLiteral("9999|未分類")});
    EXPECT_EQ(UnclassifiedName(), QStringLiteral("未分類"));
}

TEST_F(NameMasters, FailedClassificationSaveKeepsTheOldList) {
    // Only the insert of code 13 is refused.
    ASSERT_TRUE(test::TestServer::refuseWrites(
        data::masterConnection(), QStringLiteral("INSERT"), QStringLiteral("グループTBL"),
        QStringLiteral("NEW.R1_コード = 13"), QStringLiteral("refused")));
    test::ScriptedPrompter prompter;
    prompter.expect(
        {QString(), MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok, std::nullopt, true});
    EXPECT_FALSE(
        SaveClassifications({{12, QStringLiteral("a")}, {13, QStringLiteral("b")}}, prompter));
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral(" refused")));
    // Group 12 was not kept either: the table still holds only its original row.
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード, R1_名称 FROM グループTBL")),
              QStringList{QStringLiteral("9999|分類未設定")});
}
