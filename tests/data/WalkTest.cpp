/*
 * Tests walkProject, which visits the rows of a project depth first and calls three hooks: one at
 * the start of each level, one for each visited row, and one at the end of each level. Trace
 * records every hook call as text and can end the walk after a given number of calls.
 * writeMixedProject builds rows covering each case the walk must handle: comment and total
 * attributes, a separate sheet whose rows claim children, and a summary that claims children it
 * lacks. The tests check the order of the visits, how a hook ends the walk, how a level that
 * cannot be loaded ends it, and the visited and total counts in the WalkResult.
 */
#include "ProjectFixture.h"
#include "TestServer.h"
#include "data/ProjectWalk.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::data;
using test::ProjectFixture;

namespace {

// Records every hook call: "[" and "]" for a level's start and end, the part name, depth and
// kind of every visited row.
struct Trace {
    WalkHooks hooks() {
        // The hooks are in order: level start, row, level end. A row's entry joins its part name,
        // its depth and its kind letter, for example "根切1M".
        return {[this](const WalkPoint&) { return note(QStringLiteral("[")); },
                [this](const WalkPoint& at) {
                    return note(at.row().partName + QString::number(at.depth()) +
                                QLatin1Char(static_cast<char>(at.kind())));
                },
                [this](const WalkPoint&) { return note(QStringLiteral("]")); }};
    }
    WalkStep note(const QString& entry) {
        entries.append(entry);
        // Each hook returns End when this call's entry brings the count to endAfter. The default
        // of -1 is never reached, so the walk runs to the end.
        return entries.size() == endAfter ? WalkStep::End : WalkStep::Continue;
    }
    QString text() const { return entries.join(QLatin1Char(' ')); }

    QStringList entries;
    qsizetype endAfter = -1;
};

// A project with every way a row can be passed over: attributes "C" and "T", a separate
// sheet whose rows claim children, a summary that claims rows it does not have.
void writeMixedProject(ProjectFixture& p) {
    // p.summary, p.detail and p.sheet each add a row under a parent at a position and return a
    // handle that p[] edits. Nothing is stored until p.write.
    const auto building = p.summary(ProjectFixture::top, 1, "建築");
    const auto earth = p.summary(building, 1, "土工");
    const auto digging = p.summary(earth, 1, "根切");
    const auto excavation = p.detail(digging, 1, "掘削");
    p.sheet(excavation, 1, "別紙一");
    const auto second = p.sheet(excavation, 3, "別紙二");
    // This sheet row claims child rows that do not exist. The trace shows that sheet rows are
    // never entered.
    p[second].childLevel = 6;
    p[second].childKind = QStringLiteral("M");
    p.detail(digging, 3, "運搬");
    const auto total = p.detail(digging, 4, "計");
    p[total].recordAttribute = QStringLiteral("T");
    const auto empty = p.summary(earth, 2, "空");
    // This summary claims a child level that has no rows, so the walk enters it and produces an
    // empty "[ ]".
    p[empty].childLevel = 4;
    p[empty].childKind = QStringLiteral("M");
    const auto comment = p.summary(ProjectFixture::top, 2, "注記");
    // A row with attribute "C" is visited but not entered, so its child is never reached.
    p[comment].recordAttribute = QStringLiteral("C");
    p.summary(comment, 1, "見えない");
    const auto subtotal = p.summary(ProjectFixture::top, 3, "機械");
    p[subtotal].recordAttribute = QStringLiteral("S");
    p.summary(subtotal, 1, "ダクト");
    p.write();
}

} // namespace

TEST(Walk, VisitsDepthFirstEnteringRowsWithChildrenAndAttributeMOrS) {
    test::TestServer server;
    ProjectFixture p;
    writeMixedProject(p);
    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));

    Trace trace;
    const WalkResult result = walkProject(project, trace.hooks());
    EXPECT_EQ(result.outcome, WalkOutcome::Completed);
    // Rows at the top level report depth -1. The total attribute "T" row "計" is visited like any
    // other row, and the "S" summary is entered.
    EXPECT_EQ(trace.text(),
              QStringLiteral("[ 建築-1S [ 土工0S [ 根切1M [ 掘削2B [ 別紙一3R 別紙二3R ] "
                             "運搬2N 計2N ] 空1M [ ] ] ] 注記-1S 機械-1S [ ダクト0N ] ]"));
    EXPECT_EQ(result.visited, 12);
    // total counts every row, including the child of the comment row that is never visited, while
    // visited counts the rows passed to the row hook.
    EXPECT_EQ(result.total, 13); // the row under "注記" is never visited
}

TEST(Walk, AHookEndsTheWalkAtOnce) {
    test::TestServer server;
    ProjectFixture p;
    writeMixedProject(p);
    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));

    Trace atRow;
    // The 8th entry is the row hook for "掘削", so the walk ends there without opening that row's
    // level. Four rows were visited.
    atRow.endAfter = 8; // the row 掘削
    WalkResult result = walkProject(project, atRow.hooks());
    EXPECT_EQ(result.outcome, WalkOutcome::EndedByHook);
    EXPECT_EQ(result.visited, 4);
    EXPECT_EQ(atRow.text(), QStringLiteral("[ 建築-1S [ 土工0S [ 根切1M [ 掘削2B"));

    Trace atLevelEnd;
    atLevelEnd.endAfter = 12; // the end of the separate sheet
    // The third argument replaces the total the result reports, which comes back as 99.
    result = walkProject(project, atLevelEnd.hooks(), 99);
    EXPECT_EQ(result.outcome, WalkOutcome::EndedByHook);
    EXPECT_EQ(result.total, 99);
    EXPECT_TRUE(atLevelEnd.text().endsWith(QStringLiteral("別紙二3R ]")));
}

TEST(Walk, ALevelThatCannotBeLoadedEndsTheWalk) {
    test::TestServer server;
    ProjectFixture p;
    const auto first = p.summary(ProjectFixture::top, 1, "一");
    // The child added with 100 makes the first row's level fail to load. The walk fails after
    // visiting "一", before that level's start hook, and never reaches "二".
    p.summary(first, 100, "多すぎ");
    p.summary(ProjectFixture::top, 2, "二");
    p.write();
    ProjectHandle project;
    ASSERT_TRUE(project.openProject(p.database()));

    Trace trace;
    const WalkResult result = walkProject(project, trace.hooks());
    EXPECT_EQ(result.outcome, WalkOutcome::Failed);
    EXPECT_EQ(trace.text(), QStringLiteral("[ 一-1S"));

    project.closeProject();
    // Walking a closed project fails at once.
    EXPECT_EQ(walkProject(project, trace.hooks()).outcome, WalkOutcome::Failed);
}
