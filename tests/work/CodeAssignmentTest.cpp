/*
 * Exercises the code-assignment workflow end to end against a work table seeded with a small
 * estimate tree and a name and unit master. The fixture inserts the records, and most tests then
 * show the 躯体 level in a MemorySheet, where every record takes three rows. They then pick or clear
 * an RIBC code on a row and check the sheet's texts, shades and per-record edit flags. Saving is
 * checked by reading 変換ワークTBL and 変換TBL back. The order is load, edit, save, because each step
 * works on the rows and flags the one before left behind.
 */
#include "work/CodeAssignment.h"

#include "MemorySheet.h"
#include "WorkFixture.h"
#include "work/WorkGrid.h"
#include "work/WorkLevels.h"

using namespace zelbor;
using namespace zelbor::test;
using namespace zelbor::work::workcolumn;
using work::CodeShade;

namespace {

// A work row; the parent key and 出力順 follow from the path, 行数 is 3.
WorkRecord line(QList<int> path, const char* kind, const char* childKind,
                std::initializer_list<std::pair<const char*, QVariant>> values = {}) {
    QVariantMap columns;
    // Full-width digits build the parent-key column names. For path {1,1,3} this gives 第１階層２ = 1,
    // 第２階層２ = 1 and 出力順 = 3.
    static const QString digits = QStringLiteral("１２３４５６７");
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        columns.insert(QStringLiteral("第") + digits[i] + QStringLiteral("階層２"), path[i]);
    columns.insert(QStringLiteral("出力順"), path.last());
    columns.insert(QStringLiteral("行数"), 3);
    for (const auto& [name, value] : values)
        columns.insert(QString::fromUtf8(name), value);
    // The record's kind and child kind decide later whether a head has details ("M") or a
    // breakdown ("B").
    return {path, QString::fromUtf8(kind), QString::fromUtf8(childKind), columns};
}

QVariant t(const char* text) {
    return QString::fromUtf8(text);
}

// 建築工事 › 躯体: a coded head with two subordinate records, an uncoded head, a detail with a
// breakdown of two records; 建築工事 › 仕上: one detail. 設備工事 › 電気 › 照明: one detail.
QList<WorkRecord> workData() {
    // The records are listed in tree order. Under 躯体 the five detail records fill sheet rows 1–3,
    // 4–6, 7–9, 10–12 and 13–15, which is the numbering the tests use.
    return {
        line({1}, "S", "S", {{"種目名称", t("建築工事")}}),
        line({1, 1}, "S", "M", {{"科目名称", t("躯体")}}),
        line({1, 1, 1}, "M", "",
             {{"部位名", t("基礎")},
              {"名称１", t("普通ｺﾝｸﾘｰﾄ")},
              {"摘要１", t("Fc24")},
              {"単位", t("ｍ3")},
              {"RIBCコード", t("C1")},
              {"RIBC分類コード", 1},
              {"RIBC細目名称１", t("普通コンクリート")},
              {"RIBC単位名称", t("m3")},
              {"従属行数", 2}}),
        line({1, 1, 2}, "M", "", {{"摘要１", t("ポンプ打設")}}),
        line({1, 1, 3}, "M", "", {{"摘要１", t("養生共")}}),
        line({1, 1, 4}, "M", "",
             {{"部位名", t("外壁")},
              {"名称１", t("型枠'A")},
              {"名称２", t("普通合板")},
              {"単位", t("ｍ2")},
              {"RIBC細目名称１", t("型枠'A")},
              {"RIBC細目名称２", t("普通合板")},
              {"RIBC単位名称", t("m2")}}),
        line({1, 1, 5}, "M", "B", {{"部位名", t("外部")}, {"名称１", t("タイル張り")}}),
        line({1, 1, 5, 1}, "B", "", {{"部位名", t("下地")}}),
        line({1, 1, 5, 2}, "B", "", {{"部位名", t("仕上")}}),
        line({1, 2}, "S", "M", {{"科目名称", t("仕上")}}),
        line({1, 2, 1}, "M", "", {{"部位名", t("内壁")}}),
        line({2}, "S", "S", {{"種目名称", t("設備工事")}}),
        line({2, 1}, "S", "S", {{"科目名称", t("電気")}}),
        line({2, 1, 1}, "S", "M", {{"集計名称", t("照明")}}),
        line({2, 1, 1, 1}, "M", "", {{"部位名", t("照明器具")}}),
    };
}

// Level 2 with path {1,1} is the 躯体 subject, so load() shows the five detail records beneath it.
const data::HierarchyKey frameLevel{2, {1, 1}};

work::PickedEntry entry(const char* code, const char* name = "鉄筋") {
    // The three names go to the three rows of the head record, which is why row 2 shows 加工組立. The
    // specification goes on row 1 and the unit is "t".
    return {{t(name).toString(), QStringLiteral("加工組立"), QString()},
            {QStringLiteral("SD295A"), QString(), QString()},
            QStringLiteral("t"),
            QStringLiteral("1"),
            t(code).toString()};
}

// Installs the scripted prompter as the message service for the database error report.
class ReportedMessages {
public:
    explicit ReportedMessages(Prompter& prompter) { setMessageService(&prompter); }
    // Clearing the service on destruction keeps it from pointing at a prompter that lived on the
    // caller's stack.
    ~ReportedMessages() { setMessageService(nullptr); }
};

class CodeAssignmentTest : public WorkDatabaseTest {
protected:
    CodeAssignmentTest() {
        insert(workData());
        data::Connection& master = data::masterConnection();
        // C9 and C8 exist in the name master with group 5, so a save can register them. X1 is
        // absent, so it is never registered.
        EXPECT_TRUE(master.execute(QStringLiteral(
            "INSERT INTO 名称TBL (R2_RIBCコード, R2_細目名称1, R2_分類コード, "
            "R2_グループコード) VALUES ('C9', '鉄筋', 1, 5), ('C8', '鉄筋', 1, 5)")));
        // The stored unit name 'ｍ3 ' has a trailing space. ClearCode still maps ｍ3 to m3, as the
        // clearing test shows.
        EXPECT_TRUE(master.execute(
            QStringLiteral("INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES "
                           "(1, 'ｍ3 ', 'm3'), (2, 'ｍ2', 'm2')")));
    }

    void load(const data::HierarchyKey& level = frameLevel) {
        // ASSERT inside a void helper only leaves the helper, so callers keep running after a
        // failed load.
        ASSERT_TRUE(work::LoadLevelView(sheet, {level}, {}));
    }

    // A column of 変換ワークTBL for the record with that path.
    static QString stored(const QString& column, QList<int> path) {
        QString sql = QStringLiteral("SELECT ") + column +
                      QStringLiteral(" FROM 変換ワークTBL WHERE 階層コード１ = ?");
        // Brace initialisation makes this a one-element list holding the path length, which binds
        // to 階層コード１. Each path step then binds to 第n階層１, and eight digits allow eight levels.
        QVariantList values{path.size()};
        static const QString digits = QStringLiteral("１２３４５６７８");
        for (qsizetype i = 0; i < path.size(); ++i) {
            sql += QStringLiteral(" AND 第") + digits[i] + QStringLiteral("階層１ = ?");
            values.append(path[i]);
        }
        // A missing row yields an empty string rather than a failure.
        return data::workConnection().scalar(sql, values).value_or(QVariant()).toString();
    }

    // 変換TBL as "code keys… texts… master group order" lines.
    static QStringList conversions() {
        auto query = data::masterConnection().select(QStringLiteral(
            "SELECT R3_RIBCコード, R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, "
            "R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, "
            "R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
            "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, R3_分類コード, R3_グループコード, "
            "R3_出力順 FROM 変換TBL ORDER BY R3_RIBCコード"));
        QStringList rows;
        // A failed select makes query empty, so the result is an empty list rather than a crash.
        while (query && query->next()) {
            QStringList fields;
            for (int i = 0; i < 18; ++i)
                fields.append(query->value(i).toString());
            rows.append(fields.join(u'|'));
        }
        return rows;
    }

    QString flags() const {
        QStringList flags;
        // Only the first row of each record carries its edit flag. In these tests "2" marks a
        // record changed since the last load or save, and "1" marks an unchanged one.
        for (int row = 1; row <= sheet.lastDataRow(); row += work::rowsPerRecord)
            flags.append(sheet.text(row, editFlag));
        return flags.join(u',');
    }

    MemorySheet sheet;
};

TEST_F(CodeAssignmentTest, LevelListsFollowTheBreakdown) {
    const auto lists = work::LoadLevelLists();
    ASSERT_TRUE(lists);
    const auto names = [](const QList<work::LevelEntry>& entries) {
        QStringList texts;
        for (const work::LevelEntry& e : entries)
            texts.append(QStringLiteral("%1 %2/%3/%4 %5%6")
                             .arg(e.name)
                             .arg(e.id1)
                             .arg(e.id2)
                             .arg(e.id3)
                             .arg(e.key)
                             .arg(e.hasDetails ? QStringLiteral(" M") : QString()));
        return texts;
    };
    // Subject ids run on across works: 電気 is 2/3 after 躯体 1/1 and 仕上 1/2. " M" appears only where
    // the children are detail records.
    EXPECT_EQ(names((*lists)[0]),
              QStringList({QStringLiteral("建築工事 1/0/0 1,1,0,0,0,0,0,0,0"),
                           QStringLiteral("設備工事 2/0/0 1,2,0,0,0,0,0,0,0")}));
    EXPECT_EQ(names((*lists)[1]), QStringList({QStringLiteral("躯体 1/1/0 2,1,1,0,0,0,0,0,0 M"),
                                               QStringLiteral("仕上 1/2/0 2,1,2,0,0,0,0,0,0 M"),
                                               QStringLiteral("電気 2/3/0 2,2,1,0,0,0,0,0,0")}));
    EXPECT_EQ(names((*lists)[2]), QStringList({QStringLiteral("照明 2/3/1 3,2,1,1,0,0,0,0,0 M")}));

    // Level 1 filtered by id1 = 2 keeps only 電気.
    EXPECT_EQ(names(work::entriesUnder(*lists, 1, 2, std::nullopt)), names({(*lists)[1][2]}));
    EXPECT_EQ(names(work::entriesUnder(*lists, 2, 2, 3)), names((*lists)[2]));
    // A level-2 query with no second id returns nothing, and so does a level-1 query with no first
    // id.
    EXPECT_TRUE(work::entriesUnder(*lists, 2, 2, std::nullopt).isEmpty());
    EXPECT_TRUE(work::entriesUnder(*lists, 1, std::nullopt, std::nullopt).isEmpty());
    // The parent key drops the level by one and zeroes the last path step, turning 3,2,5,1 into
    // 2,2,5,0.
    EXPECT_EQ(work::ParentKeyText(QStringLiteral("3,2,5,1,0,0,0,0,0")),
              QStringLiteral("2,2,5,0,0,0,0,0,0"));
}

TEST_F(CodeAssignmentTest, DetailGroupsTakeTheirHeadsShadeAndEndAtTheNextHead) {
    load();
    ASSERT_EQ(sheet.rowCount(), 15);
    struct Row {
        int row;
        QString part, group, breakdown, flag, rowInRecord, master;
        CodeShade shade;
        bool separated;
    };
    const QString one = QStringLiteral("1");
    // Rows 1–9 are the coded head and its two subordinate records, and all of them take the head's
    // Coded shade. Rows 3 and 9 are expected to be separated. 外壁 on row 10 and 外部 on row 13 start
    // new uncoded groups.
    const Row rows[] = {
        {1, QStringLiteral("基礎"), one, {}, one, one, one, CodeShade::Coded, false},
        {2, {}, {}, {}, {}, QStringLiteral("2"), QStringLiteral("0"), CodeShade::Coded, false},
        {3, {}, {}, {}, {}, QStringLiteral("3"), QStringLiteral("0"), CodeShade::Coded, true},
        {4, {}, {}, {}, one, one, QStringLiteral("0"), CodeShade::Coded, false},
        {9, {}, {}, {}, {}, QStringLiteral("3"), QStringLiteral("0"), CodeShade::Coded, true},
        {10,
         QStringLiteral("外壁"),
         one,
         {},
         one,
         one,
         QStringLiteral("0"),
         CodeShade::Uncoded,
         false},
        {13, QStringLiteral("外部"), one, one, one, one, QStringLiteral("0"), CodeShade::Uncoded,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(sheet.text(r.row, partName), r.part);
        EXPECT_EQ(sheet.text(r.row, groupHead), r.group);
        EXPECT_EQ(sheet.text(r.row, breakdownParent), r.breakdown);
        EXPECT_EQ(sheet.text(r.row, editFlag), r.flag);
        EXPECT_EQ(sheet.text(r.row, rowInRecord), r.rowInRecord);
        EXPECT_EQ(sheet.text(r.row, nameMaster), r.master);
        // The loaded name master is copied only on the first row of a record.
        EXPECT_EQ(sheet.text(r.row, loadedNameMaster), r.rowInRecord == one ? r.master : QString());
        for (int column = ribcName; column <= code; ++column)
            EXPECT_EQ(sheet.shadeAt(r.row, column), r.shade);
        // Shading starts at ribcName; the column before it has none.
        EXPECT_EQ(sheet.shadeAt(r.row, ribcName - 1), std::nullopt);
        EXPECT_EQ(sheet.isSeparated(r.row), r.separated);
    }
    EXPECT_EQ(sheet.text(1, code), QStringLiteral("C1"));
    EXPECT_EQ(sheet.text(1, loadedCode), QStringLiteral("C1"));
    EXPECT_EQ(sheet.text(1, ribcName), QStringLiteral("普通コンクリート"));
    EXPECT_EQ(sheet.text(4, specification), QStringLiteral("ポンプ打設"));
    // Row 12 is the last row of the fourth record, so its key ends in 4.
    EXPECT_EQ(work::recordKey(sheet, 12).path[2], 4);

    const work::WorkCsvScope scope = work::shownLevel(sheet);
    EXPECT_EQ(scope.level, 2);
    // The shown path is padded with zeros to eight steps.
    EXPECT_EQ(scope.path, (std::array<qint32, 8>{1, 1}));

    ASSERT_TRUE(work::LoadBreakdownView(sheet, work::recordKey(sheet, 13), {}));
    // The breakdown of the record on row 13 holds two B records, which gives six rows. Row 4
    // starts the second, 仕上.
    EXPECT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.text(4, partName), QStringLiteral("仕上"));

    // An empty key list clears the sheet, and shownLevel then reports level 0.
    ASSERT_TRUE(work::LoadLevelView(sheet, {}, {}));
    EXPECT_EQ(sheet.rowCount(), 0);
    EXPECT_EQ(work::shownLevel(sheet).level, 0);
}

TEST_F(CodeAssignmentTest, AGroupOfHundredsOfRecordsEndsWhereItsHeadSays) {
    QList<WorkRecord> records{
        line({3}, "S", "M", {{"種目名称", t("外構")}}),
        line({3, 1}, "M", "", {{"部位名", t("舗装")}, {"RIBCコード", t("C1")}, {"従属行数", 400}})};
    // With 従属行数 = 400, the head and records 2..401 form one group. Record 402 (縁石) falls outside
    // it.
    for (int i = 2; i <= 401; ++i)
        records.append(line({3, i}, "M", "", {{"摘要１", t("続き")}}));
    records.append(line({3, 402}, "M", "", {{"部位名", t("縁石")}}));
    insert(records);

    load({1, {3}});
    // 402 records × 3 rows = 1206. The group ends at row 401 × 3 = 1203, and row 1204 is the next
    // head.
    ASSERT_EQ(sheet.rowCount(), 402 * 3);
    EXPECT_EQ(sheet.shadeAt(1203, code), CodeShade::Coded);
    EXPECT_EQ(sheet.text(1204, groupHead), QStringLiteral("1"));
    EXPECT_EQ(sheet.shadeAt(1204, code), CodeShade::Uncoded);
    // Row 700 lies in record 234, deep inside the group, yet the group still spans rows 1 to 1203.
    const work::DetailGroup group = work::FindDetailGroup(sheet, 700);
    EXPECT_EQ(group.first, 1);
    EXPECT_EQ(group.last, 1203);
}

TEST_F(CodeAssignmentTest, APickedEntryGoesToTheWholeGroupUnlessItHasABreakdown) {
    load();
    ScriptedPrompter script;
    // Row 5 belongs to a subordinate record, yet the entry lands on the group head.
    EXPECT_TRUE(work::ApplyPickedEntry(sheet, 5, entry("C9"), script));
    EXPECT_EQ(sheet.text(1, ribcName), QStringLiteral("鉄筋"));
    EXPECT_EQ(sheet.text(2, ribcName), QStringLiteral("加工組立"));
    EXPECT_EQ(sheet.text(1, ribcSpecification), QStringLiteral("SD295A"));
    EXPECT_EQ(sheet.text(1, ribcUnit), QStringLiteral("t"));
    EXPECT_EQ(sheet.text(1, code), QStringLiteral("C9"));
    EXPECT_EQ(sheet.text(2, code), QString());
    // The subordinate records' RIBC columns are emptied, so only the head carries the code.
    for (int row = 4; row <= 9; ++row) {
        for (int column = ribcName; column <= code; ++column)
            EXPECT_EQ(sheet.text(row, column), QString()) << row << "/" << column;
    }
    // All three records of the group are marked changed; 外壁 and 外部 are not.
    EXPECT_EQ(flags(), QStringLiteral("2,2,2,1,1"));

    script.expect({QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"),
                   MessageAnswer::Ok, MessageIcon::Warning, MessageButtons::Ok,
                   QStringLiteral("確認")});
    // The record on rows 13–15 has a breakdown. The warning is shown, false is returned, and
    // neither the code nor the flags change.
    EXPECT_FALSE(work::ApplyPickedEntry(sheet, 14, entry("C9"), script));
    EXPECT_EQ(sheet.text(13, code), QString());
    EXPECT_EQ(flags(), QStringLiteral("2,2,2,1,1"));
    // With no entry picked, the call returns false.
    EXPECT_FALSE(work::ApplyPickedEntry(sheet, 10, std::nullopt, script));
}

TEST_F(CodeAssignmentTest, ClearingFallsBackToTheQuelmarTextsAndMarksWhatDiffers) {
    load();
    // Clearing on row 2 acts on the whole group of the head on row 1. The RIBC side falls back to
    // the record's own 名称１, 摘要１ and unit.
    ASSERT_TRUE(work::ClearCode(sheet, 2));
    EXPECT_EQ(sheet.text(1, code), QString());
    EXPECT_EQ(sheet.text(1, nameMaster), QString());
    EXPECT_EQ(sheet.text(1, ribcName), QStringLiteral("普通ｺﾝｸﾘｰﾄ"));
    EXPECT_EQ(sheet.text(1, ribcSpecification), QStringLiteral("Fc24"));
    EXPECT_EQ(sheet.text(1, ribcUnit), QStringLiteral("m3")); // "ｍ3 " in 単位TBL
    // Subordinate records also get their own QUELMAR texts back.
    EXPECT_EQ(sheet.text(4, ribcSpecification), QStringLiteral("ポンプ打設"));
    EXPECT_EQ(sheet.shadeAt(9, ribcName), CodeShade::Uncoded);
    EXPECT_EQ(flags(), QStringLiteral("2,2,2,1,1"));

    // Its RIBC side already equals the QUELMAR texts, but the name master goes from "0" to "".
    ASSERT_TRUE(work::ClearCode(sheet, 10));
    EXPECT_EQ(flags(), QStringLiteral("2,2,2,2,1"));
}

TEST_F(CodeAssignmentTest, SavingWritesTheGroupAndRegistersTheHeadOnce) {
    load();
    ScriptedPrompter script;
    ASSERT_TRUE(work::ApplyPickedEntry(sheet, 10, entry("C9"), script));
    // X1 is applied to the group on rows 1–9 and C9 to the 外壁 record on rows 10–12, so one save
    // writes both.
    ASSERT_TRUE(work::ApplyPickedEntry(sheet, 1, entry("X1", "どこにもない"), script));
    ASSERT_TRUE(work::SaveChanges(sheet, {}));

    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 4}), QStringLiteral("C9"));
    EXPECT_EQ(stored(QStringLiteral("RIBC細目名称２"), {1, 1, 4}), QStringLiteral("加工組立"));
    EXPECT_EQ(stored(QStringLiteral("RIBC分類コード"), {1, 1, 4}), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 1}), QStringLiteral("X1"));
    EXPECT_EQ(stored(QStringLiteral("RIBC摘要名称１"), {1, 1, 1}), QStringLiteral("SD295A"));
    // A subordinate record of a coded group is saved with empty RIBC names.
    EXPECT_EQ(stored(QStringLiteral("RIBC細目名称１"), {1, 1, 2}), QString());
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 5}), QString());
    // X1 is in no name master, so it is not registered.
    const QString registered =
        QStringLiteral("C9|外壁|型枠'A|普通合板||||M2|外壁|型枠'A|普通合板||||ｍ2|1|5|0");
    // Only C9 is registered. Its row pairs the record's QUELMAR texts with the master's group 5
    // and output order 0.
    EXPECT_EQ(conversions(), QStringList({registered}));
    // A successful save resets every flag to "1" and updates the loaded code.
    EXPECT_EQ(flags(), QStringLiteral("1,1,1,1,1"));
    EXPECT_EQ(sheet.text(10, loadedCode), QStringLiteral("C9"));

    ASSERT_TRUE(work::ApplyPickedEntry(sheet, 11, entry("C8"), script));
    ASSERT_TRUE(work::SaveChanges(sheet, {}));
    QString updated = registered;
    // Replacing C9 with C8 on the same record rewrites the one registered row instead of adding a
    // second. The first two characters are the code.
    updated.replace(0, 2, QStringLiteral("C8"));
    EXPECT_EQ(conversions(), QStringList({updated}));
}

TEST_F(CodeAssignmentTest, ASaveThatFailsKeepsTheChangesToBeSavedAgain) {
    load();
    ScriptedPrompter script;
    ASSERT_TRUE(work::ApplyPickedEntry(sheet, 10, entry("C9"), script));
    // Inserts into 変換TBL are refused, so saving the 外壁 record's registration fails.
    ASSERT_TRUE(test::TestServer::refuseWrites(data::masterConnection(), QStringLiteral("INSERT"),
                                               QStringLiteral("変換TBL"), QString(),
                                               QStringLiteral("refused")));
    script.expect({QStringLiteral("データベースにエラーが発生しました。"),
                   MessageAnswer::Ok,
                   MessageIcon::None,
                   MessageButtons::Ok,
                   {},
                   true});
    {
        // The prompter receives the database error only while this scope installs it as the
        // message service.
        ReportedMessages reported(script);
        EXPECT_FALSE(work::SaveChanges(sheet, {}));
    }
    // The work table is left unwritten as well, and the record keeps flag "2" so the next save
    // retries it.
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 4}), QString());
    EXPECT_EQ(flags(), QStringLiteral("1,1,1,2,1"));

    // Once writes are allowed again, the same pending change saves without being picked a second
    // time.
    ASSERT_TRUE(test::TestServer::allowWrites(data::masterConnection(), QStringLiteral("変換TBL")));
    ASSERT_TRUE(work::SaveChanges(sheet, {}));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 4}), QStringLiteral("C9"));
}

// Pick, save (an output does so without reloading), clear, save: the database must end up
// with what the screen showed, subordinate records included.
TEST_F(CodeAssignmentTest, ClearingAfterASaveStillSavesTheWholeGroup) {
    load();
    ScriptedPrompter script;
    ASSERT_TRUE(work::ApplyPickedEntry(sheet, 1, entry("C9"), script));
    ASSERT_TRUE(work::SaveChanges(sheet, {}));
    ASSERT_TRUE(work::ClearCode(sheet, 1));
    ASSERT_TRUE(work::SaveChanges(sheet, {}));

    // After the second save, the head has no code and holds its QUELMAR name again. Both
    // subordinate records hold their own 摘要１ texts.
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), {1, 1, 1}), QString());
    EXPECT_EQ(stored(QStringLiteral("RIBC細目名称１"), {1, 1, 1}), QStringLiteral("普通ｺﾝｸﾘｰﾄ"));
    EXPECT_EQ(stored(QStringLiteral("RIBC摘要名称１"), {1, 1, 2}), QStringLiteral("ポンプ打設"));
    EXPECT_EQ(stored(QStringLiteral("RIBC摘要名称１"), {1, 1, 3}), QStringLiteral("養生共"));
}

} // namespace
