#pragma once

#include "import/Quantity.h"
#include "platform/Interaction.h"

#include <QList>
#include <QString>

// Converts a checked project into the rows of 変換ワークTBL of a fresh work database: one row per
// summary row and per detail record (a detail row with its specification-only rows after it,
// re-cut into three lines of specification), names composed by the name import settings,
// quantities rounded, units translated, gap-free keys, and then the codes of the chosen masters.
namespace zelbor::import {

struct ConversionRequest {
    QString projectDatabase;
    QString workDatabase;
    QList<qint16> chosenMasters; // R4_コード in priority order; may be empty
    int quantitySet = 1;         // 1, 2 or 3
    QuantityRounding rounding = QuantityRounding::HalfUp;
};

struct ConversionOutcome {
    bool ok = false; // false when something stopped it; the user has been told why
    qint64 rowsWritten = 0;
};

// Uses masterConnection (unit pairs, the masters) and managementConnection (the settings), which
// must be open, and opens and closes workConnection.
ConversionOutcome convertProject(const ConversionRequest& request, Prompter& prompter,
                                 const Progress& progress);

} // namespace zelbor::import
