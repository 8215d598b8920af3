#pragma once

#include "suggest/SuggestionIndex.h"

#include <QString>
#include <QStringList>
#include <random>
#include <vector>

// A generated name master and the detail lines an estimator would type for its entries: the
// words of real construction items combined into distinct entries, each known by its RIBC texts
// and one or two conversion rows in QUELMAR wording; lines are those texts perturbed as people
// write them (width, spacing, separators, order, abbreviations, words dropped or added, slips).
namespace zelbor::bench {

struct GeneratedEntry {
    suggest::Entry entry;
    std::vector<suggest::Texts> conversions; // QUELMAR wordings that map to the entry
};

struct GeneratedLine {
    suggest::Texts texts;
    int entry; // the entry it was made from
};

std::vector<GeneratedEntry> generateMaster(int entryCount, std::mt19937& random);

// One perturbed line for each of `count` entries drawn at random.
std::vector<GeneratedLine> generateLines(const std::vector<GeneratedEntry>& master, int count,
                                         std::mt19937& random);

// The unit pairs of the generated master (QUELMAR unit → RIBC unit).
std::vector<std::pair<QString, QString>> generatedUnitPairs();

} // namespace zelbor::bench
