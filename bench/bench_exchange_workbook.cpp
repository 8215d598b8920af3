// Writes the exchange workbook of a work database of about 60,000 records and compares the time
// with FreeXL reading the written workbook back.
#include "FreeXlReader.h"
#include "data/Connections.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "platform/DriveMap.h"
#include "platform/Home.h"
#include "work/ExchangeWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace zelbor;

namespace {

constexpr int summaryBlocks = 500;  // 5 種目 × 10 科目 × 10 集計
// Per block: one summary, 96 details, and four breakdowns under each of the 8 twelfth details, 129
// records in all, so 64,500 in total.
constexpr int detailsPerBlock = 96; // with breakdowns, about 120 records per block

// Answers every message with OK and keeps the text of the last one, which is printed when the
// export fails.
class Silent : public Prompter {
public:
    MessageAnswer ask(const Message& message) override {
        last = message.text;
        return MessageAnswer::Ok;
    }
    QString last;
};

double seconds(const QElapsedTimer& timer) {
    // Converts the timer's nanoseconds to seconds.
    return timer.nsecsElapsed() / 1e9;
}

// A home with drive C: (the host, with the template) and D: (the server), and a work database
// open on workConnection.
bool prepareInstallation(const QString& home) {
    // Each file copy must succeed, or setup returns false. That includes the template fixture.
    platform::setZtkHome(home);
    const QString driveC = home + QStringLiteral("/c");
    QDir().mkpath(driveC + QStringLiteral("/ZTK3/UN/SYSTEM"));
    QDir().mkpath(driveC + QStringLiteral("/ZTK3/UN/OUT"));
    const QString templateName = QStringLiteral("内訳書交換書式.xls");
    if (!QFile::copy(QStringLiteral(ZELBOR_FIXTURES_DIR "/") + templateName,
                     driveC + QStringLiteral("/ZTK3/UN/SYSTEM/") + templateName))
        return false;
    platform::DriveMap::mapDrive(QLatin1Char('C'), driveC, platform::DriveType::Fixed);
    const auto server =
        data::initServer(QStringLiteral("(local)"), home + QStringLiteral("/server"));
    if (!server)
        return false;
    platform::DriveMap::mapDrive(QLatin1Char('D'), server->root(), platform::DriveType::Fixed);
    data::Session& s = data::session();
    s.serverName = QStringLiteral("(local)");
    s.userNumber = 1;
    // The session's paths use the mapped drive letters D: and C:, not the folders under the
    // temporary home.
    s.serverDrive = s.serverRoot = QStringLiteral("D:\\");
    s.hostTopPath = QStringLiteral("C:\\ZTK3");

    const QString database = QStringLiteral("C30R_ベンチ");
    const QString folder = server->root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/");
    // The work database is made by copying the server's work database files under a new name, then
    // attaching the copy and opening it as the work connection.
    for (const QString& extension : {QStringLiteral(".MDF"), QStringLiteral(".LDF")}) {
        if (!QFile::copy(folder + QStringLiteral("DB/C30R_RIBC変換ワーク") + extension,
                         folder + QStringLiteral("DATA/") + database + extension))
            return false;
    }
    const QString files = folder + QStringLiteral("DATA/") + database;
    return server->attach(database, files + QStringLiteral(".MDF"),
                          files + QStringLiteral(".LDF")) &&
           data::OpenWorkConnection(database);
}

// Summary levels 1 to 3, details at level 4: every third detail heads a coded group with one
// subordinate record, every twelfth has a breakdown of four records at level 5.
int generateRecords() {
    data::Connection& work = data::workConnection();
    // One statement with 20 placeholders is prepared once and reused for every row.
    auto insert = work.prepare(QStringLiteral(
        "INSERT INTO 変換ワークTBL (階層コード１, 第１階層１, 第２階層１, 第３階層１, 第４階層１, "
        "第５階層１, データ種別, 下階層データ種別, 従属行数, 種目名称１, 科目名称１, 集計名称１, "
        "RIBC細目名称１, RIBC細目名称２, RIBC摘要名称１, RIBC単位名称, 数量, 単価, RIBCコード, "
        "備考１) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // All inserts run in one transaction, which is committed only after every row has been added.
    if (!insert || !work.transaction())
        return -1;
    int records = 0;
    const auto add = [&](QList<int> path, const char* kind, const char* childKind, int dependents,
                         const QString& code, int serial) {
        // The level is the path length. resize pads the path with zeros to five entries, so the
        // deeper level columns hold 0.
        const int level = int(path.size());
        path.resize(5);
        const QVariantList values = {
            level,
            path[0],
            path[1],
            path[2],
            path[3],
            path[4],
            QString::fromLatin1(kind),
            QString::fromLatin1(childKind),
            dependents,
            QStringLiteral("建築工事 %1").arg(path[0]),
            QStringLiteral("躯体 %1").arg(path[1]),
            QStringLiteral("基礎 %1").arg(path[2]),
            QStringLiteral("普通ｺﾝｸﾘｰﾄ %1").arg(serial),
            QStringLiteral("ポンプ打設"),
            QStringLiteral("Ｆｃ＝２１ Ｓ１８"),
            QStringLiteral("ｍ3"),
            qint64(serial % 997) * 12500,
            qint64(serial % 89) * 150000,
            code,
            serial % 5 ? QString() : QStringLiteral("別途"),
        };
        for (qsizetype i = 0; i < values.size(); ++i)
            insert->bindValue(int(i), values[i]);
        ++records;
        return work.run(*insert);
    };
    bool ok = true;
    for (int block = 0; block < summaryBlocks && ok; ++block) {
        // For example, block 237 gives s = 3, k = 4, g = 8.
        const int s = 1 + block / 100, k = 1 + block / 10 % 10, g = 1 + block % 10;
        ok = add({s, k, g}, "S", "M", 0, QString(), block);
        for (int d = 1; d <= detailsPerBlock && ok; ++d) {
            const int serial = block * 1000 + d;
            // Details 1, 4, 7, … get a 14-digit serial followed by a fixed 20-character tail as
            // their code, and claim one dependent record.
            const bool coded = d % 3 == 1;
            const QString code =
                coded ? QStringLiteral("%1SITE0000CONCRETE000").arg(serial, 14, 10, QChar(u'0'))
                      : QString();
            // Every twelfth detail becomes a header of kind M with child kind B, followed by four
            // B records at level 5.
            if (d % 12 == 0) {
                ok = add({s, k, g, d}, "M", "B", 0, QString(), serial);
                for (int b = 1; b <= 4 && ok; ++b)
                    ok = add({s, k, g, d, b}, "B", "", 0, b == 1 ? code : QString(), serial + b);
            } else {
                ok = add({s, k, g, d}, "M", "", coded ? 1 : 0, code, serial);
            }
        }
    }
    // Returns -1 if any insert or the commit fails. Otherwise it returns the number of records.
    return ok && work.commit() ? records : -1;
}

// Reads every cell; returns how many rows hold a value in column A.
int readBack(const QString& path) {
    test::FreeXlReader reader;
    if (!reader.open(path).ok())
        return -1;
    int rows = 0;
    // Fetches every cell so that the timing covers a full read, but counts a row only when its
    // column-A cell has a value. If the open fails, the result is -1.
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = 0; column < reader.columnCount(); ++column) {
            const auto text = reader.cellText(row, column);
            rows += column == 0 && text.has_value();
        }
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    // The temporary home is removed when it goes out of scope at the end of main.
    QTemporaryDir home;
    if (!prepareInstallation(home.path())) {
        out << "setting up the work database failed" << Qt::endl;
        return 1;
    }
    const int records = generateRecords();
    if (records < 0) {
        out << "generating the records failed" << Qt::endl;
        return 1;
    }
    out << "Exchange workbook of a work database with " << records << " records" << Qt::endl;

    Silent prompter;
    const QString output = QStringLiteral("C:\\ZTK3\\UN\\OUT\\ベンチ.XLS");
    QElapsedTimer timer;
    timer.start();
    // Only the export call is timed.
    const bool written = work::ExportExchangeWorkbook(output, prompter, {});
    const double ours = seconds(timer);
    if (!written) {
        out << "  writing failed: " << prompter.last << Qt::endl;
        return 1;
    }
    // The output path uses drive C:. localPath turns it into the file under the temporary home, so
    // FreeXL and QFileInfo can reach it.
    const QString local = platform::DriveMap::localPath(output);
    timer.restart();
    const int rows = readBack(local) - 1; // without the header
    const double freexl = seconds(timer);
    out << QStringLiteral("  ours:         %1 s, %2 rows, %3 rows/s, %4 records/s, %5 MB")
               .arg(ours, 0, 'f', 2)
               .arg(rows)
               .arg(rows / ours, 0, 'f', 0)
               .arg(records / ours, 0, 'f', 0)
               .arg(QFileInfo(local).size() / 1e6, 0, 'f', 1)
        << Qt::endl;
    // A ratio above 1 means writing took longer than FreeXL took to read the file back.
    out << QStringLiteral("  FreeXL read:  %1 s (ours / FreeXL %2)")
               .arg(freexl, 0, 'f', 2)
               .arg(ours / freexl, 0, 'f', 2)
        << Qt::endl;
    data::CloseWorkConnection();
    // Exits 0 only if at least one data row was read back.
    return rows > 0 ? 0 : 1;
}
