/*
 * Tests import::assignCodes, which fills each work row of 変換ワークTBL with a code, a classification
 * and names from the 変換TBL entries of the chosen name masters. The fixture adds three masters,
 * ranked by their third argument, and opens a fresh work database. The tests write work rows that
 * carry conversion-time names, then read back four result columns. They check which entry a row
 * meets, how ties are broken, what unmatched rows keep, and, on SQLite, that the query plans use
 * the intended indexes.
 */
#include "import/AssignCodes.h"

#include "ImportFixture.h"
#include "data/Connections.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "import/WorkRow.h"

#include <gtest/gtest.h>

using namespace zelbor;
using data::samples::ItemText;

namespace {

ItemText item(const char* part, const char* name, const char* spec, const char* unit) {
    // The seven fields are set in ItemText's order: part name, upper name, an empty field, upper
    // specification, two empty fields and unit.
    return {QString::fromUtf8(part),
            QString::fromUtf8(name),
            QString(),
            QString::fromUtf8(spec),
            QString(),
            QString(),
            QString::fromUtf8(unit)};
}

import::WorkRow workRow(qint16 position, const ItemText& text){import::WorkRow row;
// A level-1 row of kind "M" at the given position. Its conversion-time name and unit are the
// values that unmatched rows keep.
row.level = 1;
row.path[0] = position;
row.dataKind = QStringLiteral("M");
row.partName = text.partName;
row.name1 = text.nameUpper;
row.specification[0] = text.specUpper;
row.unit = text.unit;
row.ribcName[0] = QStringLiteral("変換時の名称");
row.ribcUnit = QStringLiteral("変換時の単位");
return row;
} // namespace

class AssignCodes : public ::testing::Test {
protected:
    void SetUp() override {
        // The third argument is the master's rank. Master 2 ranks first and master 3 is added but
        // never chosen by these tests.
        server_.addMaster(1, QStringLiteral("標準"), 2);
        server_.addMaster(2, QStringLiteral("共通"), 1);
        server_.addMaster(3, QStringLiteral("他社"), 3);
        work_ = server_.createWork(QStringLiteral("割当"));
        ASSERT_TRUE(data::OpenWorkConnection(work_.name));
    }

    void writeWorkRows(const QList<ItemText>& texts) {
        import::WorkRowWriter writer(data::workConnection());
        qint16 position = 0;
        // Positions start at 1 and follow the list order, which is the order that results() reads
        // the rows back in.
        for (const ItemText& text : texts)
            ASSERT_TRUE(writer.write(workRow(++position, text)));
        // The writer buffers rows, so nothing reaches the table until flush. On failure, the
        // connection's first error is printed.
        ASSERT_TRUE(writer.flush())
            << data::workConnection().errors().value(0).description.toStdString();
    }

    // RIBCコード, RIBC分類コード, RIBC細目名称１, RIBC単位名称 of every row in order.
    QList<QStringList> results() const {
        return server_.workRows(work_.name,
                                {QStringLiteral("RIBCコード"), QStringLiteral("RIBC分類コード"),
                                 QStringLiteral("RIBC細目名称１"), QStringLiteral("RIBC単位名称")});
    }

    test::ImportServer server_;
    import::WorkDatabase work_;
};

} // namespace

TEST_F(AssignCodes, PriorityThenLastCodeAndUnmatchedRowsKeepTheirNames) {
    const ItemText wall = item("外壁", "ﾓﾙﾀﾙ塗", "", "m2");
    const ItemText floor = item("床", "タイル", "300角", "m2");
    const ItemText base = item("巾木", "ソフト", "", "m");
    server_.addConversion(1, QStringLiteral("A-1"), wall);
    // This entry differs from the wall row by a space in the part name and a full-width unit. It
    // still meets the row, so the keys are compared after normalising those differences.
    server_.addConversion(2, QStringLiteral("0-2"), item("外 壁", "ﾓﾙﾀﾙ塗", "", "ｍ２"));
    server_.addConversion(1, QStringLiteral("C-1"), floor);
    server_.addConversion(1, QStringLiteral("B-1"), floor);
    server_.addConversion(3, QStringLiteral("X-3"), item("屋根", "折板", "", "m2"));
    server_.addConversion(1, QStringLiteral("D-1"), base);
    server_.addConversion(1, QStringLiteral("E-1"), item("", "", "養生", ""));
    server_.addConversion(1, QStringLiteral("F-1"), item("AB", "C", "", ""));
    server_.addName(1, QStringLiteral("A-1"), {QStringLiteral("標準の外壁")}, {},
                    QStringLiteral("ｍ2"));
    server_.addName(2, QStringLiteral("0-2"), {QStringLiteral("共通の外壁")}, {},
                    QStringLiteral("ｍ2"));
    server_.addName(1, QStringLiteral("B-1"), {QStringLiteral("床B")}, {}, QStringLiteral("ｍ2"));
    server_.addName(1, QStringLiteral("D-1"), {QStringLiteral("巾木")}, {}, QStringLiteral("ｍ"));
    writeWorkRows({wall, floor, item("屋根", "折板", "", "m2"), base,
                   item("巾木", "ソフト", "H60", "m"), item("", "", "養生", ""),
                   item("", "", "", ""), item("A", "BC", "", "")});

    // Masters 1 and 2 are chosen, so entries of master 3 take no part.
    ASSERT_TRUE(
        import::assignCodes(data::masterConnection(), data::workConnection(), {1, 2}, Progress{}));

    const QString kept = QStringLiteral("変換時の名称");
    const QString keptUnit = QStringLiteral("変換時の単位");
    // A matched row without a 名称TBL entry gets empty name and unit columns. An unmatched row gets
    // an empty code, classification "0" and keeps its conversion-time name and unit.
    const QList<QStringList> expected{
        // the master ranked first wins, although its code sorts first
        {QStringLiteral("0-2"), QStringLiteral("2"), QStringLiteral("共通の外壁"),
         QStringLiteral("ｍ2")},
        // within one master the code that sorts last; it has no 名称TBL row
        {QStringLiteral("C-1"), QStringLiteral("1"), QString(), QString()},
        // only an entry of a master not chosen
        {QString(), QStringLiteral("0"), kept, keptUnit},
        {QStringLiteral("D-1"), QStringLiteral("1"), QStringLiteral("巾木"), QStringLiteral("ｍ")},
        // the entry without a specification, met by the row above, reaches this one too
        {QStringLiteral("D-1"), QStringLiteral("1"), QStringLiteral("巾木"), QStringLiteral("ｍ")},
        // empty name keys meet only entries whose name keys are all empty
        {QStringLiteral("E-1"), QStringLiteral("1"), QString(), QString()},
        {QString(), QStringLiteral("0"), kept, keptUnit},
        // the keys are compared joined
        {QStringLiteral("F-1"), QStringLiteral("1"), QString(), QString()},
    };
    EXPECT_EQ(results(), expected);
}

TEST_F(AssignCodes, NothingChangesWithoutEntriesOfTheChosenMasters) {
    const ItemText roof = item("屋根", "折板", "", "m2");
    server_.addConversion(3, QStringLiteral("X-3"), roof);
    writeWorkRows({roof});
    ASSERT_TRUE(
        import::assignCodes(data::masterConnection(), data::workConnection(), {1, 2}, Progress{}));
    // A master that is not chosen changes nothing, so the code column stays empty.
    EXPECT_EQ(results().value(0).value(0), QString());
}

TEST_F(AssignCodes, BothJoinsGoThroughTheirIndexes) {
    data::Connection& work = data::workConnection();
    // The plan text checked below is SQLite's EXPLAIN QUERY PLAN output, so the test runs only on
    // SQLite.
    if (work.isPostgres())
        GTEST_SKIP() << "SQLite's query plans; the PostgreSQL plan shows in the benchmark";
    // The search index, the attached conversion master and the participant tables must all exist
    // before the statements can be planned against them.
    ASSERT_TRUE(data::masterConnection().execute(data::conversionSearchIndexStatement()));
    ASSERT_TRUE(work.attachDatabase(data::names::conversionMaster));
    for (const QString& statement : import::participantTableStatements())
        ASSERT_TRUE(work.execute(statement));
    auto plan = [&](const QString& statement, const QVariantList& values) {
        auto query = work.select(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, values);
        EXPECT_TRUE(query.has_value());
        QStringList steps;
        while (query && query->next())
            steps.append(query->value(3).toString());
        return steps.join(QLatin1Char('\n')).toStdString();
    };
    // The entries that take part: each distinct key triple of the work rows looks up the
    // master's entries by all three joined keys.
    const std::string participants = plan(import::participantStatement(2), {1, 2});
    EXPECT_NE(participants.find("SEARCH t USING INDEX 変換TBL_検索用 (<expr>=? AND <expr>=? AND "
                                "R3_QUELMAR単位2=?)"),
              std::string::npos)
        << participants;
    // Their reach: every work row of a range looks up the entries of its name.
    const std::string update = plan(import::codeAssignmentStatement(), {1, 100});
    // The values {1, 100} bound a range of work rows, which the plan shows as a rowid range on the
    // primary key.
    EXPECT_NE(update.find("SEARCH p USING INDEX 割当候補_名称 (name_key=?)"), std::string::npos)
        << update;
    EXPECT_NE(update.find("SEARCH r USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)"),
              std::string::npos)
        << update;
}
