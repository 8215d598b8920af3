#pragma once

#include "data/samples/ProjectBuilder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Synthetic projects of any size for benchmarks and trials: the mix of rows of the typical
// sample project (three summary levels, details with continuation rows, separate sheets,
// totals, blank rows, gaps in 出力順), the same for the same seed.
namespace zelbor::data::samples {

struct GeneratorOptions {
    QString name;
    qint64 rows = 1000; // about this many rows are written
    quint32 seed = 1;
    QString subfolder;           // below the data folder; empty for the data folder itself
    int masterSharePercent = 30; // detail rows whose texts come from the masters
    // The texts to draw from; by default the conversion master's rows (conversionMasterTexts).
    std::optional<QList<ItemText>> masterTexts;
    QDateTime updated; // DATATBL's 更新日付; now when not given
    // Off: every unit price is one a user could enter (below 1,000,000,000 in absolute value, the
    // import check's limit). On: about one detail row in 200 carries a price beyond it, for the
    // check to find.
    bool outOfRangePrices = false;
};

struct GeneratedProject {
    qint64 rows = 0;
    qint64 details = 0;     // detail rows with a name (separate-sheet rows included)
    qint64 fromMasters = 0; // of those, rows whose texts come from the masters
};

// The most rows one project can take in the generator's shape.
constexpr qint64 maximumGeneratedRows = 1000000;

// Creates the project database on the session's server, writes the rows in one transaction
// and lists the project in DATATBL.
std::optional<GeneratedProject> generateProject(const GeneratorOptions& options, QString* error);

// The texts of the 変換TBL rows of the conversion master database, each once, in a fixed
// order; the sample project's master texts when there are none.
QList<ItemText> conversionMasterTexts();

} // namespace zelbor::data::samples
