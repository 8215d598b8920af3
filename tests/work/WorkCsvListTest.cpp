/*
 * Tests work::OutputWorkCsv, which lists the work database's details as a CP932 CSV file with each
 * breakdown child joined to its parent's names. Records come from the fixture's insert, the
 * messages are scripted on a ScriptedPrompter, and the file is read back with csvLines. The tests
 * cover the full listing, listing limited to the editor's level and path, the outcomes that leave
 * no file, and the default path.
 */
#include "work/WorkCsvList.h"

#include "WorkFixture.h"

#include <QFileInfo>

using namespace zelbor;
using namespace zelbor::test;
using text::CsvOutputOutcome;
using work::WorkCsvScope;

namespace {

const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
// The typed path has no extension, and the file is expected at list.csv, so the extension is
// added.
const QString typedPath = QStringLiteral("C:\\ZTK3\\list");

WorkRecord record(QList<int> path, const char* kind, const char* childKind,
                  std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    QVariantMap columns;
    // Every record gets its 種目 name from the first path number, and 科目 only under 種目 1, which is
    // why 土木's line has an empty 科目.
    columns.insert(QStringLiteral("種目名称"),
                   path[0] == 1 ? QStringLiteral("建築") : QStringLiteral("土木"));
    if (path[0] == 1 && path.size() > 1)
        columns.insert(QStringLiteral("科目名称"),
                       path[1] == 1 ? QStringLiteral("躯体") : QStringLiteral("仕上"));
    for (const auto& [name, value] : texts)
        columns.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    // The child kind is always a text, so an empty one stores an empty value, never null.
    return {path, QString::fromUtf8(kind), QString::fromUtf8(childKind), columns};
}

// Two 種目; under the first, two 科目, one with a breakdown between its details.
QList<WorkRecord> workData() {
    return {
        record({1}, "S", "S"),
        record({1, 1}, "S", "M"),
        record({1, 1, 1}, "M", "",
               {{"部位名", "基礎"},
                {"名称１", "12\"角"},
                {"名称２", "柱,梁"},
                {"摘要１", " 先頭空白"},
                {"単位", "ｍ3"},
                {"RIBCコード", "   "}}),
        record({1, 1, 2}, "M", "",
               {{"RIBCコード", "C1 "}, {"RIBC細目名称１", "普通ｺﾝｸﾘｰﾄ"}, {"RIBC単位名称", "ｍ3"}}),
        record({1, 1, 3}, "M", "B",
               {{"部位名", " 外壁 "},
                {"名称１", "タイル "},
                {"名称２", " 張り"},
                {"摘要１", "45二丁"},
                {"摘要２", " 目地 "},
                {"摘要３", "共"}}),
        record({1, 1, 3, 1}, "B", "", {{"部位名", "下地"}, {"RIBCコード", "B1"}}),
        record({1, 1, 3, 2}, "B", "", {{"部位名", "仕上げ"}}),
        record({1, 2}, "S", "M"),
        record({1, 2, 1}, "M", "", {{"部位名", "内壁"}}),
        record({2}, "S", "M"),
        record({2, 1}, "M", "", {{"部位名", "道路"}}),
    };
}

class WorkCsvListTest : public WorkDatabaseTest {
protected:
    QString output() const { return onDriveC(QStringLiteral("ZTK3/list.csv")); }

    CsvOutputOutcome ok(const WorkCsvScope& scope, ScriptedPrompter& script) {
        return work::OutputWorkCsv(typedPath, programFolder, scope, script);
    }

    // Field 7 (QUELMAR部位名) of every line after the header, unquoted, joined with commas.
    QString partNames() const {
        QStringList names;
        for (const QString& line : csvLines(output()).mid(1))
            names.append(line.section(u',', 6, 6).remove(u'"'));
        return names.join(u',');
    }
};

// Summaries and the breakdown parent {1, 1, 3} take no line of their own; the parent's name, 名称
// and 摘要 parts are trimmed and joined into its children's 別紙親明細 fields.
TEST_F(WorkCsvListTest, ListsEveryDetailWithItsBreakdownParent) {
    insert(workData());
    ScriptedPrompter script;
    script.expect(QStringLiteral("ＣＳＶファイル出力終了"));
    ASSERT_EQ(ok({}, script), CsvOutputOutcome::Written);

    // The seven RIBC name and unit fields of a record that has none, written as quoted empty
    // texts.
    const QString empty7 = QStringLiteral(R"("","","","","","","")");
    EXPECT_EQ(
        csvLines(output()),
        QStringList({
            QStringLiteral(
                R"("種目名称","科目名称","集計名称","別紙親明細 部位名","別紙親明細 名称",)"
                R"("別紙親明細 摘要","QUELMAR部位名","QUELMAR名称1","QUELMAR名称2",)"
                R"("QUELMAR摘要1","QUELMAR摘要2","QUELMAR摘要3","QUELMAR単位","RIBCコード",)"
                R"("RIBC細目名称1","RIBC細目名称2","RIBC細目名称3","RIBC摘要名称1",)"
                R"("RIBC摘要名称2","RIBC摘要名称3","RIBC単位名称")"),
            QStringLiteral(R"("建築","躯体","",,,,"基礎","12""角","柱,梁"," 先頭空白","","",)"
                           R"("ｍ3",,)") +
                empty7,
            QStringLiteral(R"("建築","躯体","",,,,"","","","","","","","C1 ","普通ｺﾝｸﾘｰﾄ",)"
                           R"("","","","","","ｍ3")"),
            QStringLiteral(R"("建築","躯体","","外壁","タイル張り","45二丁目地共","下地","","",)"
                           R"("","","","","B1",)") +
                empty7,
            QStringLiteral(R"("建築","躯体","","外壁","タイル張り","45二丁目地共","仕上げ","",)"
                           R"("","","","","",,)") +
                empty7,
            QStringLiteral(R"("建築","仕上","",,,,"内壁","","","","","","",,)") + empty7,
            QStringLiteral(R"("土木","","",,,,"道路","","","","","","",,)") + empty7,
        }));
}

// Each case writes only the records below the given path at the given level, so level 3 at {1, 1,
// 3} lists only the two breakdown children.
TEST_F(WorkCsvListTest, ByLevelListsOnlyTheRecordsBelowTheEditorsLevel) {
    insert(workData());
    struct Case {
        qint32 level;
        std::array<qint32, 8> path;
        QString partNames;
    };
    const Case cases[] = {
        {1, {1}, QStringLiteral("基礎,,下地,仕上げ,内壁")},
        {2, {1, 1}, QStringLiteral("基礎,,下地,仕上げ")},
        {2, {1, 2}, QStringLiteral("内壁")},
        {3, {1, 1, 3}, QStringLiteral("下地,仕上げ")},
        {1, {2}, QStringLiteral("道路")},
    };
    for (const Case& c : cases) {
        // An existing file is made each time, so every run must be answered Yes to the overwrite
        // question.
        test::writeFile(output(), "old");
        ScriptedPrompter script;
        script.expect(QStringLiteral("このﾌｧｲﾙは存在します。上書きしますか"), MessageAnswer::Yes)
            .expect(QStringLiteral("ＣＳＶファイル出力終了"));
        ASSERT_EQ(ok({true, c.level, c.path}, script), CsvOutputOutcome::Written);
        EXPECT_EQ(partNames(), c.partNames) << "level " << c.level;
    }
}

TEST_F(WorkCsvListTest, NothingToListOrNoReadingLeavesNoFile) {
    // Only a summary and no detail: nothing to list.
    insert({record({1}, "S", "M")});
    {
        ScriptedPrompter script;
        script.expect({QStringLiteral("出力するデータがありません。"), MessageAnswer::Ok,
                       MessageIcon::Information});
        EXPECT_EQ(ok({}, script), CsvOutputOutcome::Stayed);
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
    // With the work connection closed, reading fails, the outcome is Failed and no file is
    // created.
    data::CloseWorkConnection();
    ScriptedPrompter script;
    script.expect(
        {QStringLiteral("ＣＳＶ出力でエラー発生"), MessageAnswer::Ok, MessageIcon::Error});
    EXPECT_EQ(ok({}, script), CsvOutputOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(WorkCsvListTest, DefaultPathIsTheWorkNameInTheHostTopFolder) {
    EXPECT_EQ(work::DefaultWorkCsvPath(database), QStringLiteral("C:\\ZTK3\\テスト工事.csv"));
}

} // namespace
