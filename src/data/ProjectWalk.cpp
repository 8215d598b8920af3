/*
 * Visits the breakdown depth-first through a ProjectHandle: each level's rows in position order,
 * with each enterable row's subtree visited before the next row of its level. Walker calls the
 * hooks, counts the rows and drives descend and ascend. inTurn and bothPasses join two sets of
 * hooks into one. walkProject counts the rows, loads the top level and starts the recursion.
 */
#include "data/ProjectWalk.h"

namespace zelbor::data {
namespace {

class Walker {
public:
    Walker(ProjectHandle& project, const WalkHooks& hooks, qint64 total)
        : project_(project), hooks_(hooks), total_(total) {}

    // The count goes up before eachRow, so a hook sees the current row included. An End or a
    // failure returns at once without ascending, which can leave the handle below the top.
    WalkOutcome visitLevel() {
        if (call(hooks_.startOfLevel, 0) == WalkStep::End)
            return WalkOutcome::EndedByHook;
        std::optional<qint16> position = project_.firstRow();
        while (position) {
            ++visited_;
            if (call(hooks_.eachRow, *position) == WalkStep::End)
                return WalkOutcome::EndedByHook;
            if (!entered(*position)) {
                position = project_.nextRow(*position);
                continue;
            }
            if (!project_.descend(*position))
                return WalkOutcome::Failed;
            const WalkOutcome below = visitLevel();
            if (below != WalkOutcome::Completed)
                return below;
            const auto left = project_.ascend();
            if (!left)
                return WalkOutcome::Failed;
            // Resumes after the entered row's own position, which ascend returned.
            position = project_.nextRow(*left);
        }
        if (call(hooks_.endOfLevel, 0) == WalkStep::End)
            return WalkOutcome::EndedByHook;
        return WalkOutcome::Completed;
    }

    qint64 visited() const { return visited_; }

private:
    // NoChildren, Refused, EmptySlot and End are never entered, and neither is a row whose
    // attribute is "C" or "T".
    bool entered(qint16 position) const {
        const RowKind kind = project_.rowKind(position);
        const QString& attribute = project_.row(position).recordAttribute;
        return (kind == RowKind::Summary || kind == RowKind::Detail ||
                kind == RowKind::SeparateSheet) &&
               (attribute == QLatin1String("M") || attribute == QLatin1String("S"));
    }

    WalkStep call(const std::function<WalkStep(const WalkPoint&)>& hook, qint16 position) const {
        // An empty hook counts as Continue.
        if (!hook)
            return WalkStep::Continue;
        return hook(WalkPoint{project_, position, visited_, total_});
    }

    ProjectHandle& project_;
    const WalkHooks& hooks_;
    qint64 total_;
    qint64 visited_ = 0;
};

using Hook = std::function<WalkStep(const WalkPoint&)>;

// When either hook is empty the other is used alone; otherwise an End from the first skips the
// second.
Hook inTurn(Hook first, Hook second) {
    if (!first)
        return second;
    if (!second)
        return first;
    return [first = std::move(first), second = std::move(second)](const WalkPoint& point) {
        if (first(point) == WalkStep::End)
            return WalkStep::End;
        return second(point);
    };
}

} // namespace

WalkHooks bothPasses(WalkHooks first, WalkHooks second) {
    return {inTurn(std::move(first.startOfLevel), std::move(second.startOfLevel)),
            inTurn(std::move(first.eachRow), std::move(second.eachRow)),
            inTurn(std::move(first.endOfLevel), std::move(second.endOfLevel))};
}

// A count that fails, or a top level that cannot load, gives Failed with nothing visited.
WalkResult walkProject(ProjectHandle& project, const WalkHooks& hooks,
                       std::optional<qint64> rowCount) {
    if (!rowCount)
        rowCount = project.countRows();
    if (!rowCount || !project.goToTop())
        return {WalkOutcome::Failed, 0, rowCount.value_or(0)};
    Walker walker(project, hooks, *rowCount);
    const WalkOutcome outcome = walker.visitLevel();
    return {outcome, walker.visited(), *rowCount};
}

} // namespace zelbor::data
