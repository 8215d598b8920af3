#pragma once

#include "data/samples/ProjectBuilder.h"

#include <QList>
#include <QString>

// The demo's estimate projects, as the host system would have left them on the server.
namespace zelbor::data::samples {

struct SampleProject {
    QString name;
    QDateTime updated;
    BreakdownTree breakdown;
};

// An office building: 建築工事, 電気設備工事 and 機械設備工事 over three summary levels, with
// continuation rows, a separate sheet, totals, blank rows and gaps in 出力順; many detail texts
// equal records of the demo's RIBC code table.
SampleProject typicalProject();
// An apartment house whose summary levels go four deep: the import refuses it.
SampleProject deepProject();
// A project whose breakdown has no rows yet.
SampleProject emptyProject();

QList<SampleProject> sampleProjects();

// The detail texts of the typical project that equal records of the demo's RIBC code table.
QList<ItemText> sampleMasterTexts();

// Creates each sample project's database in the data folder of the session's server, writes
// its breakdown and lists it in DATATBL. The session's server must be set.
bool addSampleProjects(const QString& dataFolder, QString* error);

// Creates one project database, writes its rows and lists it.
bool addProject(const QString& name, const QDateTime& updated, const QList<BreakdownRow>& rows,
                const QString& dataFolder, QString* error);

} // namespace zelbor::data::samples
