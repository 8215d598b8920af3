#pragma once

#include "data/Project.h"

#include <functional>
#include <optional>

// The depth-first visit of a whole breakdown that the project check and the conversion share:
// each level from its first row to its last, entering every row that has children and whose
// レコード属性 is "M" or "S", with hooks at the start of a level, at every row and at the end of
// a level.
namespace zelbor::data {

enum class WalkStep { Continue, End };

// What a hook sees. For the level hooks `position` is 0, the level's parent.
struct WalkPoint {
    const ProjectHandle& project;
    qint16 position = 0;
    qint64 visited = 0; // rows visited so far, the current one included
    qint64 total = 0;   // rows of 内訳明細

    const BreakdownRow& row() const { return project.row(position); }
    RowKind kind() const { return project.rowKind(position); }
    int depth() const { return project.depth(); }
};

struct WalkHooks {
    std::function<WalkStep(const WalkPoint&)> startOfLevel; // each may be empty
    std::function<WalkStep(const WalkPoint&)> eachRow;
    std::function<WalkStep(const WalkPoint&)> endOfLevel;
};

// The hooks of two passes sharing one walk: at every point the first's, then the second's; either
// can end the walk.
WalkHooks bothPasses(WalkHooks first, WalkHooks second);

enum class WalkOutcome {
    Completed,
    EndedByHook,
    Failed, // a level could not be loaded (the handle's failure() says why)
};

struct WalkResult {
    WalkOutcome outcome = WalkOutcome::Failed;
    qint64 visited = 0;
    qint64 total = 0;
};

// Walks the open project from its top level. The rows are counted first unless the caller
// already knows how many there are.
WalkResult walkProject(ProjectHandle& project, const WalkHooks& hooks,
                       std::optional<qint64> rowCount = std::nullopt);

} // namespace zelbor::data
