#pragma once

#include "TestServer.h"
#include "data/samples/ProjectBuilder.h"
#include "import/NameImportSettings.h"
#include "import/WorkDatabase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zelbor::test {

// A test server ready for imports: master and management connections open, the host's top
// folder on C:, and helpers that fill masters, write projects and read work databases.
class ImportServer {
public:
    ImportServer();
    ~ImportServer();

    const TestServer& server() const { return server_; }

    void addMaster(qint16 code, const QString& name, int order);
    // A 変換TBL entry for the host texts, its search keys made as the editors make them.
    void addConversion(qint16 master, const QString& ribcCode, const data::samples::ItemText& text);
    void addName(qint16 master, const QString& ribcCode, const QStringList& names,
                 const QStringList& specifications, const QString& unit);
    void setUnits(const QList<QPair<QString, QString>>& pairs);
    void setNameSettings(const import::NameImportSettings& settings);

    // Writes a project ("C30_" + name) and lists it in DATATBL.
    void addProject(const QString& name, const data::samples::BreakdownTree& tree);
    // A new work database from the template, attached, as a finished import leaves it (or, when
    // not finished, as an import that was cut off leaves it).
    import::WorkDatabase createWork(const QString& workName, bool finished = true);

    // Rows of 変換ワークTBL in key order, the given columns as texts (money as decimals).
    QList<QStringList> workRows(const QString& database, const QStringList& columns) const;
    // Values of one column of a table of the database, in rowid order.
    QStringList column(const QString& database, const QString& sql) const;

private:
    TestServer server_;
};

// Projects written as indented text, one row a line (see tests/import/cases/README.md).
data::samples::BreakdownTree parseProject(const QString& text, QString* error);

} // namespace zelbor::test
