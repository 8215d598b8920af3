// Imports generated projects of 10,000 and 100,000 rows and, in the same run, measures the floor
// of the same work: a plain scan of the project's rows, a plain prepared insert of the work rows
// into an empty copy of the template and one set-based indexed UPDATE … FROM for their codes.
// Prints each phase against its floor, the whole import against insert + update (the best of
// three runs of each, in turns), its peak memory, and how the cost per row grows from the small
// project to the large ones.
#include "BenchData.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/samples/ProjectGenerator.h"
#include "import/AssignCodes.h"
#include "import/ConvertProject.h"
#include "import/ImportProject.h"
#include "import/ProjectCheck.h"
#include "import/WorkDatabase.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"
#include "text/TextUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <malloc.h>

using namespace zelbor;

namespace {

QTextStream out(stdout);

// The single classification code used throughout: the master is filled under it, assignment and
// the floor's UPDATE filter on it, and the whole import gets it as its only enabled entry.
constexpr qint16 masterCode = 1;
// How many entries go into each of the two master tables, under one code each.
constexpr int masterEntries = 20000;

// The peak resident memory of the process since the last reset, in MB (Linux: VmHWM, reset
// through clear_refs); 0 where the system does not say.
void resetPeakMemory() {
    // What earlier measurements freed goes back to the system first, so it does not count.
    malloc_trim(0);
    // Writing 5 to clear_refs resets the high-water mark. Where the file cannot be opened the
    // reset is skipped without notice, and the next reading then covers the whole process so far.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Reads the VmHWM line, which the kernel gives in kB. For example, "VmHWM:   123456 kB" keeps the
// first token after the tag, 123456, and divides it by 1024 to give about 120.6 MB. A missing file
// or a missing line gives 0.
double peakMemoryMb() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Wall-clock time of the callable, in seconds, from a monotonic timer with nanosecond readings;
// everything the callable does counts, including any require inside it.
double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Stops the whole benchmark on the first failed step, with exit status 1 and the step's name, so
// no later figure is ever printed from a broken run.
void require(bool ok, const char* what) {
    if (ok)
        return;
    out << "failed: " << what << Qt::endl;
    std::exit(1);
}

// Builds the sandbox under the temporary home: C: maps to home/c, the server is created in
// home/server, and only then is D: mapped, because its target is the root the server reports. The
// session's Windows-style paths resolve through those two mappings. The master connections are
// opened only if the host connections opened.
bool setUpServer(const QString& home) {
    platform::setZtkHome(home);
    QDir().mkpath(home + QStringLiteral("/c/ZTK3"));
    QDir().mkpath(home + QStringLiteral("/server"));
    platform::DriveMap::mapDrive(QLatin1Char('C'), home + QStringLiteral("/c"),
                                 platform::DriveType::Fixed);
    QString error;
    const auto server =
        data::initServer(QStringLiteral("(local)"), home + QStringLiteral("/server"), &error);
    if (!server || !data::ensureHostDatabases(*server, 0, &error))
        return false;
    platform::DriveMap::mapDrive(QLatin1Char('D'), server->root(), platform::DriveType::Fixed);
    data::Session& s = data::session();
    s.serverName = QStringLiteral("(local)");
    s.userNumber = 1;
    s.serverDrive = QStringLiteral("D:\\");
    s.serverRoot = QStringLiteral("D:\\");
    s.hostTopPath = QStringLiteral("C:\\ZTK3");
    s.serverDataFolder = QStringLiteral("ZTK3SVUN\\UN\\DATA\\");
    return data::OpenHostConnections() && data::OpenMasterConnections();
}

// One name master with entries whose texts the generator draws from.
bool fillMaster() {
    // Everything goes in under one transaction; the first failed insert ends the loop and skips
    // the commit, so false comes back.
    data::Connection& master = data::masterConnection();
    // The empty last part gives every fifth entry no part name.
    const QStringList parts{QStringLiteral("外壁"), QStringLiteral("内壁"), QStringLiteral("床"),
                            QStringLiteral("天井"), QStringLiteral("")};
    const QStringList units{QStringLiteral("ｍ2"), QStringLiteral("ｍ"), QStringLiteral("箇所"),
                            QStringLiteral("ｍ3"), QStringLiteral("式")};
    bool ok = master.transaction() &&
              master.execute(QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) "
                                            "VALUES (?, '試験', 1)"),
                             {masterCode});
    // Sixteen placeholders: seven texts, their seven search keys, the classification code and the
    // entry code; the group code and output order are fixed in the statement.
    auto conversion = master.prepare(QStringLiteral(
        "INSERT INTO 変換TBL (R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
        "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, R3_QUELMAR部位名2, R3_QUELMAR名称12, "
        "R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, "
        "R3_分類コード, R3_RIBCコード, R3_グループコード, R3_出力順) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 9999, 0)"));
    auto name = master.prepare(QStringLiteral(
        "INSERT INTO 名称TBL (R2_RIBCコード, R2_細目名称1, R2_細目名称2, R2_細目名称3, "
        "R2_摘要名称1, R2_摘要名称2, R2_摘要名称3, R2_単位名称, R2_グループコード, R2_分類コード) "
        "VALUES (?, ?, '', '', ?, '', '', ?, 9999, ?)"));
    // Either prepare failing leaves ok false, so the loop never runs.
    ok = ok && conversion && name;
    for (int i = 0; ok && i < masterEntries; ++i) {
        // The seven texts in column order: part, name 1, an empty name 2, a summary cycling
        // through 97 values, two empty summaries and the unit. For example, i = 7 gives part 床,
        // 品目7, 仕様7 and unit 箇所.
        const QStringList texts{parts[i % parts.size()],
                                QStringLiteral("品目%1").arg(i),
                                QString(),
                                QStringLiteral("仕様%1").arg(i % 97),
                                QString(),
                                QString(),
                                units[i % units.size()]};
        // Zero-padded to 14 digits, e.g. i = 42 gives 00000000000042; the same code ties the
        // conversion row to its name row.
        const QString code = QStringLiteral("%1").arg(i, 14, 10, QLatin1Char('0'));
        int index = 0;
        for (const QString& text : texts)
            conversion->bindValue(index++, text);
        // The second pass fills the "2" columns with search keys; the floor's UPDATE concatenates
        // these to match work rows.
        for (const QString& text : texts)
            conversion->bindValue(index++, text::GetSrchKey(text));
        conversion->bindValue(index++, masterCode);
        conversion->bindValue(index++, code);
        name->bindValue(0, code);
        name->bindValue(1, texts[1]);
        name->bindValue(2, texts[3]);
        name->bindValue(3, texts[6]);
        name->bindValue(4, masterCode);
        ok = master.run(*conversion) && master.run(*name);
    }
    return ok && master.commit();
}

// Seconds for the three stages run one by one, and for the best whole import.
struct Phases {
    double check = 0;
    double conversion = 0;
    double assignment = 0;
    double whole = 0;
};

// Seconds for the baselines each phase is printed against.
struct Floor {
    double scan = 0;
    double insert = 0;
    double update = 0;
};

// The columns the floor inserts: every column of the work table the conversion writes.
QStringList insertedColumns() {
    QStringList columns;
    for (const data::ColumnDef& column : data::workTableColumns()) {
        if (column.name != QStringLiteral("RIBC分類コード"))
            columns.append(column.name);
    }
    return columns;
}

// The converted rows, read in batches so that a project of a million rows fits in memory; the
// clock runs only while a batch is inserted.
class WorkRowBatches {
public:
    // The select lists the columns in the given order, so value i of a row lines up with
    // placeholder i of the floor's insert. Failing to open or to read ends the run.
    WorkRowBatches(const QString& database, const QStringList& columns) : columns_(columns) {
        require(work_.open(data::session().serverName, database), "open the work database");
        query_ = work_.select(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM 変換ワークTBL"));
        require(query_.has_value(), "read the work rows");
    }

    // Returns up to batchRows rows in a member list that the next call clears, so a batch must be
    // used before asking for the next. An empty list means the rows are exhausted.
    const QList<QVariantList>& next() {
        batch_.clear();
        while (batch_.size() < batchRows && query_->next()) {
            QVariantList row;
            row.reserve(columns_.size());
            for (int i = 0; i < columns_.size(); ++i)
                row.append(query_->value(i));
            batch_.append(std::move(row));
        }
        return batch_;
    }

private:
    static constexpr qsizetype batchRows = 20000;
    QStringList columns_;
    data::Connection work_;
    std::optional<QSqlQuery> query_;
    QList<QVariantList> batch_;
};

// Measures the three baselines: a full read of the project's rows, an insert of the rows already
// converted into convertedWork into a fresh copy of the template, and the UPDATE on that copy. The
// copy is removed at the end, so each call starts again from an empty one.
Floor measureFloor(const QString& projectDatabase, const QString& convertedWork,
                   Prompter& prompter) {
    Floor floor;
    data::Connection project;
    require(project.open(data::session().serverName, projectDatabase), "open the project");
    // Every column of every row is read and its null state checked, so the scan really fetches the
    // values; the count must end above zero, which also proves the project is not empty.
    floor.scan = seconds([&] {
        auto query = project.select(QStringLiteral("SELECT * FROM 内訳明細"));
        require(query.has_value(), "scan the project");
        const int columns = query->record().count();
        qint64 touched = 0;
        while (query->next()) {
            for (int i = 0; i < columns; ++i)
                touched += query->value(i).isNull() ? 0 : 1;
        }
        require(touched > 0, "the project has rows");
    });

    const QStringList columns = insertedColumns();
    // Each call uses the same fixed name; an empty result from createWorkDatabase means the copy
    // was made.
    const import::WorkDatabase empty = import::workDatabaseFor(QStringLiteral("床値"));
    require(!import::createWorkDatabase(empty).has_value(), "copy the template");
    data::Connection work;
    require(work.open(data::session().serverName, empty.name), "open the empty copy");
    // One placeholder per inserted column.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    {
        WorkRowBatches batches(convertedWork, columns);
        require(work.transaction(), "begin");
        std::optional<QSqlQuery> insert;
        // Preparing, running each batch and committing all count toward the insert floor; reading
        // the batches does not.
        floor.insert += seconds([&] {
            insert = work.prepare(
                QStringLiteral("INSERT INTO 変換ワークTBL (") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        });
        require(insert.has_value(), "prepare the insert");
        for (;;) {
            const QList<QVariantList>& rows = batches.next();
            if (rows.isEmpty())
                break;
            floor.insert += seconds([&] {
                for (const QVariantList& row : rows) {
                    for (int i = 0; i < row.size(); ++i)
                        insert->bindValue(i, row[i]);
                    require(work.run(*insert), "insert");
                }
            });
        }
        // The prepared statement is released before the commit, which is timed as well.
        insert.reset();
        floor.insert += seconds([&] { require(work.commit(), "commit"); });
    }
    // The master is attached so that the UPDATE can reach its conversion table under the qualified
    // name.
    require(work.attachDatabase(data::names::conversionMaster), "attach the master");
    const QString conversions =
        data::qualifiedName(data::names::conversionMaster, QStringLiteral("変換TBL"));
    // Sets both code columns of each work row from the conversion entry whose concatenated name
    // keys, concatenated summary keys and unit key equal the row's search columns. The unary + on
    // the classification column keeps SQLite from using that column for an index lookup.
    floor.update = seconds([&] {
        require(work.execute(
                    QStringLiteral("UPDATE 変換ワークTBL SET RIBC分類コード = t.R3_分類コード, "
                                   "RIBCコード = t.R3_RIBCコード FROM ") +
                        conversions +
                        QStringLiteral(
                            " AS t WHERE CAST(t.R3_QUELMAR部位名2 || t.R3_QUELMAR名称12 || "
                            "t.R3_QUELMAR名称22 AS TEXT) = 名称検索用 AND CAST(t.R3_QUELMAR摘要12 "
                            "|| t.R3_QUELMAR摘要22 || t.R3_QUELMAR摘要32 AS TEXT) = 摘要検索用 AND "
                            "t.R3_QUELMAR単位2 = 単位検索用 AND +t.R3_分類コード = ?"),
                    {masterCode}),
                "set-based update");
    });
    // Closed before the copy is removed.
    work.close();
    import::removeWorkDatabase(empty, prompter);
    return floor;
}

// One project size's results: phase and floor times, peak memory, and the detail counts from the
// summary.
struct Run {
    qint64 rows = 0;
    double peakMb = 0; // during the whole import
    int rounds = 1;    // of the whole import and its floor, the best of each kept
    qint64 details = 0;
    qint64 withCode = 0;
    Phases phases;
    Floor floor;
};

// Generates a project with a fixed seed and a 90 % master share, times check, conversion and
// assignment on their own work database, and then times the whole import in rounds. The floor is
// taken between conversion and assignment, because it reads the converted rows.
Run measure(qint64 rowCount) {
    Run run;
    const QString name = QStringLiteral("試験物件%1").arg(rowCount);
    data::samples::GeneratorOptions options;
    options.name = name;
    options.rows = rowCount;
    options.seed = 7;
    options.masterSharePercent = 90;
    QString error;
    const auto generated = data::samples::generateProject(options, &error);
    require(generated.has_value(), "generate the project");
    run.rows = generated->rows;
    const QString projectDatabase = data::session().projectDatabase(name);
    require(bench::capUnitPrices(projectDatabase), "cap the unit prices");
    bench::Answers answers;

    // The phases one by one, on a work database of their own.
    const import::WorkDatabase phases = import::workDatabaseFor(name + QStringLiteral("_段階"));
    require(!import::createWorkDatabase(phases).has_value(), "create the work database");
    run.phases.check = seconds([&] {
        const auto outcome = import::checkProject(
            {projectDatabase, phases.name, 1, import::QuantityRounding::HalfUp}, answers, {});
        require(outcome.completed && outcome.level < 2, "check");
    });
    run.phases.conversion = seconds([&] {
        require(import::convertProject(
                    {projectDatabase, phases.name, {}, 1, import::QuantityRounding::HalfUp},
                    answers, {})
                    .ok,
                "convert");
    });
    run.floor = measureFloor(projectDatabase, phases.name, answers);
    // assignCodes works on the global work connection, so it is opened here and closed right
    // after.
    require(data::OpenWorkConnection(phases.name), "open the work connection");
    run.phases.assignment = seconds([&] {
        require(
            import::assignCodes(data::masterConnection(), data::workConnection(), {masterCode}, {}),
            "assign codes");
    });
    data::CloseWorkConnection();

    // The whole import as the window runs it, in turns with the floor: the machine is shared, so
    // the best of each is compared (once for a million rows, which takes minutes).
    run.rounds = rowCount > 200000 ? 1 : 3;
    import::ImportOutcome outcome;
    for (int round = 0; round < run.rounds; ++round) {
        if (round > 0) {
            // The first round keeps the floor measured above; later rounds measure it again before
            // their import and keep each part's minimum.
            const Floor again = measureFloor(projectDatabase, phases.name, answers);
            run.floor.scan = std::min(run.floor.scan, again.scan);
            run.floor.insert = std::min(run.floor.insert, again.insert);
            run.floor.update = std::min(run.floor.update, again.update);
        }
        // A fresh work database per round, e.g. round 2 of the 10,000-row project imports into
        // 試験物件10000_全体2.
        const QString work = name + QStringLiteral("_全体%1").arg(round);
        // Reset just before the import, so each reading covers that import alone; the highest over
        // all rounds is kept.
        resetPeakMemory();
        const double whole = seconds([&] {
            outcome = import::importProject(
                {name, work, {{masterCode, true}}, 1, import::QuantityRounding::HalfUp}, answers,
                {});
        });
        run.peakMb = std::max(run.peakMb, peakMemoryMb());
        require(outcome.finished, "import");
        run.phases.whole = round == 0 ? whole : std::min(run.phases.whole, whole);
    }
    require(outcome.finished, "import");
    // The details are counted from the last round's work database.
    const auto summary = import::summarizeWork(outcome.workDatabase);
    require(summary.has_value(), "summarize");
    run.details = summary->details;
    run.withCode = summary->detailsWithCode;
    return run;
}

// Phase name left-aligned in 12 columns, both times in 7 columns with two decimals, then the ratio
// of import to floor.
QString line(const char* phase, double import, double floor, const char* what) {
    return QStringLiteral("  %1 %2 s  %3 s  %4   (floor: %5)")
        .arg(QString::fromUtf8(phase), -12)
        .arg(import, 7, 'f', 2)
        .arg(floor, 7, 'f', 2)
        .arg(import / floor, 5, 'f', 2)
        .arg(QString::fromUtf8(what));
}

// Prints one size's table and returns seconds per row, which main compares across sizes.
double report(const Run& run) {
    const Phases& p = run.phases;
    const Floor& f = run.floor;
    // Integer percentage, e.g. 9,500 coded details of 10,000 gives 95; no details gives 0.
    out << QStringLiteral("Import of %1 project rows: %2 details, %3 with a code (%4 %)")
               .arg(run.rows)
               .arg(run.details)
               .arg(run.withCode)
               .arg(run.details ? 100 * run.withCode / run.details : 0)
        << Qt::endl
        << QStringLiteral("  phase         import    floor    ratio") << Qt::endl
        << line("check", p.check, f.scan, "one scan of 内訳明細") << Qt::endl
        << line("conversion", p.conversion, f.insert, "prepared insert of the work rows")
        << Qt::endl
        << line("assignment", p.assignment, f.update, "one UPDATE … FROM through the index")
        << Qt::endl;
    // The whole import is compared against insert plus update only; the scan floor is left out.
    const double floor = f.insert + f.update;
    out << QStringLiteral("  whole import %1 s against insert + update %2 s: ratio %3 "
                          "(target at most 2; best of %4 each)")
               .arg(p.whole, 0, 'f', 2)
               .arg(floor, 0, 'f', 2)
               .arg(p.whole / floor, 0, 'f', 2)
               .arg(run.rounds)
        << Qt::endl
        << QStringLiteral("  cost %1 µs a row (floor %2 µs), peak memory %3 MB")
               .arg(1e6 * p.whole / double(run.rows), 0, 'f', 1)
               .arg(1e6 * floor / double(run.rows), 0, 'f', 1)
               .arg(run.peakMb, 0, 'f', 0)
        << Qt::endl;
    return p.whole / double(run.rows);
}

} // namespace

// `bench_import [SMALL LARGE] [--million]`: the million-row project only when asked (or with
// BENCH_IMPORT_MILLION=1 in the environment), since it takes minutes.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    require(home.isValid() && setUpServer(home.path()), "set up a server");
    require(fillMaster(), "fill the master");
    // Arguments after the program name. --million is removed wherever it stands, and the rest are
    // taken as the small and large sizes, defaulting to 10,000 and 100,000.
    QStringList sizes = application.arguments().mid(1);
    const bool million = sizes.removeAll(QStringLiteral("--million")) > 0 ||
                         qEnvironmentVariableIntValue("BENCH_IMPORT_MILLION") == 1;
    QList<qint64> rows{sizes.value(0, QStringLiteral("10000")).toLongLong(),
                       sizes.value(1, QStringLiteral("100000")).toLongLong()};
    if (million)
        rows.append(1000000);
    // Each later size's cost is divided by the first's: e.g. 120 µs a row against 100 µs prints
    // 1.20.
    QList<double> costs;
    for (const qint64 count : rows)
        costs.append(report(measure(count)));
    out << QStringLiteral("Cost per row against %1 rows (linear growth is 1):").arg(rows[0]);
    for (qsizetype i = 1; i < rows.size(); ++i)
        out << QStringLiteral("  %1 rows %2").arg(rows[i]).arg(costs[i] / costs[0], 0, 'f', 2);
    out << Qt::endl;
    data::CloseMasterConnections();
    return 0;
}
