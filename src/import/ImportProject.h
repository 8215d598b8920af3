#pragma once

#include "import/ProjectCheck.h"
#include "import/Quantity.h"
#include "platform/Interaction.h"

#include <QList>
#include <QString>

// The whole import behind the import window's OK: validation, exclusive-use records, a new work
// database from the template, the check, the conversion and the codes.
namespace zelbor::import {

// One row of the window's list of name masters, in the list's order.
struct MasterChoice {
    qint16 code = 0; // R4_コード
    bool ticked = false;
};

// The import window's list as it opens: every name master of 分類TBL in R4_出力順 order, ticked
// when its code is 1, 2 or 3. nullopt on a database error (left on masterConnection).
struct MasterListEntry {
    qint16 code = 0; // R4_コード, NULL as 0
    QString name;    // R4_名称, NULL as empty
    bool ticked = false;
};
std::optional<QList<MasterListEntry>> readMasterList();

struct ImportRequest {
    QString projectName;
    QString workName;
    QList<MasterChoice> masters; // the whole list; its order becomes every master's priority
    int quantitySet = 1;         // 1, 2 or 3
    QuantityRounding rounding = QuantityRounding::HalfUp;
};

struct ImportOutcome {
    bool finished = false; // the work database is complete and keeps this user's record
    bool projectReleased = false;
    QString workDatabase;
    CheckOutcome check;
    qint64 rowsWritten = 0;
};

// Needs the host connections and the master connections open and the session's server paths.
// After a finished import the work database stays attached with this user's status-65 record,
// for the work data editor; after a refusal nothing of it is left and both records are gone.
ImportOutcome importProject(const ImportRequest& request, Prompter& prompter,
                            const Progress& progress);

// What a finished work database holds, for a summary.
struct WorkSummary {
    qint64 rows = 0;
    qint64 details = 0; // rows of データ種別 "M" or "B"
    qint64 detailsWithCode = 0;
};
std::optional<WorkSummary> summarizeWork(const QString& workDatabase);

} // namespace zelbor::import
