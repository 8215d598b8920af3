#pragma once

#include "data/ProjectWalk.h"
#include "import/Quantity.h"
#include "platform/Interaction.h"

#include <QString>
#include <QStringList>
#include <memory>

// The check run over a whole project before it is converted: summary levels no deeper than
// three, and every detail row that the conversion would alter (warnings) or cannot take (errors)
// recorded in エラーTBL of the work database and in "RIBCｴﾗｰ.CSV" in the host's top folder.
namespace zelbor::import {

struct CheckRequest {
    QString projectDatabase;
    QString workDatabase;
    int quantitySet = 1; // 1, 2 or 3
    QuantityRounding rounding = QuantityRounding::HalfUp;
};

struct CheckOutcome {
    int level = 0;          // 0 no findings, 1 warnings only, 2 errors (or the check failed)
    bool completed = false; // the walk ran to its end
    int warnings = 0;
    int errors = 0;
    QString errorListPath; // "RIBCｴﾗｰ.CSV" when it was written
};

// The columns of 内訳明細 that the check and the conversion read (data::ProjectHandle's
// readOnlyColumns); the rest of a row is never looked at.
QStringList importedBreakdownColumns();

// Leaves workConnection closed and the project closed. Messages go through `prompter`.
CheckOutcome checkProject(const CheckRequest& request, Prompter& prompter,
                          const Progress& progress);

// The check as one part of a walk that the caller runs over the open project, so that another
// pass can share the walk. The findings go to エラーTBL on `work` within the caller's transaction.
class CheckPass {
public:
    CheckPass(const CheckRequest& request, Prompter& prompter, const Progress& progress,
              data::ProjectHandle& project, data::Connection& work);
    ~CheckPass();
    CheckPass(const CheckPass&) = delete;
    CheckPass& operator=(const CheckPass&) = delete;

    // Empties エラーTBL and counts the rows; false when the check cannot start (the user has
    // been told, and finish() gives the outcome).
    bool start();
    qint64 rows() const { return rows_; }
    data::WalkHooks hooks();
    // After the walk, with the findings readable on `work`: the outcome, the error list written
    // and the user told, as checkProject() tells.
    CheckOutcome finish(const data::WalkResult& walk);

private:
    class Checker;
    const CheckRequest& request_;
    Prompter& prompter_;
    const Progress& progress_;
    data::ProjectHandle& project_;
    data::Connection& work_;
    std::unique_ptr<Checker> checker_;
    qint64 rows_ = 0;
    std::optional<CheckOutcome> early_;
};

} // namespace zelbor::import
