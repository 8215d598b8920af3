// The program's two bulk jobs on both kinds of server, in one process: a RIBC code table of
// 100,000 records imported into a new name master, then a generated project of 100,000 rows
// (90 % of its details drawn from that master) imported into a work database with the master's
// codes. Prints the PostgreSQL time of each against the folder server's. The PostgreSQL server
// is a database made for the run on the cluster ZELBOR_BENCH_PG_CONNINFO names (./run bench
// starts one); without it the benchmark says so and ends.
#include "BenchData.h"
#include "data/Connections.h"
#include "data/PostgresServer.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "data/samples/ProjectGenerator.h"
#include "import/ImportProject.h"
#include "masters/RibcImport.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <functional>

using namespace zelbor;

namespace {

// Runs the program's two bulk jobs first on a folder server and then on a PostgreSQL server, each
// rooted in its own subfolder of one temporary home. main creates a database on the cluster for
// this run and writes the code table. For each server, measure connects via useServer, times the
// code-table import and then the project import, and closes its connections. main then closes the
// host connections and the PostgreSQL catalog, drops the database, and prints both times with
// their ratio. Any failed step goes through require, which ends the process, so each step can
// assume the earlier ones succeeded.
QTextStream out(stdout);
constexpr int records = 100000;
constexpr qint64 projectRows = 100000;
constexpr double target = 2.0;

// Prints the failed step and ends the process with status 1 at once, without returning to the
// caller.
void require(bool ok, const char* what) {
    if (ok)
        return;
    out << "failed: " << what << Qt::endl;
    std::exit(1);
}

// The time covers everything the callable does, e.g. the whole import including its own connection
// work.
double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A statement on the cluster's maintenance database.
bool onCluster(const data::postgres::Address& cluster, const QString& sql) {
    const QString name = QStringLiteral("bench-cluster");
    bool ok = data::postgres::open(name, QString(), cluster, QStringLiteral("public"));
    if (ok)
        ok = QSqlQuery(QSqlDatabase::database(name, false)).exec(sql);
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// name is the server name, and label is its subfolder under the home. address is empty for the
// folder server and set for the PostgreSQL one, as main builds them. codeTable and import hold
// seconds.
struct Server {
    QString name;
    QString label;
    std::optional<data::postgres::Address> address;
    double codeTable = 0;
    double import = 0;
};

// Closes the previous server's master connections first, so the second measure starts clean. It
// then creates the server under home/label, maps D: to its root and points the session's drive,
// root and data paths there. The host path C:\ZTK3 lies in the folder main made and mapped to C:.
void useServer(const QString& home, Server& server) {
    data::CloseMasterConnections();
    const QString root = home + QLatin1Char('/') + server.label;
    QString error;
    const auto made = data::initServer(server.name, root, &error, server.address);
    require(made && data::ensureHostDatabases(*made, 0, &error), "set up the server");
    platform::DriveMap::mapDrive(QLatin1Char('D'), made->root(), platform::DriveType::Fixed);
    data::Session& s = data::session();
    s.serverName = server.name;
    s.userNumber = 1;
    s.serverDrive = QStringLiteral("D:\\");
    s.serverRoot = QStringLiteral("D:\\");
    s.hostTopPath = QStringLiteral("C:\\ZTK3");
    s.serverDataFolder = QStringLiteral("ZTK3SVUN\\UN\\DATA\\");
    require(data::OpenHostConnections() && data::OpenMasterConnections(), "connect");
}

// The code-table import runs first because the project import converts with imported.masterCode.
// Both servers get identical generator options, seed included.
void measure(const QString& home, const QString& codeTable, Server& server) {
    useServer(home, server);
    bench::Answers answers;
    masters::RibcImportResult imported;
    server.codeTable = seconds([&] {
        imported = masters::ImportRibcFile(
            masters::RibcImportRequest::intoNewMaster(codeTable, QStringLiteral("ベンチ")),
            answers);
    });
    require(imported.outcome == masters::RibcImportOutcome::Completed &&
                imported.records == records,
            "import the code table");
    data::samples::GeneratorOptions options;
    options.name = QStringLiteral("試験物件");
    options.rows = projectRows;
    options.seed = 7;
    options.masterSharePercent = 90;
    QString error;
    require(data::samples::generateProject(options, &error).has_value(), "generate the project");
    require(bench::capUnitPrices(data::session().projectDatabase(options.name)),
            "cap the unit prices");
    import::ImportOutcome outcome;
    server.import = seconds([&] {
        outcome = import::importProject({options.name,
                                         QStringLiteral("試験"),
                                         {{imported.masterCode, true}},
                                         1,
                                         import::QuantityRounding::HalfUp},
                                        answers, {});
    });
    // Work and master connections close here, so the next server's useServer finds none open.
    require(outcome.finished, "import the project");
    data::CloseWorkConnection();
    data::CloseMasterConnections();
}

// The ratio is PostgreSQL over folder, e.g. 3.00 s against 2.00 s gives 1.50, within the target of
// 2.0.
void printRow(const char* job, double folder, double postgres) {
    out << QStringLiteral("  %1  folder %2 s  PostgreSQL %3 s  ratio %4 (target at most %5)")
               .arg(QString::fromUtf8(job))
               .arg(folder, 0, 'f', 2)
               .arg(postgres, 0, 'f', 2)
               .arg(postgres / folder, 0, 'f', 2)
               .arg(target, 0, 'f', 1)
        << Qt::endl;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // An unset or unparseable variable prints a note and exits with status 0, not as a failure.
    const auto cluster =
        data::postgres::parseConnInfo(qEnvironmentVariable("ZELBOR_BENCH_PG_CONNINFO"));
    if (!cluster) {
        out << "bench_servers: no PostgreSQL cluster (ZELBOR_BENCH_PG_CONNINFO); ./run bench "
               "starts one"
            << Qt::endl;
        return 0;
    }
    QTemporaryDir home;
    require(home.isValid(), "a temporary home");
    platform::setZtkHome(home.path());
    QDir().mkpath(home.path() + QStringLiteral("/c/ZTK3"));
    platform::DriveMap::mapDrive(QLatin1Char('C'), home.path() + QStringLiteral("/c"),
                                 platform::DriveType::Fixed);
    const QString codeTable = home.path() + QStringLiteral("/codes.csv");
    QFile file(codeTable);
    // Unlike the masters benchmark, this requires a non-empty write.
    require(file.open(QIODevice::WriteOnly) && file.write(bench::ribcCodeTable(records)) > 0,
            "write the code table");
    file.close();

    // Named by process id, e.g. zelbor_bench_4321, so runs at the same time on one cluster do not
    // share a database.
    const QString database =
        QStringLiteral("zelbor_bench_%1").arg(QCoreApplication::applicationPid());
    require(onCluster(*cluster, QStringLiteral("CREATE DATABASE ") + database),
            "create the database");
    data::postgres::Address address = *cluster;
    address.database = database;
    Server folder{QStringLiteral("(local)"), QStringLiteral("folder"), std::nullopt};
    Server postgres{QStringLiteral("PGBENCH"), QStringLiteral("postgres"), address};
    measure(home.path(), codeTable, folder);
    measure(home.path(), codeTable, postgres);
    // Host connections and the catalog close before the drop. WITH (FORCE) also ends any sessions
    // still open on it, and the drop's result is not checked.
    data::hostUserConnection().close();
    data::hostManagementConnection().close();
    if (const auto server = data::FolderServer::find(postgres.name))
        server->closeCatalog();
    onCluster(*cluster,
              QStringLiteral("DROP DATABASE ") + database + QStringLiteral(" WITH (FORCE)"));

    out << "Both kinds of server, in one run:" << Qt::endl;
    printRow("RIBC code table import (100,000 records, new name master)", folder.codeTable,
             postgres.codeTable);
    printRow("project import (100,000 rows, codes from that master)", folder.import,
             postgres.import);
    return 0;
}
