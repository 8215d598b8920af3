#pragma once

#include "data/ProjectWalk.h"
#include "import/Quantity.h"
#include "platform/Interaction.h"

#include <QList>
#include <QString>
#include <memory>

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

// The conversion as one part of a walk that the caller runs over the open project, so that the
// check can share the walk. The rows go to 変換ワークTBL on `work` within the caller's
// transaction; a failure ends the conversion, not the walk, and is told only by finish().
class ConversionPass {
public:
    // `progress` shows the walk from 0 to 70.
    ConversionPass(const ConversionRequest& request, const Progress& progress,
                   data::ProjectHandle& project, data::Connection& work);
    ~ConversionPass();
    ConversionPass(const ConversionPass&) = delete;
    ConversionPass& operator=(const ConversionPass&) = delete;

    // Loads the unit pairs and the name import settings; a database error is kept on its
    // connection for finish() to tell.
    void start();
    bool ready() const { return converter_ != nullptr; }
    data::WalkHooks hooks();
    // After the walk, still within the transaction: writes the chosen masters. False when the
    // conversion failed, the user told why.
    bool finish(Prompter& prompter);
    qint64 rowsWritten() const;

private:
    class Converter;
    struct Loaded;
    const ConversionRequest& request_;
    const Progress& progress_;
    data::ProjectHandle& project_;
    data::Connection& work_;
    std::unique_ptr<Loaded> loaded_;
    std::unique_ptr<Converter> converter_;
};

// The codes of the chosen masters for the committed rows of workConnection (the bar from 70 to
// 100); false with the user told why.
bool assignChosenCodes(const ConversionRequest& request, Prompter& prompter,
                       const Progress& progress);

} // namespace zelbor::import
