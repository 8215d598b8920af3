#pragma once

#include "import/Quantity.h"
#include "platform/Interaction.h"

#include <QString>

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

// Leaves workConnection closed and the project closed. Messages go through `prompter`.
CheckOutcome checkProject(const CheckRequest& request, Prompter& prompter,
                          const Progress& progress);

} // namespace zelbor::import
