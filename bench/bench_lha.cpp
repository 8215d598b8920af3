// Packs and extracts generated inputs with our LHA library and, in the same run, with jlha and
// lhasa, and prints sizes, times and the ratios against their targets.
#include "platform/Cp932.h"
#include "platform/lha/ArchiveLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

// Runs per step; bestTime keeps the fastest.
constexpr int rounds = 3;

QTextStream out(stdout);

const QStringList words{
    QStringLiteral("コンクリート"), QStringLiteral("型枠"),   QStringLiteral("鉄筋"),
    QStringLiteral("足場"),         QStringLiteral("掘削"),   QStringLiteral("埋戻し"),
    QStringLiteral("基礎"),         QStringLiteral("仕上"),   QStringLiteral("塗装"),
    QStringLiteral("防水"),         QStringLiteral("普通"),   QStringLiteral("ポンプ打設"),
    QStringLiteral("ＲＣ造"),       QStringLiteral("地上"),   QStringLiteral("鉄骨"),
    QStringLiteral("溶接"),         QStringLiteral("ボルト"), QStringLiteral("モルタル"),
    QStringLiteral("左官"),         QStringLiteral("内装"),   QStringLiteral("外装"),
    QStringLiteral("建具"),         QStringLiteral("ガラス"), QStringLiteral("金物"),
    QStringLiteral("工事"),         QStringLiteral("の"),     QStringLiteral("を"),
    QStringLiteral("に"),           QStringLiteral("は"),     QStringLiteral("、"),
    QStringLiteral("。"),           QStringLiteral("施工"),   QStringLiteral("範囲"),
    QStringLiteral("図面"),         QStringLiteral("仕様書"), QStringLiteral("材料"),
    QStringLiteral("搬入"),         QStringLiteral("養生"),   QStringLiteral("清掃"),
    QStringLiteral("検査"),         QStringLiteral("現場"),   QStringLiteral("管理"),
};

// Joins a random number of words between minimum and maximum inclusive; a minimum of 0 can give an
// empty text.
QString phrase(QRandomGenerator& random, int minimum, int maximum) {
    QString text;
    const int count = minimum + static_cast<int>(random.bounded(maximum - minimum + 1));
    for (int i = 0; i < count; ++i)
        text += words[random.bounded(words.size())];
    return text;
}

// A conversion-master-like SQLite file: name master rows with 69-character codes, names, units.
void makeDatabase(const QString& path, qint64 targetSize) {
    // A fixed seed, so every run packs the same file.
    QRandomGenerator random(20240401);
    {
        // The braces end db and query before removeDatabase, since Qt's connection should no
        // longer be in use when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral(
            "CREATE TABLE 名称TBL (R3_コード TEXT PRIMARY KEY, R3_分類コード INTEGER, "
            "R3_細目名称1 TEXT, R3_細目名称2 TEXT, R3_摘要名称1 TEXT, R3_摘要名称2 TEXT, "
            "R3_単位 TEXT, R3_単価 REAL, R3_検索キー TEXT)"));
        const QStringList units{QStringLiteral("ｍ３"), QStringLiteral("ｍ２"),
                                QStringLiteral("ｍ"),   QStringLiteral("ｔ"),
                                QStringLiteral("式"),   QStringLiteral("か所")};
        const QString tokenLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        qint64 row = 0;
        // The size on disk is checked only between batches of 5,000 rows, so the file can pass the
        // target by up to a batch.
        while (QFileInfo(path).size() < targetSize) {
            db.transaction();
            query.prepare(QStringLiteral("INSERT INTO 名称TBL VALUES (?,?,?,?,?,?,?,?,?)"));
            for (int i = 0; i < 5000; ++i, ++row) {
                // 2 + 2 + 5 + 5 digits make 14 characters; four letter tokens of 3 to 8
                // characters, each padded with '0' to 11, add 44; and the 11-digit row number adds
                // 11, for 69 in all.
                QString code = QStringLiteral("%1%2%3%4")
                                   .arg(random.bounded(1, 21), 2, 10, QLatin1Char('0'))
                                   .arg(random.bounded(1, 11), 2, 10, QLatin1Char('0'))
                                   .arg(random.bounded(1, 200), 5, 10, QLatin1Char('0'))
                                   .arg(row % 100000, 5, 10, QLatin1Char('0'));
                for (int token = 0; token < 4; ++token) {
                    QString text;
                    for (int k = 0, n = static_cast<int>(random.bounded(3, 9)); k < n; ++k)
                        text += tokenLetters[random.bounded(tokenLetters.size())];
                    code += text.leftJustified(11, QLatin1Char('0'));
                }
                // The running row number makes every key unique, so the primary key never rejects
                // a row.
                code += QStringLiteral("%1").arg(row, 11, 10, QLatin1Char('0'));
                const QString name = phrase(random, 1, 3);
                query.addBindValue(code);
                query.addBindValue(static_cast<int>(random.bounded(1, 30)));
                query.addBindValue(name);
                query.addBindValue(phrase(random, 0, 2));
                query.addBindValue(phrase(random, 0, 3));
                query.addBindValue(phrase(random, 0, 2));
                query.addBindValue(units[random.bounded(units.size())]);
                query.addBindValue(static_cast<double>(random.bounded(100000)) / 100.0);
                query.addBindValue(name);
                query.exec();
            }
            db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
}

// Japanese text in CP932 with CR LF, like the system's CSV lists.
void makeText(const QString& path, qsizetype size) {
    QRandomGenerator random(5);
    QByteArray data;
    while (data.size() < size) {
        QString line = phrase(random, 5, 25);
        if (random.bounded(3) == 0)
            line += QStringLiteral("　%1").arg(random.bounded(1, 100000));
        data += zelbor::platform::cp932::encode(line + QStringLiteral("\r\n"));
    }
    writeFile(path, data.left(size));
}

// Uniform random bytes, which do not compress.
void makeRandom(const QString& path, qsizetype size) {
    QRandomGenerator random(9);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = static_cast<char>(random.bounded(256));
    writeFile(path, data);
}

// The best of a few runs, in seconds; a negative time when the step failed.
double bestTime(const std::function<bool()>& step) {
    double best = -1;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (best < 0 || seconds < best)
            best = seconds;
    }
    return best;
}

// Runs the tool in the given folder with LANG set; waiting gives up after 600,000 ms (ten
// minutes), and a timeout or a non-zero exit code counts as failure.
bool runTool(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// Hands a whole command line to the library; 0 is success, and its output is dropped.
bool ours(const QString& commandLine) {
    QString output;
    return zelbor::lha::archiveLibrary().execute(commandLine, output) == 0;
}

// Quotes a path so that spaces in it do not split the command line.
QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// A time of -1 means not measured or failed; a packed size of 0 means no archive was made.
struct Row {
    QString input;
    qint64 size = 0;
    qint64 oursPacked = 0;
    qint64 jlhaPacked = 0;
    double oursPack = -1;
    double jlhaPack = -1;
    double oursExtract = -1;
    double lhasaExtract = -1;
};

// Packs with our library and, when it is on the PATH, with jlha; then extracts our archive with
// our library and, when found, with lhasa, so both extractors read the same archive. Each pack
// round first deletes its archive so it starts from nothing.
Row measure(const QString& folder, const QString& name) {
    Row row;
    row.input = name;
    const QString input = folder + QLatin1Char('/') + name;
    row.size = QFileInfo(input).size();
    const QString oursArchive = folder + QStringLiteral("/ours-") + name + QStringLiteral(".lzh");
    const QString jlhaArchive = folder + QStringLiteral("/jlha-") + name + QStringLiteral(".lzh");
    row.oursPack = bestTime([&] {
        QFile::remove(oursArchive);
        return ours(QStringLiteral("a -r ") + quoted(oursArchive) + QLatin1Char(' ') +
                    quoted(input));
    });
    row.oursPacked = QFileInfo(oursArchive).size();
    if (!QStandardPaths::findExecutable(QStringLiteral("jlha")).isEmpty()) {
        row.jlhaPack = bestTime([&] {
            QFile::remove(jlhaArchive);
            // jlha runs inside the folder and gets the bare file name, while our library gets full
            // paths.
            return runTool(QStringLiteral("jlha"), {QStringLiteral("ao5"), jlhaArchive, name},
                           folder);
        });
        row.jlhaPacked = QFileInfo(jlhaArchive).size();
    }
    const QString oursOut = folder + QStringLiteral("/out-ours");
    const QString lhasaOut = folder + QStringLiteral("/out-lhasa");
    // The output folders are shared by all rounds, so each extraction writes over the last.
    QDir().mkpath(oursOut);
    QDir().mkpath(lhasaOut);
    row.oursExtract = bestTime([&] {
        return ours(QStringLiteral("e ") + quoted(oursArchive) + QLatin1Char(' ') +
                    quoted(oursOut));
    });
    if (!QStandardPaths::findExecutable(QStringLiteral("lhasa")).isEmpty()) {
        row.lhasaExtract = bestTime([&] {
            return runTool(QStringLiteral("lhasa"),
                           {QStringLiteral("-xfw=") + lhasaOut, oursArchive}, folder);
        });
    }
    return row;
}

// Gives n/a when the figures are missing, else the value with three decimals and whether it meets
// the target: e.g. 1.005 against at most 1.01 gives "1.005 ok  ".
QString ratioText(double value, bool known, double target, bool atMost) {
    if (!known)
        return QStringLiteral("   n/a");
    const bool met = atMost ? value <= target : value >= target;
    return QStringLiteral("%1 %2")
        .arg(value, 6, 'f', 3)
        .arg(met ? QStringLiteral("ok  ") : QStringLiteral("MISS"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    out << "Generating inputs in " << folder.path() << " ..." << Qt::endl;
    // Inputs of 20 MB, 5 MB and 1 MB.
    makeDatabase(folder.filePath(QStringLiteral("master.db")), 20'000'000);
    makeText(folder.filePath(QStringLiteral("text.txt")), 5'000'000);
    makeRandom(folder.filePath(QStringLiteral("random.bin")), 1'000'000);

    QList<Row> rows;
    for (const QString& name :
         {QStringLiteral("master.db"), QStringLiteral("text.txt"), QStringLiteral("random.bin")})
        rows.append(measure(folder.path(), name));

    out << "\nLHA archives (best of " << rounds
        << " runs; times include reading and writing files,\n"
        << "and for jlha and lhasa starting their process)\n\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg(QStringLiteral("input"), -11)
               .arg(QStringLiteral("size"), 10)
               .arg(QStringLiteral("ours"), 10)
               .arg(QStringLiteral("jlha"), 10)
               .arg(QStringLiteral("pack ours"), 10)
               .arg(QStringLiteral("pack jlha"), 10)
               .arg(QStringLiteral("ext ours"), 10)
               .arg(QStringLiteral("ext lhasa"), 10);
    for (const Row& row : rows) {
        auto seconds = [](double value) {
            return value < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 s").arg(value, 0, 'f', 3);
        };
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(row.input, -11)
                   .arg(row.size, 10)
                   .arg(row.oursPacked, 10)
                   .arg(row.jlhaPacked, 10)
                   .arg(seconds(row.oursPack), 10)
                   .arg(seconds(row.jlhaPack), 10)
                   .arg(seconds(row.oursExtract), 10)
                   .arg(seconds(row.lhasaExtract), 10);
    }
    out << "\nRatios (target)\n";
    for (const Row& row : rows) {
        // The jlha ratios need both its archive size and its pack time.
        const bool withJlha = row.jlhaPacked > 0 && row.jlhaPack > 0;
        out << row.input << ":\n";
        out << "  packed size ours / original    "
            << QString::number(100.0 * row.oursPacked / row.size, 'f', 1) << " %\n";
        // For the random input only the growth is printed, since packing cannot shrink it.
        if (row.input == QLatin1String("random.bin")) {
            out << "  stored, not grown: archive - original = " << row.oursPacked - row.size
                << " bytes (header and end mark)\n";
            continue;
        }
        out << "  size ours / jlha   (<= 1.010)  "
            << ratioText(static_cast<double>(row.oursPacked) / std::max<qint64>(1, row.jlhaPacked),
                         withJlha, 1.01, true)
            << "\n";
        // A speed ratio, so jlha's time comes first: 3.0 s against our 1.2 s gives 2.5, which
        // meets 2.
        out << "  pack speed ours / jlha (>= 2)  "
            << ratioText(row.jlhaPack / row.oursPack, withJlha, 2.0, false) << "\n";
        out << "  extract time ours / lhasa (<= 1.2) "
            << ratioText(row.oursExtract / row.lhasaExtract, row.lhasaExtract > 0, 1.2, true)
            << "\n";
    }
    return 0;
}
