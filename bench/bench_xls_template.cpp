// Fills the exchange-workbook template with 30,000 rows of 39 columns and compares the time
// with FreeXL reading the result and, where installed, LibreOffice converting the same sheet.
#include "FreeXlReader.h"
#include "platform/xls/XlsTemplateWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <variant>

using namespace zelbor::platform::xls;

namespace {

// Makes every value of a header row plus 30,000 rows of 39 columns before any clock starts. It
// then times XlsTemplateWriter filling the template and saving, and times FreeXL reading every
// cell of the result. Where soffice is found, it also times LibreOffice converting the same values
// from CSV, minus its start-up. The exit status is 0 only when FreeXL finds a value in as many
// cells as were written, 30,001 × 39 = 1,170,039.
constexpr int rowCount = 30000;
constexpr int columnCount = 39;
// Zero-based column indices: 23 to 34 inclusive are twelve number columns.
constexpr int firstNumberColumn = 23; // X
constexpr int lastNumberColumn = 34;  // AI
constexpr int codeColumn = 35;        // AJ
constexpr int priceColumn = 36;       // AK

using Value = std::variant<QString, double>;

const QStringList words = {
    QStringLiteral("普通ｺﾝｸﾘｰﾄ"), QStringLiteral("鉄筋"),           QStringLiteral("型枠"),
    QStringLiteral("ＲＣ造"),     QStringLiteral("基礎部・地中梁"), QStringLiteral("打放し"),
    QStringLiteral("Ｆｃ＝２１"), QStringLiteral("ポンプ圧送"),     QStringLiteral("㎡"),
    QStringLiteral("地上３階"),   QStringLiteral("柱,梁"),          QStringLiteral("ＳＤ２９５Ａ"),
};

Value cellValue(int row, int column) {
    if (row == 0)
        return QStringLiteral("見出し%1").arg(column + 1);
    if (column >= firstNumberColumn && column <= lastNumberColumn)
        return (row * 31 + column) * 0.125;
    if (column == priceColumn)
        return row % 3 ? 0.0 : row * 10.5;
    if (column == codeColumn)
        return QStringLiteral("%1").arg(qint64(row) * 7919, 14, 10, QLatin1Char('0')) +
               QStringLiteral("FOOTING0000CONCRETE000");
    // Names repeat as they do in an estimate; every fifth column carries the row number.
    const QString name = words[(row / 7 + column) % words.size()] + words[column % words.size()];
    // Row 7, column 0: words[1] + words[0] is 鉄筋普通ｺﾝｸﾘｰﾄ, and since column 0 is a multiple of 5 it
    // becomes 鉄筋普通ｺﾝｸﾘｰﾄ7.
    return column % 5 == 0 ? name + QString::number(row) : name;
}

double seconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e9;
}

// The sheet's values, made before any clock starts.
std::vector<Value> sheetValues() {
    std::vector<Value> values;
    // Row-major: the value of row r, column c sits at r·39 + c, the index writeWorkbook and
    // writeCsv read back.
    values.reserve(std::size_t(rowCount + 1) * columnCount);
    for (int row = 0; row <= rowCount; ++row) {
        for (int column = 0; column < columnCount; ++column)
            values.push_back(cellValue(row, column));
    }
    return values;
}

// Numbers go through setNumber and text through setText. The first failed status stops the fill
// without saving.
bool writeWorkbook(const std::vector<Value>& values, const QString& templatePath,
                   const QString& output) {
    XlsTemplateWriter writer;
    if (!writer.open(templatePath).ok())
        return false;
    for (int row = 0; row <= rowCount; ++row) {
        for (int column = 0; column < columnCount; ++column) {
            const Value& value = values[std::size_t(row) * columnCount + column];
            const WorkbookStatus status =
                std::holds_alternative<double>(value)
                    ? writer.setNumber(row, column, std::get<double>(value))
                    : writer.setText(row, column, std::get<QString>(value));
            if (!status.ok())
                return false;
        }
    }
    return writer.save(output).ok();
}

// Reads every cell; returns how many hold a value.
qint64 readWorkbook(const QString& path) {
    zelbor::test::FreeXlReader reader;
    if (!reader.open(path).ok())
        return -1;
    qint64 values = 0;
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = 0; column < reader.columnCount(); ++column)
            values += reader.cellText(row, column).has_value();
    }
    return values;
}

// rows is inclusive of the heading row, so rows = 1 writes two lines. Numbers keep 15 significant
// digits, and text is wrapped in double quotes.
void writeCsv(const std::vector<Value>& values, const QString& path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    for (int row = 0; row <= rows; ++row) {
        QStringList fields;
        for (int column = 0; column < columnCount; ++column) {
            const Value& value = values[std::size_t(row) * columnCount + column];
            fields.append(std::holds_alternative<double>(value)
                              ? QString::number(std::get<double>(value), 'g', 15)
                              : u'"' + std::get<QString>(value) + u'"');
        }
        out << fields.join(u',') << '\n';
    }
}

// Seconds LibreOffice takes to convert a CSV to .xls, start-up included; negative on failure.
double convertWithLibreOffice(const QString& soffice, const QString& folder, const QString& csv) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/lo-profile"),
         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"),
         QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"),
         QStringLiteral("--outdir"), folder + QStringLiteral("/lo"), csv});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    const QString output = folder + QStringLiteral("/lo/") + QFileInfo(csv).completeBaseName() +
                           QStringLiteral(".xls");
    return QFileInfo::exists(output) ? seconds(timer) : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString templatePath =
        QStringLiteral(ZELBOR_FIXTURES_DIR) + QStringLiteral("/内訳書交換書式.xls");
    const QString output = folder.path() + QStringLiteral("/exchange.xls");

    out << "Exchange workbook: " << rowCount << " rows x " << columnCount
        << " columns into the .xls template" << Qt::endl;
    const std::vector<Value> values = sheetValues();
    QElapsedTimer timer;
    timer.start();
    if (!writeWorkbook(values, templatePath, output)) {
        out << "  writing failed" << Qt::endl;
        return 1;
    }
    const double ours = seconds(timer);
    out << QStringLiteral("  ours:         %1 s, %2 rows/s, %3 MB")
               .arg(ours, 0, 'f', 2)
               .arg(rowCount / ours, 0, 'f', 0)
               .arg(QFileInfo(output).size() / 1e6, 0, 'f', 1)
        << Qt::endl;

    timer.restart();
    const qint64 valuesRead = readWorkbook(output);
    const double freexl = seconds(timer);
    out << QStringLiteral("  FreeXL read:  %1 s (%2 values; ours / FreeXL %3)")
               .arg(freexl, 0, 'f', 2)
               .arg(valuesRead)
               .arg(ours / freexl, 0, 'f', 2)
        << Qt::endl;

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        out << "  LibreOffice not installed: no comparison" << Qt::endl;
        return valuesRead == qint64(values.size()) ? 0 : 1;
    }
    const QString oneRow = folder.path() + QStringLiteral("/start-up.csv");
    const QString sheet = folder.path() + QStringLiteral("/sheet.csv");
    writeCsv(values, oneRow, 1);
    writeCsv(values, sheet, rowCount);
    convertWithLibreOffice(soffice, folder.path(), oneRow); // creates the profile
    // The second one-row run meets an existing profile, so it measures start-up alone.
    const double startUp = convertWithLibreOffice(soffice, folder.path(), oneRow);
    const double libreOffice = convertWithLibreOffice(soffice, folder.path(), sheet);
    if (startUp < 0 || libreOffice < 0) {
        out << "  LibreOffice conversion failed" << Qt::endl;
        return 1;
    }
    // Start-up removed: 4.0 s in all with 1.5 s start-up leaves 2.5 s of sheet work.
    const double sheetWork = libreOffice - startUp;
    out << QStringLiteral("  LibreOffice:  %1 s (start-up %2 s, sheet work %3 s)")
               .arg(libreOffice, 0, 'f', 2)
               .arg(startUp, 0, 'f', 2)
               .arg(sheetWork, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("  ratio ours / LibreOffice sheet work: %1 (target under 0.20); "
                          "ours / LibreOffice in all: %2")
               .arg(ours / sheetWork, 0, 'f', 3)
               .arg(ours / libreOffice, 0, 'f', 3)
        << Qt::endl;
    // The exit status rests on FreeXL's count alone, not on LibreOffice's timing.
    return valuesRead == qint64(values.size()) ? 0 : 1;
}
