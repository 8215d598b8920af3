/*
 * Tests ProjectHandle: opening a project database, loading one level of breakdown rows at a time,
 * and moving between levels with goToTop, descend and ascend. Fixture trees are written to a fresh
 * test server and then often altered by SQL to make broken data. The tests check which positions a
 * level fills, what kind each position reports, the level and depth limits, and reads by column
 * name. They also check failure reports, which are caught by a scripted prompter.
 */
#include "data/Project.h"

#include "ProjectFixture.h"
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "data/Connections.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;
using test::ProjectFixture;

namespace {

// The part names of the filled positions of the current level, as firstRow/nextRow give them.
QString levelRows(const ProjectHandle& project) {
    QStringList names;
    // Follows nextRow until it gives no value, joining "position:partName" pairs such as "1:A
    // 2:D".
    for (auto p = project.firstRow(); p; p = project.nextRow(*p))
        names.append(QString::number(*p) + QLatin1Char(':') + project.row(*p).partName);
    return names.join(QLatin1Char(' '));
}

// rowKind of positions 1 to `last` as one letter each.
QString kinds(const ProjectHandle& project, qint16 last) {
    QString letters;
    // Casts each RowKind to a char, so gaps and positions past the last filled one also appear in
    // the string.
    for (qint16 p = 1; p <= last; ++p)
        letters += QLatin1Char(static_cast<char>(project.rowKind(p)));
    return letters;
}

// Installs a prompter for the test's messages; none expected unless added.
struct Messages {
    // The prompter is this service only while the object lives; the destructor removes it.
    Messages() { setMessageService(&prompter); }
    ~Messages() { setMessageService(nullptr); }
    void expectReport(const QString& containing) {
        // Each call queues one expected database-error dialog answered Ok, and records the text
        // fragment that dialog must contain.
        prompter.expect({QStringLiteral("データベースにエラーが発生しました。"), MessageAnswer::Ok,
                         std::nullopt, std::nullopt, std::nullopt, true});
        reports.append(containing);
    }
    void check() const {
        // The i-th fragment is matched against the i-th shown message, over only as many as both
        // lists hold.
        for (qsizetype i = 0; i < reports.size() && i < prompter.shown.size(); ++i)
            EXPECT_TRUE(prompter.shown[i].text.contains(reports[i]))
                << prompter.shown[i].text.toStdString();
    }
    test::ScriptedPrompter prompter;
    QStringList reports;
};

} // namespace

TEST(Project, PositionsGapsDuplicatesAndStaleSlots) {
    test::TestServer server;
    ProjectFixture p;
    const auto a = p.summary(ProjectFixture::top, 1, "A");
    p.summary(ProjectFixture::top, 2, "B");
    p.summary(ProjectFixture::top, 5, "C");
    // The later row at position 2 replaces the earlier one in the slot, so the level reads "2:D".
    p.summary(ProjectFixture::top, 2, "D"); // same 出力順 as B, read after it
    p.summary(a, 1, "A1");
    p.summary(a, 2, "A2");
    p.write();

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    EXPECT_EQ(levelRows(project), QStringLiteral("1:A 2:D 5:C"));
    // Positions 3 and 4 are gaps and give the same letter, and 6, past the last filled position,
    // gives another.
    EXPECT_EQ(kinds(project, 6), QStringLiteral("SNXXNE"));
    EXPECT_EQ(project.rowKind(0), RowKind::Summary);
    EXPECT_EQ(project.depth(), -1);

    // The failed ascend leaves depth and rows unchanged.
    EXPECT_FALSE(project.ascend().has_value()); // at the top: nothing changes
    EXPECT_EQ(project.depth(), -1);
    EXPECT_EQ(levelRows(project), QStringLiteral("1:A 2:D 5:C"));

    ASSERT_TRUE(project.descend(1));
    EXPECT_EQ(project.depth(), 0);
    EXPECT_EQ(project.row(0).partName, QStringLiteral("A"));
    EXPECT_EQ(levelRows(project), QStringLiteral("1:A1 2:A2"));
    EXPECT_EQ(kinds(project, 3), QStringLiteral("NNE")); // slot 5 still holds C, unseen
    // Position 2 is the last filled one on this level, so no row follows it.
    EXPECT_FALSE(project.nextRow(2).has_value());

    EXPECT_EQ(project.ascend(), std::optional<qint16>(1));
    EXPECT_EQ(project.depth(), -1);
    EXPECT_EQ(levelRows(project), QStringLiteral("1:A 2:D 5:C"));
    // Refused: position 0, a gap (3), past the end (6), a negative position and one beyond any
    // level's range.
    for (const qint16 refused : {0, 3, 6, -1, 1001})
        EXPECT_FALSE(project.descend(refused)) << refused;
}

TEST(Project, AnEmptyLevelClearsItsParentsChildColumnsOnAscend) {
    test::TestServer server;
    ProjectFixture p;
    const auto empty = p.summary(ProjectFixture::top, 1, "空");
    p[empty].childLevel = 2; // claims detail rows that are not there
    p[empty].childKind = QStringLiteral("M");
    const auto full = p.summary(ProjectFixture::top, 2, "有");
    p.detail(full, 1, "明細");
    p.write();

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    // Both rows report the child kind they claim, even though the first has no rows below it.
    EXPECT_EQ(kinds(project, 2), QStringLiteral("MM"));

    ASSERT_TRUE(project.descend(1));
    EXPECT_FALSE(project.firstRow().has_value());
    EXPECT_FALSE(project.levelHasRows());
    EXPECT_EQ(project.ascend(), std::optional<qint16>(1));
    // Finding the claimed level empty made ascend reset the parent's childLevel to 0 and clear
    // childKind. The row then reports NoChildren and descend refuses it.
    EXPECT_EQ(project.row(1).childLevel, 0);
    EXPECT_EQ(project.row(1).childKind, QString());
    EXPECT_EQ(project.rowKind(1), RowKind::NoChildren);
    EXPECT_FALSE(project.descend(1));

    ASSERT_TRUE(project.descend(2));
    EXPECT_EQ(levelRows(project), QStringLiteral("1:明細"));
    EXPECT_EQ(project.ascend(), std::optional<qint16>(2));
    // A parent whose level did have rows keeps its child columns.
    EXPECT_EQ(project.row(2).childLevel, 2);
    EXPECT_EQ(project.rowKind(2), RowKind::Detail);
}

TEST(Project, SummaryLevelsHoldNinetyNinePositionsAndDetailLevelsNineHundredNinetyNine) {
    test::TestServer server;
    ProjectFixture p;
    const auto summaries = p.summary(ProjectFixture::top, 1, "集計99");
    p.summary(summaries, 99, "99");
    const auto tooManySummaries = p.summary(ProjectFixture::top, 2, "集計100");
    p.summary(tooManySummaries, 100, "100");
    const auto details = p.summary(ProjectFixture::top, 3, "明細999");
    const auto withSheet = p.detail(details, 999, "999");
    p.sheet(withSheet, 999, "別紙999");
    const auto tooManyDetails = p.summary(ProjectFixture::top, 99, "明細1000");
    p.detail(tooManyDetails, 1000, "1000");
    p.write();

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    struct Case {
        qint16 parent;
        bool loads;
        qint16 last;
    };
    // Parents 1 and 2 hold summary levels, and 3 and 99 hold detail levels. Only the levels whose
    // last position stays within 99 (summary) or 999 (detail) load. A failed load reports
    // lastPosition 0.
    for (const Case& c :
         {Case{1, true, 99}, Case{2, false, 0}, Case{3, true, 999}, Case{99, false, 0}}) {
        EXPECT_EQ(project.descend(c.parent), c.loads) << c.parent;
        EXPECT_EQ(project.lastPosition(), c.last) << c.parent;
        if (c.parent == 3) {
            // A sheet level under the detail row at position 999 also holds 999.
            ASSERT_TRUE(project.descend(999));
            EXPECT_EQ(project.lastPosition(), 999);
            ASSERT_TRUE(project.ascend());
        }
        // Goes back to the top before the next case, whether or not the descend worked.
        ASSERT_TRUE(project.goToTop());
    }

    ProjectFixture crowded;
    crowded.name = QStringLiteral("上限超過");
    crowded.summary(ProjectFixture::top, 100, "100");
    crowded.write();
    ASSERT_TRUE(project.openProject(crowded.database()));
    // Even the top level refuses a summary at position 100, and the failed load leaves no rows.
    EXPECT_FALSE(project.goToTop());
    EXPECT_FALSE(project.firstRow().has_value());
}

TEST(Project, DepthSixAndSeparateSheetLevelsAnswerRefused) {
    test::TestServer server;
    ProjectFixture p;
    auto node = ProjectFixture::top;
    for (int level = 1; level <= 8; ++level)
        node = p.summary(node, 1, "段");
    p[node].childLevel = 9; // claims children below the deepest level
    p[node].childKind = QStringLiteral("M");
    const auto sheetParent = p.detail(p.summary(ProjectFixture::top, 2, "別紙親"), 1, "親明細");
    const auto sheetRow = p.sheet(sheetParent, 1, "別紙明細");
    p[sheetRow].childLevel = 6;
    p[sheetRow].childKind = QStringLiteral("M");
    p.write();

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    // The loop runs deepest + 1 times, from depth -1 down to 6, where the rows are on level 8.
    for (int depth = 0; depth < ProjectHandle::deepest + 1; ++depth)
        ASSERT_TRUE(project.descend(1)) << depth;
    EXPECT_EQ(project.depth(), 6);
    EXPECT_EQ(project.row(1).ownKey.level, 8);
    // The level-8 row claims children, but the handle reports it as Refused and will not descend.
    EXPECT_EQ(project.rowKind(1), RowKind::Refused);
    EXPECT_FALSE(project.descend(1));
    EXPECT_EQ(project.depth(), 6);
    for (int depth = 6; depth >= 0; --depth)
        ASSERT_EQ(project.ascend(), std::optional<qint16>(1)) << depth;

    ASSERT_TRUE(project.descend(2));
    EXPECT_EQ(project.rowKind(1), RowKind::SeparateSheet);
    ASSERT_TRUE(project.descend(1));
    EXPECT_EQ(levelRows(project), QStringLiteral("1:別紙明細"));
    // Below a separate sheet, the row claiming children is Refused, and so is the empty position
    // 2.
    EXPECT_EQ(project.rowKind(1), RowKind::Refused);
    EXPECT_EQ(project.rowKind(2), RowKind::Refused);
}

TEST(Project, RowsAreReadWholeByColumnName) {
    test::TestServer server;
    ProjectFixture p;
    BreakdownRow every;
    int n = 0;
    // Gives every field a value no other field has, by type: text "値n", a large negative Money,
    // qint16 -1000-n, otherwise n. A column read into the wrong field would therefore break the
    // equality check.
    forEachColumn(every, [&](auto& field) {
        ++n;
        using Field = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>)
            field = QStringLiteral("値") + QString::number(n);
        else if constexpr (std::is_same_v<Field, Money>)
            field = Money::fromUnits(-1234567890123LL - n);
        else if constexpr (std::is_same_v<Field, qint16>)
            field = static_cast<qint16>(-1000 - n);
        else
            field = static_cast<quint8>(n);
    });
    every.recordAttribute = QStringLiteral("C");
    p.tree.add(ProjectFixture::top, 1, every);
    const auto nulls = p.summary(ProjectFixture::top, 2, "NULL");
    p[nulls].equalDivision = 7;
    const auto unknown = p.summary(ProjectFixture::top, 3, "P");
    p[unknown].recordAttribute = QStringLiteral("P");
    p.write();
    // Columns are found by name, not by place.
    p.execute(QStringLiteral("ALTER TABLE 内訳明細 RENAME COLUMN 部位名 TO 部位名_旧"));
    p.execute(QStringLiteral("ALTER TABLE 内訳明細 ADD COLUMN 部位名 TEXT"));
    p.execute(QStringLiteral("UPDATE 内訳明細 SET 部位名 = 部位名_旧"));
    p.execute(QStringLiteral(
        "UPDATE 内訳明細 SET 部位名 = NULL, 名称上 = NULL, 均等割 = NULL, レコード属性 = NULL "
        "WHERE 出力順 = 2"));

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    // The read row matches everything written, plus the filled flag that reading sets.
    BreakdownRow expected = p.tree.rows()[0];
    expected.filled = true;
    EXPECT_TRUE(project.row(1) == expected);
    EXPECT_EQ(project.row(1).sets[2].publishedPage, expected.sets[2].publishedPage);

    const BreakdownRow& read = project.row(2);
    // A NULL reads as empty text or 0.
    EXPECT_EQ(read.partName, QString());
    EXPECT_EQ(read.nameUpper, QString());
    EXPECT_EQ(read.equalDivision, 0);
    // A NULL record attribute and the value "P" both read as "M".
    EXPECT_EQ(read.recordAttribute, QStringLiteral("M"));
    EXPECT_EQ(project.row(3).recordAttribute, QStringLiteral("M"));
}

TEST(Project, OpeningEmptiesTheScratchTableAndNeedsTheSiblingTables) {
    test::TestServer server;
    ProjectFixture p;
    p.summary(ProjectFixture::top, 1, "A");
    p.write();
    p.execute(QStringLiteral("INSERT INTO 内訳明細TEMP (部位名) VALUES ('残り')"));
    Messages messages;

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    // Opening deleted the leftover row in 内訳明細TEMP.
    EXPECT_EQ(project.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM 内訳明細TEMP")),
              std::optional<QVariant>(QVariant(qlonglong(0))));
    EXPECT_EQ(project.countRows(), std::optional<qint64>(1));
    project.closeProject();
    EXPECT_FALSE(project.isOpen());

    // A database that does not exist fails the open and leaves errors on the connection, with no
    // dialog.
    EXPECT_FALSE(project.openProject(QStringLiteral("C30_ありません")));
    EXPECT_FALSE(project.isOpen());
    EXPECT_FALSE(project.connection().errors().isEmpty());

    p.execute(QStringLiteral("DROP TABLE 鑑２"));
    messages.expectReport(QStringLiteral("鑑２"));
    // The project database still exists, but without table 鑑２ the open fails and the report names
    // that table.
    EXPECT_FALSE(project.openProject(p.database()));
    EXPECT_FALSE(project.isOpen());
    messages.check();
}

TEST(Project, UnreadableColumnsFailTheLoadWithAReport) {
    struct Case {
        const char* statement;
        const char* report;
        bool untypedOnly; // a typed server keeps such values out of an integer column
    };
    const Case cases[] = {
        {"ALTER TABLE 内訳明細 DROP COLUMN 別紙タイトル",
         "内訳明細に列「別紙タイトル」がありません。", false},
        {"UPDATE 内訳明細 SET 数量１ = 'abc'", "内訳明細の列「数量１」の値を読めません。", true},
        {"UPDATE 内訳明細 SET 単価２ = 1.5", "内訳明細の列「単価２」の値を読めません。", true},
        {"UPDATE 内訳明細 SET 明細タイプ = 256", "内訳明細の列「明細タイプ」の値を読めません。",
         false},
        {"UPDATE 内訳明細 SET 出力順 = 'x'", "内訳明細の列「出力順」の値を読めません。", true},
    };
    for (const Case& c : cases) {
        // On Postgres the column types keep these values out, so those cases are skipped there.
        if (c.untypedOnly && test::TestServer::onPostgres())
            continue;
        test::TestServer server;
        ProjectFixture p;
        p.summary(ProjectFixture::top, 1, "A");
        p.write();
        p.execute(QString::fromUtf8(c.statement));
        Messages messages;
        messages.expectReport(QString::fromUtf8(c.report));

        ProjectHandle project;
        ASSERT_TRUE(project.openProject(p.database()));
        // The open succeeds, and the failure appears when the level is loaded. The handle stays
        // open with no rows, and failure() holds the same text as the dialog.
        EXPECT_FALSE(project.goToTop()) << c.statement;
        EXPECT_EQ(project.failure(), QString::fromUtf8(c.report));
        EXPECT_TRUE(project.isOpen());
        EXPECT_FALSE(project.firstRow().has_value());
        messages.check();
    }
}

TEST(Project, AscendingToAParentThatIsNotThereFails) {
    test::TestServer server;
    ProjectFixture p;
    const auto a = p.summary(ProjectFixture::top, 1, "A");
    const auto b = p.summary(a, 1, "B");
    p.summary(b, 1, "C");
    p.write();
    // B's parent key names level 3, so the row above it would be looked for on level 2.
    p.execute(QStringLiteral("UPDATE 内訳明細 SET 下階層区分 = 3 WHERE 部位名 = 'A'"));
    p.execute(QStringLiteral("UPDATE 内訳明細 SET 階層コード２ = 3 WHERE 部位名 = 'B'"));

    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    ASSERT_TRUE(project.descend(1));
    ASSERT_TRUE(project.descend(1));
    EXPECT_EQ(levelRows(project), QStringLiteral("1:C"));
    // The parent is looked for on the wrong level, so ascend gives no position and records a
    // failure. goToTop still recovers.
    EXPECT_FALSE(project.ascend().has_value());
    EXPECT_FALSE(project.failure().isEmpty());
    EXPECT_TRUE(project.goToTop());
}

TEST(Project, ReadingOnlySomeColumnsLeavesTheOthersUnreadAndStillNamesAMissingOne) {
    test::TestServer server;
    ProjectFixture p;
    const auto a = p.summary(ProjectFixture::top, 1, "A");
    p[a].remarksUpper = QStringLiteral("備考");
    p[a].sheetTitle = QStringLiteral("別紙");
    p.write();
    p.execute(QStringLiteral("UPDATE 内訳明細 SET 計算パターン = 256"));

    ProjectHandle project;
    // Only the listed columns are read.
    project.readOnlyColumns({QStringLiteral("部位名"), QStringLiteral("備考上")});
    ASSERT_TRUE(project.openProject(p.database()));
    ASSERT_TRUE(project.goToTop());
    EXPECT_EQ(project.row(1).partName, QStringLiteral("A"));
    EXPECT_EQ(project.row(1).remarksUpper, QStringLiteral("備考"));
    // sheetTitle was written but is not selected, so it stays empty. The 256 put into 計算パターン is
    // never read, so it causes no error.
    EXPECT_EQ(project.row(1).sheetTitle, QString());
    // The position comes back even though 出力順 is not in the list.
    EXPECT_EQ(project.row(1).position(), 1);

    p.execute(QStringLiteral("ALTER TABLE 内訳明細 DROP COLUMN 備考上"));
    Messages messages;
    messages.expectReport(QStringLiteral("内訳明細に列「備考上」がありません。"));
    // Reopening with the same handle keeps the column selection, so the dropped selected column
    // fails the load by name.
    ASSERT_TRUE(project.openProject(p.database()));
    EXPECT_FALSE(project.goToTop());
    EXPECT_EQ(project.failure(), QStringLiteral("内訳明細に列「備考上」がありません。"));
    messages.check();
}
