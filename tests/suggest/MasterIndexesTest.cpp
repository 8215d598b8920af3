/*
 * Tests that MasterIndexes turns the name, conversion and unit tables of the master database into
 * ranked suggestions for a list of chosen masters. The fixture fills the tables once. Each test
 * calls prepare before it asks for suggestions. The second test shows that prepare reads the
 * tables again each time, and that noteConversion brings a conversion into the index without a new
 * prepare. readChosenMasters is checked on its own, with a settings table that the last test
 * creates.
 */
#include "suggest/MasterIndexes.h"

#include "TestServer.h"
#include "data/Connections.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::suggest;

namespace {

// Two name masters, the second of higher priority, and a conversion row in the first.
class MasterIndexesTest : public ::testing::Test {
protected:
    MasterIndexesTest() {
        EXPECT_TRUE(data::OpenMasterConnections());
        // Code 2 gets the lower output order, which is why readChosenMasters returns it before
        // code 1 in the last test.
        run(QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES "
                           "(1, '標準', 2), (2, '社内', 1)"));
        // A21 and A24 differ only in grade. X24 in master 2 repeats A24's texts exactly, so only
        // master priority can order those two. B15 has no second specification.
        run(QStringLiteral(
            "INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード, R2_細目名称1, R2_摘要名称1, "
            "R2_摘要名称2, R2_単位名称, R2_グループコード) VALUES "
            "(1, 'A21', '普通コンクリート打設', 'Ｆｃ＝２１', 'スランプ１８', 'ｍ3', 9999), "
            "(1, 'A24', '普通コンクリート打設', 'Ｆｃ＝２４', 'スランプ１８', 'ｍ3', 9999), "
            "(1, 'B15', '床モルタル金ごて', '厚１５ｍｍ', NULL, 'ｍ2', 9999), "
            "(2, 'X24', '普通コンクリート打設', 'Ｆｃ＝２４', 'スランプ１８', 'ｍ3', 9999)"));
        // This conversion row gives B15 a second set of texts, unlike its name row, with the unit
        // ㎡ that the unit row below maps to ｍ2.
        run(QStringLiteral(
            "INSERT INTO 変換TBL (R3_分類コード, R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1, "
            "R3_QUELMAR摘要1, R3_QUELMAR単位) VALUES (1, 'B15', '床', '防水モルタル', '15mm', "
            "'㎡')"));
        run(QStringLiteral(
            "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (1, '㎡', 'ｍ2')"));
    }

    // On failure the message shows the first error. QList::value returns an empty error when there
    // are none, so the failure message itself cannot go out of range.
    static void run(const QString& sql) {
        EXPECT_TRUE(data::masterConnection().execute(sql))
            << data::masterConnection().errors().value(0).description.toStdString();
    }

    // Keeps only the codes, in the order suggest ranks them, so a test can compare the whole
    // ranking at once.
    QStringList best(const Texts& line, int top = 2) {
        QStringList codes;
        for (const RankedEntry& ranked : indexes.suggest(masters, line, top))
            codes.append(ranked.entry.code);
        return codes;
    }

    test::TestServer server;
    MasterIndexes indexes;
    // Master 2 comes first here. X24 outranking A24, whose texts score the same, follows from
    // this.
    const QList<ChosenMaster> masters{{2, 1}, {1, 2}};
};

} // namespace

TEST_F(MasterIndexesTest, EntriesOfEveryChosenMasterRankedWithPriorityOnTies) {
    // prepare must succeed before suggest can return anything.
    ASSERT_TRUE(indexes.prepare(data::masterConnection(), masters));
    const Texts line{{QStringLiteral("普通ｺﾝｸﾘｰﾄ打設")},
                     {QStringLiteral("Fc24"), QStringLiteral("スランプ18")},
                     QStringLiteral("m3")};
    // X24 and A24 tie, and master 2 puts X24 first. A21 comes last because its grade 21 does not
    // match the typed 24.
    EXPECT_EQ(best(line, 3),
              (QStringList{QStringLiteral("X24"), QStringLiteral("A24"), QStringLiteral("A21")}));
    // A conversion row stands for its entry, with its unit through the unit map.
    EXPECT_EQ(best({{QStringLiteral("床"), QStringLiteral("防水モルタル")},
                    {QStringLiteral("15mm")},
                    QStringLiteral("㎡")},
                   1),
              QStringList{QStringLiteral("B15")});
}

TEST_F(MasterIndexesTest, FollowsChangesToTheMasters) {
    ASSERT_TRUE(indexes.prepare(data::masterConnection(), masters));
    const Texts line{{QStringLiteral("鉄骨建方")}, {}, QStringLiteral("ｔ")};
    // Nothing in either master has these texts yet, so there is no suggestion at all.
    EXPECT_TRUE(best(line).isEmpty());

    // Another user adds an entry: the next preparation reads the master again.
    run(QStringLiteral("INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード, R2_細目名称1, "
                       "R2_単位名称) VALUES (1, 'S01', '鉄骨建方', 'ｔ')"));
    // Only this second prepare makes S01 visible. The index does not watch the table on its own.
    ASSERT_TRUE(indexes.prepare(data::masterConnection(), masters));
    EXPECT_EQ(best(line, 1), QStringList{QStringLiteral("S01")});

    // A conversion this program registers counts at once, and moves its texts to the new code.
    const Texts typed{{QStringLiteral("土間"), QStringLiteral("ｺﾝｸﾘｰﾄ")},
                      {QStringLiteral("FC24")},
                      QStringLiteral("m3")};
    run(QStringLiteral("INSERT INTO 変換TBL (R3_分類コード, R3_RIBCコード, R3_QUELMAR部位名2, "
                       "R3_QUELMAR名称12) VALUES (1, 'A21', '土間', 'ｺﾝｸﾘｰﾄ')"));
    // The row is written by SQL first. noteConversion then brings it into the prepared index
    // without another prepare.
    ASSERT_TRUE(indexes.noteConversion(data::masterConnection(), 1, QStringLiteral("A21"), typed));
    EXPECT_EQ(best(typed, 1), QStringList{QStringLiteral("A21")});
    // After the row is repointed from A21 to A24, noting it again has to move the typed texts off
    // A21; otherwise A21 would still win.
    run(QStringLiteral(
        "UPDATE 変換TBL SET R3_RIBCコード = 'A24' WHERE R3_QUELMAR部位名2 = '土間'"));
    ASSERT_TRUE(indexes.noteConversion(data::masterConnection(), 1, QStringLiteral("A24"), typed));
    EXPECT_EQ(best(typed, 1), QStringList{QStringLiteral("A24")});
}

TEST_F(MasterIndexesTest, ChosenMastersOfAWorkDatabaseInPriorityOrder) {
    // The same connection serves as both the work and the master database, so the settings table
    // is created next to the name masters.
    ASSERT_TRUE(data::masterConnection().execute(
        QStringLiteral("CREATE TABLE 分類設定TBL (分類コード INTEGER)")));
    run(QStringLiteral("INSERT INTO 分類設定TBL (分類コード) VALUES (1), (2), (7)"));
    // The result is optional; an empty one would mean the settings could not be read.
    const auto chosen = readChosenMasters(data::masterConnection(), data::masterConnection());
    ASSERT_TRUE(chosen.has_value());
    ASSERT_EQ(chosen->size(), 2); // 7 is no name master any more
    // Order follows the output order of 分類TBL, not the order in which the settings rows were
    // inserted.
    EXPECT_EQ(chosen->at(0).code, 2);
    EXPECT_EQ(chosen->at(1).code, 1);
}
