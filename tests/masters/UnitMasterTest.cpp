/*
 * Tests the unit master, which keeps pairs of QUELMAR and RIBC unit names in 単位TBL. CheckUnitPairs
 * reports the first half-filled row through the prompter. SaveUnitPairs replaces the stored list,
 * numbering the saved rows from 1 in list order. storedPairs reads the table back as
 * code|QUELMAR|RIBC strings in code order.
 */
#include "masters/UnitMaster.h"

#include "MastersFixture.h"

using namespace zelbor;
using namespace zelbor::masters;

namespace {

class UnitMaster : public test::MastersTest {
protected:
    static QStringList storedPairs() {
        return rows(QStringLiteral(
            "SELECT コード, QUELMAR_単位名, RIBC_単位名 FROM 単位TBL ORDER BY コード"));
    }
};

} // namespace

TEST_F(UnitMaster, SavesTheFilledRowsNumberedInListOrder) {
    test::ScriptedPrompter quiet;
    // The second and fourth rows are skipped: both sides are empty or only blanks. Skipped rows
    // take no code, so the third input row is stored as code 2 and the fifth as code 3.
    const QList<UnitPair> rows{{QStringLiteral("ｍ2"), QStringLiteral("㎡")},
                               {QStringLiteral(" "), QString()},
                               {QStringLiteral(" 式 "), QStringLiteral("式")},
                               {},
                               {QStringLiteral("m2"), QStringLiteral("㎡")}};
    EXPECT_EQ(CheckUnitPairs(rows, quiet), std::nullopt);
    ASSERT_TRUE(SaveUnitPairs(rows, quiet));
    // Filled values are stored as typed, blanks included, even though a value of only blanks
    // counts as empty.
    EXPECT_EQ(storedPairs(), QStringList({QStringLiteral("1|ｍ2|㎡"), QStringLiteral("2| 式 |式"),
                                          QStringLiteral("3|m2|㎡")}));
    const auto lists = ReadUnitMaster();
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->pairs.size(), 3);
    EXPECT_EQ(lists->pairs[1].quelmar, QStringLiteral(" 式 "));

    // Saving an empty list removes every stored row.
    ASSERT_TRUE(SaveUnitPairs({}, quiet));
    EXPECT_TRUE(storedPairs().isEmpty());
}

TEST_F(UnitMaster, RowsWithOneSideBlankAreRefused) {
    struct Case {
        QList<UnitPair> rows;
        QString message;
        int row;
        int column;
    };
    // A row with exactly one blank side is refused. The message names the side and the row counted
    // from 1, while the returned row and column count from 0, with column 0 for QUELMAR and 1 for
    // RIBC. For example, the blank QUELMAR on the second row gives "2行目", row 1 and column 0.
    const Case cases[] = {
        {{{QStringLiteral("ｍ"), QStringLiteral("ｍ")},
          {QStringLiteral(" "), QStringLiteral("式")}},
         QStringLiteral("QUELMAR単位名称 2行目が未入力"),
         1,
         0},
        {{{QStringLiteral("本"), QString()}}, QStringLiteral("RIBC単位名称 1行目が未入力"), 0, 1},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompter prompter;
        prompter.expect({c.message, MessageAnswer::Ok, MessageIcon::Error});
        const auto blank = CheckUnitPairs(c.rows, prompter);
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->row, c.row);
        EXPECT_EQ(blank->column, c.column);
    }
}

TEST_F(UnitMaster, FailedSaveKeepsTheOldList) {
    test::ScriptedPrompter quiet;
    ASSERT_TRUE(SaveUnitPairs({{QStringLiteral("ｍ"), QStringLiteral("ｍ")}}, quiet));
    // The database refuses to insert code 2, so the second row of the new list fails. The table
    // must still hold only the old row afterwards, which means the save replaces everything or
    // nothing.
    ASSERT_TRUE(test::TestServer::refuseWrites(
        data::masterConnection(), QStringLiteral("INSERT"), QStringLiteral("単位TBL"),
        QStringLiteral("NEW.コード = 2"), QStringLiteral("refused")));
    test::ScriptedPrompter prompter;
    prompter.expect(
        {QString(), MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true});
    EXPECT_FALSE(SaveUnitPairs({{QStringLiteral("本"), QStringLiteral("本")},
                                {QStringLiteral("式"), QStringLiteral("式")}},
                               prompter));
    EXPECT_EQ(storedPairs(), QStringList{QStringLiteral("1|ｍ|ｍ")});
}
