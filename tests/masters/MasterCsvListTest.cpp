/*
 * Tests writing the chosen name master to a CP932 CSV file, one line for each conversion of each
 * entry. The fixture chooses master 1 for the session and fills the group, master, name and
 * conversion tables. `OutputMasterCsv` is called with a typed Windows path, and the tests read the
 * file at the place that path has in the test server's home. `lines` decodes the file and splits
 * it into lines for comparing.
 */
#include "masters/MasterCsvList.h"

#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "platform/Cp932.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::test;
using masters::MasterCsvScope;
using text::CsvOutputOutcome;

namespace {

// Passed as the program's own folder on every call.
const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
// The server puts this path under `drives/c` in its home, which is where `output` looks.
const QString typedPath = QStringLiteral("C:\\ZTK3\\master.csv");
const QString finished = QStringLiteral("ＣＳＶファイル出力終了");

// Name master 1 has an entry with two conversion rows, one with one and one with none, in three
// classifications; name master 2 shares a code with it.
class MasterCsvListTest : public ::testing::Test {
protected:
    MasterCsvListTest() {
        EXPECT_TRUE(data::OpenMasterConnections());
        // Only master 1 is chosen, so master 2's entry 別物 is never listed.
        data::session().chosenNameMasters = {1};
        run(QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (1, '躯体'), "
                           "(2, '仕上')"));
        run(QStringLiteral(
            "INSERT INTO 分類TBL (R4_コード, R4_名称) VALUES (1, '標準'), (2, '別')"));
        // Entry 020B has group 9999, which has no row in グループTBL, so the list names it 分類未設定.
        // Master 2 uses code 010A too.
        run(QStringLiteral(
            "INSERT INTO 名称TBL (R2_分類コード, R2_RIBCコード, R2_グループコード, R2_細目名称1, "
            "R2_摘要名称1, R2_単位名称) VALUES (1, '030C', 2, 'タイル', NULL, 'ｍ2'), "
            "(1, '020B', 9999, '型枠', NULL, 'ｍ2'), (1, '010A', 1, '普通ｺﾝｸﾘｰﾄ', 'Ｆｃ＝２１', "
            "'ｍ3'), "
            "(2, '010A', 1, '別物', NULL, NULL)"));
        // Entry 010A has two conversions, one of them with a double quote in its name; 030C has
        // one and 020B has none.
        run(QStringLiteral(
            "INSERT INTO 変換TBL (R3_分類コード, R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1, "
            "R3_QUELMAR単位) VALUES (1, '010A', '柱', 'Ｆｃ\"21', NULL), "
            "(1, '010A', '基礎', 'コンクリート', 'ｍ3'), (1, '030C', '壁', NULL, NULL), "
            "(2, '010A', '別マスタ', NULL, NULL)"));
    }

    static void run(const QString& sql) {
        EXPECT_TRUE(data::masterConnection().execute(sql))
            << data::masterConnection().errors().value(0).description.toStdString();
    }

    QString output() const {
        // The place under the test server's home that stands for `typedPath`.
        return server_.home().path() + QStringLiteral("/drives/c/ZTK3/master.csv");
    }

    QStringList lines() const {
        QStringList all = platform::cp932::decode(readFile(output())).split(QStringLiteral("\r\n"));
        // The file ends with CR LF, so splitting leaves an empty last piece, which is removed
        // here.
        EXPECT_EQ(all.takeLast(), QString());
        return all;
    }

    TestServer server_;
};

// Sixteen quoted columns: the group name, the seven conversion texts, then the code and the
// entry's seven texts.
const QString header = QStringLiteral(
    R"("分類名称","QUELMAR部位名","QUELMAR名称1","QUELMAR名称2","QUELMAR摘要1","QUELMAR摘要2",)"
    R"("QUELMAR摘要3","QUELMAR単位","RIBCコード","RIBC細目名称1","RIBC細目名称2","RIBC細目名称3",)"
    R"("RIBC摘要名称1","RIBC摘要名称2","RIBC摘要名称3","RIBC単位名称")");
// A conversion whose unit is NULL is written as an empty quoted field.
const QString finishingTile =
    QStringLiteral(R"("仕上","壁","","","","","","","030C","タイル","","",)"
                   R"("","","","ｍ2")");

TEST_F(MasterCsvListTest, ListsEveryEntryWithEachOfItsConversions) {
    ScriptedPrompter script;
    script.expect(finished);
    ASSERT_EQ(masters::OutputMasterCsv(typedPath, programFolder, {}, script),
              CsvOutputOutcome::Written);
    // Each conversion of 010A takes a line of its own, with the entry's fields repeated; the inner
    // quote of Ｆｃ"21 is doubled. Entry 020B, with no conversion, still gets one line, with its
    // conversion fields empty.
    EXPECT_EQ(lines(),
              QStringList({
                  header,
                  QStringLiteral(R"("躯体","基礎","コンクリート","","","","","ｍ3","010A",)"
                                 R"("普通ｺﾝｸﾘｰﾄ","","","Ｆｃ＝２１","","","ｍ3")"),
                  QStringLiteral(R"("躯体","柱","Ｆｃ""21","","","","","","010A","普通ｺﾝｸﾘｰﾄ",)"
                                 R"("","","Ｆｃ＝２１","","","ｍ3")"),
                  finishingTile,
                  QStringLiteral(R"("分類未設定","","","","","","","",,"型枠","","","","","",)"
                                 R"("ｍ2")"),
              }));
}

TEST_F(MasterCsvListTest, ByClassificationListsOnlyItsEntries) {
    ScriptedPrompter script;
    script.expect(finished);
    // The scope {true, 2} limits the list to group 2, so only the tile line remains.
    ASSERT_EQ(masters::OutputMasterCsv(typedPath, programFolder, {true, 2}, script),
              CsvOutputOutcome::Written);
    EXPECT_EQ(lines(), QStringList({header, finishingTile}));
}

TEST_F(MasterCsvListTest, NothingToListShowsAMessageWithoutIcon) {
    const MasterCsvScope emptyClassification{true, 5};
    // Three ways to have nothing to list: master 1 with a group that has no entries, master 3,
    // which does not exist, and no master chosen at all.
    for (const QList<qint16>& chosen : {QList<qint16>{1}, QList<qint16>{3}, QList<qint16>{}}) {
        data::session().chosenNameMasters = chosen;
        ScriptedPrompter script;
        script.expect(
            {QStringLiteral("出力するデータがありません。"), MessageAnswer::Ok, MessageIcon::None});
        EXPECT_EQ(masters::OutputMasterCsv(
                      typedPath, programFolder,
                      chosen.value(0) == 1 ? emptyClassification : MasterCsvScope{}, script),
                  CsvOutputOutcome::Stayed);
        // Nothing is written when there is nothing to list.
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
}

TEST_F(MasterCsvListTest, DefaultPathIsInTheHostTopFolder) {
    EXPECT_EQ(masters::DefaultMasterCsvPath(), QStringLiteral("C:\\ZTK3\\複合単価名称ﾏｽﾀｰ.csv"));
}

} // namespace
