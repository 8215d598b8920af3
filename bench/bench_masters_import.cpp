// Imports a generated RIBC code table of 100,000 records into a new name master and compares
// the time with plain prepared inserts of the same 200,000 rows (100,000 名称TBL and 100,000
// 変換TBL) into an empty copy of the conversion master database, in one transaction.
#include "BenchData.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "masters/RibcImport.h"
#include "platform/Home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace zelbor;

namespace {

// Times the RIBC code-table import into a new name master against plain prepared inserts of the
// very rows that import produced, written into a fresh conversion-master file. Each round imports
// the generated CSV and keeps the best time. The first round also captures the imported 名称TBL and
// 変換TBL rows. Every round then deletes the master so the next import starts from empty tables, and
// replays the captured rows into a new database file. main must call setUpServer before any
// import, because rowsOf and removeMaster run on the master connection it opens.
constexpr int defaultRecordCount = 100000;
constexpr int rounds = 3;
constexpr double target = 2.0;
// Replaced by the first argument, clamped to at least 1: "0" or a non-numeric argument gives toInt
// 0, so one record.
int recordCount = defaultRecordCount;

double seconds(const QElapsedTimer& timer) {
    // Nanoseconds to seconds, e.g. 2,500,000,000 ns gives 2.5.
    return double(timer.nsecsElapsed()) / 1e9;
}

// Points the home at the temporary folder and creates the local folder server under home/server.
// It then fills in the session and opens host and master connections, printing the error text on
// failure.
bool setUpServer(const QString& home) {
    platform::setZtkHome(home);
    QString error;
    const auto server =
        data::initServer(QStringLiteral("(local)"), home + QStringLiteral("/server"), &error);
    if (!server || !data::ensureHostDatabases(*server, 0, &error)) {
        QTextStream(stderr) << "server: " << error << Qt::endl;
        return false;
    }
    data::Session& s = data::session();
    s.serverName = QStringLiteral("(local)");
    s.userNumber = 1;
    return data::OpenHostConnections() && data::OpenMasterConnections();
}

// insert holds one positional INSERT statement. Each entry of rows is one row's values, in the
// order of that statement's columns.
struct Table {
    QString insert;
    QList<QVariantList> rows;
};

// The rows the import wrote, to be inserted again as they are.
Table rowsOf(const QString& table, const QString& masterColumn, qint16 master) {
    auto query = data::masterConnection().select(QStringLiteral("SELECT * FROM ") + table +
                                                     QStringLiteral(" WHERE ") + masterColumn +
                                                     QStringLiteral(" = ?"),
                                                 {master});
    // A failed select yields an empty Table. main then fails its row-count check and exits with 1.
    Table result;
    if (!query)
        return result;
    // The column list comes from the SELECT * record, so values bind by position in the same
    // order. For columns a, b and c this builds "INSERT INTO t (a, b, c) VALUES (?, ?, ?)".
    const QSqlRecord record = query->record();
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < record.count(); ++i) {
        columns.append(record.fieldName(i));
        marks.append(QStringLiteral("?"));
    }
    result.insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                    columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    marks.join(QStringLiteral(", ")) + u')';
    while (query->next()) {
        QVariantList values;
        for (int i = 0; i < record.count(); ++i)
            values.append(query->value(i));
        result.rows.append(values);
    }
    return result;
}

// Plain prepared inserts in one transaction, on a connection set up as ours are.
std::optional<double> plainInserts(const QString& file, const QList<Table>& tables) {
    std::optional<double> elapsed;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ref"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            // A negative SQLite cache_size is a size in KiB rather than a count of pages.
            pragma.exec(QStringLiteral("PRAGMA cache_size = -") +
                        QString::number(data::LargePageCache::kibibytes));
            QElapsedTimer timer;
            timer.start();
            bool ok = db.transaction();
            for (const Table& table : tables) {
                QSqlQuery insert(db);
                // ok chains every step. After the first failure no later prepare, bind or exec
                // runs, though the loops still walk the rows.
                ok = ok && insert.prepare(table.insert);
                for (const QVariantList& row : table.rows) {
                    for (int i = 0; ok && i < row.size(); ++i)
                        insert.bindValue(i, row[i]);
                    ok = ok && insert.exec();
                }
            }
            if (ok && db.commit())
                elapsed = seconds(timer);
            else
                QTextStream(stderr) << "reference: " << db.lastError().text() << Qt::endl;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ref"));
    return elapsed;
}

// Every row of the master goes, so each round imports into the same empty tables.
bool removeMaster(qint16 code) {
    data::Connection& master = data::masterConnection();
    return master.execute(QStringLiteral("DELETE FROM 変換TBL WHERE R3_分類コード = ?"), {code}) &&
           master.execute(QStringLiteral("DELETE FROM 名称TBL WHERE R2_分類コード = ?"), {code}) &&
           master.execute(QStringLiteral("DELETE FROM 分類TBL WHERE R4_コード = ?"), {code});
}

} // namespace

// bench_masters_import [RECORDS]: the import and the plain inserts run in turns, the best of
// each compared.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    if (argc > 1)
        recordCount = std::max(1, QByteArray(argv[1]).toInt());
    QTemporaryDir home;
    if (!home.isValid() || !setUpServer(home.path()))
        return 1;
    const QString csv = home.path() + QStringLiteral("/codes.csv");
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly) || file.write(bench::ribcCodeTable(recordCount)) < 0)
        return 1;
    file.close();

    // Echoes each message the import raises to stderr and answers Ok, so the run never waits for
    // input.
    class Silent : public Prompter {
    public:
        MessageAnswer ask(const Message& message) override {
            QTextStream(stderr) << message.text << Qt::endl;
            return MessageAnswer::Ok;
        }
    } prompter;
    double ours = 0;
    double reference = 0;
    QList<Table> tables;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const masters::RibcImportResult result = masters::ImportRibcFile(
            masters::RibcImportRequest::intoNewMaster(csv, QStringLiteral("ベンチ")), prompter);
        const double elapsed = seconds(timer);
        // An import that stops short, or that reports a record count other than the CSV's, ends
        // the run with status 1.
        if (result.outcome != masters::RibcImportOutcome::Completed ||
            result.records != recordCount)
            return 1;
        // Round 0 seeds the best time, and later rounds keep the minimum.
        ours = round == 0 ? elapsed : std::min(ours, elapsed);
        // Rows are captured only once and replayed in every round. This works because removeMaster
        // empties the tables after each import.
        if (round == 0)
            tables = {rowsOf(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード"),
                             result.masterCode),
                      rowsOf(QStringLiteral("変換TBL"), QStringLiteral("R3_分類コード"),
                             result.masterCode)};
        if (!removeMaster(result.masterCode))
            return 1;

        // A new file each round, reference0.MDF to reference2.MDF, so each replay starts from
        // empty tables.
        const QString copy = home.path() + QStringLiteral("/reference%1.MDF").arg(round);
        // Both tables must hold exactly recordCount rows, making 2 × recordCount inserts in all,
        // the count printed below.
        if (tables[0].rows.size() != recordCount || tables[1].rows.size() != recordCount ||
            !data::createDatabaseFile(copy, data::DatabaseKind::ConversionMaster))
            return 1;
        const auto inserts = plainInserts(copy, tables);
        if (!inserts)
            return 1;
        reference = round == 0 ? *inserts : std::min(reference, *inserts);
    }
    // Records per second divides the count by the best time, e.g. 100,000 records in 2.5 s gives
    // 40000.
    out << QStringLiteral("RIBC code table import: %1 records (CSV, new name master), best of %2\n")
               .arg(recordCount)
               .arg(rounds)
        << QStringLiteral("  ours:           %1 s, %2 records/s\n")
               .arg(ours, 0, 'f', 2)
               .arg(qRound(recordCount / ours))
        << QStringLiteral("  plain inserts:  %1 s (%2 rows, one transaction)\n")
               .arg(reference, 0, 'f', 2)
               .arg(2 * recordCount)
        << QStringLiteral("  ratio ours / plain inserts: %1 (target at most %2)\n")
               .arg(ours / reference, 0, 'f', 2)
               .arg(target, 0, 'f', 1);
    out.flush();
    data::CloseMasterConnections();
    return 0;
}
