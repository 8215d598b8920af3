/*
 * Tests work::ExportExchangeWorkbook, which fills a copy of the exchange template workbook with
 * the work database's detail and breakdown records and reports each outcome through the prompter.
 * Each test inserts records through the WorkDatabaseTest fixture, queues the messages it expects
 * on a ScriptedPrompter, writes, and then reads the result back. The checks use FreeXL for cell
 * texts, the raw BIFF COLINFO records for column widths, and a LibreOffice CSV conversion for
 * cells as displayed. Refusal tests check that a failed run leaves any existing output file byte
 * for byte as it was, or creates none. The fixture constructor must run first, because it puts the
 * template into the simulated C: drive's system folder and creates the output folder.
 */
#include "work/ExchangeWorkbook.h"

#include "FreeXlReader.h"
#include "WorkFixture.h"
#include "platform/DriveMap.h"
#include "platform/xls/Biff.h"
#include "platform/xls/CompoundFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gmock/gmock.h>

using namespace zelbor;
using namespace zelbor::test;
using ::testing::ElementsAreArray;

namespace {

const QString templateName = QStringLiteral("内訳書交換書式.xls");
const QString outputPath = QStringLiteral("C:\\ZTK3\\UN\\OUT\\テスト工事.XLS");
const QString finished = QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力終了");

// Sheet column letters to indices from 0.
int column(const char* letters) {
    // Letters count in base 26 with no zero digit, so "AJ" gives 1 * 26 + 10 = 36, and the final
    // minus one gives index 35.
    int index = 0;
    for (const char* c = letters; *c; ++c)
        index = index * 26 + (*c - 'A' + 1);
    return index - 1;
}

// A sheet row as FreeXL reads it: 39 texts, empty where the cell holds nothing.
using Row = QStringList;

Row sheetRow(std::initializer_list<std::pair<const char*, const char*>> cells) {
    // 39 empty texts cover columns A to AM, because column("AM") = 26 + 13 - 1 = 38.
    Row row(39);
    // Every record of the work database below lies under the same 種目 and 科目.
    row[column("A")] = QStringLiteral("建築工事");
    row[column("D")] = QStringLiteral("躯体");
    row[column("E")] = QStringLiteral("（ＲＣ造）");
    // A cell given here replaces the fixed 種目 or 科目 text when it names the same column.
    for (const auto& [letters, value] : cells)
        row[column(letters)] = QString::fromUtf8(value);
    return row;
}

// Failed open or selectSheet checks are recorded without stopping the test, so a broken workbook
// yields an empty or partial list and the row-count assertions report it.
QList<Row> readSheet(const QString& nativePath, int sheet = 0) {
    test::FreeXlReader reader;
    EXPECT_TRUE(reader.open(nativePath).ok());
    EXPECT_TRUE(reader.selectSheet(sheet).ok());
    QList<Row> rows;
    for (int r = 0; r < reader.rowCount(); ++r) {
        Row row;
        // Rows are padded to at least 39 cells, so they compare equal to sheetRow rows even when
        // FreeXL reports fewer columns; a wider sheet makes the rows longer and the comparison
        // fails.
        for (int c = 0; c < std::max(reader.columnCount(), 39); ++c)
            row.append(reader.cellText(r, c).value_or(QString()));
        rows.append(row);
    }
    return rows;
}

// The COLINFO records (column widths and formats) of every sheet of a workbook.
QList<QByteArray> columnInfos(const QString& nativePath) {
    namespace biff = platform::xls::biff;
    // Each step yields nothing when the one before failed, so an unreadable file gives an empty
    // list instead of a crash.
    auto file = platform::xls::CompoundFile::parse(readFile(nativePath));
    const QByteArray* stream = file ? file->rootStream("Workbook") : nullptr;
    const auto records = stream ? biff::splitRecords(*stream) : std::nullopt;
    QList<QByteArray> infos;
    for (const biff::Record& record : records.value_or(QList<biff::Record>{})) {
        if (record.type == biff::type::ColInfo)
            infos.append(record.data.toByteArray());
    }
    return infos;
}

// These names are inserted after the caller's columns, so they override any of the same name; the
// padded 種目 name checks that the export trims it, since column A of sheetRow holds it without
// spaces.
WorkRecord record(QList<int> path, const char* kind, std::optional<QString> childKind,
                  QVariantMap columns = {}) {
    columns.insert(QStringLiteral("種目名称１"), QStringLiteral(" 建築工事  "));
    columns.insert(QStringLiteral("科目名称１"), QStringLiteral("躯体"));
    columns.insert(QStringLiteral("科目名称２"), QStringLiteral("（ＲＣ造）"));
    return {path, QString::fromUtf8(kind), childKind, columns};
}

QVariantMap values(std::initializer_list<std::pair<const char*, QVariant>> pairs) {
    QVariantMap map;
    for (const auto& [name, value] : pairs)
        map.insert(QString::fromUtf8(name), value);
    return map;
}

// Passed as a child kind, this empty text is stored in 下階層データ種別; std::nullopt makes the fixture
// leave that column out so it stays null, as record {1, 1, 8} uses.
const QString none = QString();
const QString breakdown = QStringLiteral("B");

// Detail groups with and without a code, two breakdowns, a detail with a null kind below it,
// and summary records, stored in reverse so only the path numbers can put them in order.
QList<WorkRecord> breakdownStatement() {
    // The expected rows show which records take a row: the continuations of the coded detail {1,
    // 1, 1} and of the coded breakdown {1, 1, 9, 1} take none, while those of the uncoded detail
    // {1, 1, 4} take one each. Breakdown parents, summaries and the null-kind detail take none
    // either.
    QList<WorkRecord> records = {
        record({1}, "S", QStringLiteral("S")),
        record({1, 1}, "S", QStringLiteral("M")),
        record({1, 1, 1}, "M", none,
               values({{"RIBCコード", QStringLiteral("  C1CODE  ")},
                       {"従属行数", 2},
                       {"RIBC細目名称１", QStringLiteral("普通ｺﾝｸﾘｰﾄ")},
                       {"RIBC摘要名称１", QStringLiteral("Ｆｃ＝２１")},
                       {"RIBC単位名称", QStringLiteral("ｍ3")},
                       {"数量", money("1234.5")},
                       {"単価", money("15000")},
                       {"備考１", QStringLiteral(" 備考A ")}})),
        record({1, 1, 2}, "M", none, values({{"摘要１", QStringLiteral("続き")}})),
        record({1, 1, 3}, "M", none, values({{"摘要１", QStringLiteral("続き")}})),
        record({1, 1, 4}, "M", none,
               values({{"従属行数", 2},
                       {"RIBC細目名称１", QStringLiteral("型枠")},
                       {"数量", money("10")},
                       {"単価", money("2500.75")}})),
        record({1, 1, 5}, "M", none, values({{"RIBC摘要名称１", QStringLiteral("続き1")}})),
        record({1, 1, 6}, "M", none, values({{"備考２", QStringLiteral("続き2")}})),
        record({1, 1, 7}, "M", breakdown,
               values({{"RIBC細目名称１", QStringLiteral("外壁")},
                       {"RIBC細目名称２", QStringLiteral(" タイル張り")},
                       {"RIBC摘要名称１", QStringLiteral("45二丁")},
                       {"RIBC摘要名称３", QStringLiteral("目地共")}})),
        record({1, 1, 7, 1}, "B", none,
               values({{"RIBCコード", QStringLiteral("B1CODE")},
                       {"RIBC細目名称１", QStringLiteral("下地")},
                       {"数量", money("0.25")},
                       {"単価", money("999")}})),
        record({1, 1, 7, 2}, "B", none, values({{"単価", money("120.5")}})),
        record({1, 1, 8}, "M", std::nullopt, values({{"RIBC細目名称１", QStringLiteral("無")}})),
        record({1, 1, 9}, "M", breakdown, values({{"RIBC細目名称１", QStringLiteral("内壁")}})),
        record({1, 1, 9, 1}, "B", none,
               values({{"RIBCコード", QStringLiteral("B2CODE")}, {"従属行数", 1}})),
        record({1, 1, 9, 2}, "B", none, values({{"摘要１", QStringLiteral("続き")}})),
        record({2}, "S", QStringLiteral("M")),
    };
    std::reverse(records.begin(), records.end());
    return records;
}

// One entry per sheet row below the header, in path order; each breakdown row repeats its parent's
// names in J, K, M and O and numbers the parent in P, "0001" for the first and "0002" for the
// second.
const QList<Row> expectedRows = {
    sheetRow({{"Q", "普通ｺﾝｸﾘｰﾄ"},
              {"T", "Ｆｃ＝２１"},
              {"W", "ｍ3"},
              {"X", "1234.5"},
              {"Y", "1234.5"},
              {"AJ", "C1CODE"},
              {"AK", "0"},
              {"AL", "備考A"}}),
    sheetRow({{"Q", "型枠"}, {"X", "10"}, {"Y", "10"}, {"AK", "2500.75"}}),
    sheetRow({{"T", "続き1"}, {"X", "0"}, {"Y", "0"}, {"AK", "0"}}),
    sheetRow({{"X", "0"}, {"Y", "0"}, {"AK", "0"}, {"AM", "続き2"}}),
    sheetRow({{"J", "外壁"},
              {"K", "タイル張り"},
              {"M", "45二丁"},
              {"O", "目地共"},
              {"P", "0001"},
              {"Q", "下地"},
              {"X", "0.25"},
              {"Y", "0.25"},
              {"AJ", "B1CODE"},
              {"AK", "0"}}),
    sheetRow({{"J", "外壁"},
              {"K", "タイル張り"},
              {"M", "45二丁"},
              {"O", "目地共"},
              {"P", "0001"},
              {"X", "0"},
              {"Y", "0"},
              {"AK", "120.5"}}),
    sheetRow({{"J", "内壁"}, {"P", "0002"}, {"X", "0"}, {"Y", "0"}, {"AJ", "B2CODE"}, {"AK", "0"}}),
};

// outputPath is the Windows name the code under test gets; output() is where that file lands on
// the host under the test's C: drive folder.
class ExchangeWorkbookTest : public WorkDatabaseTest {
protected:
    ExchangeWorkbookTest() {
        QFile::copy(fixturePath(templateName),
                    onDriveC(QStringLiteral("ZTK3/UN/SYSTEM/")) + templateName);
        QDir().mkpath(onDriveC(QStringLiteral("ZTK3/UN/OUT")));
    }

    QString output() const { return onDriveC(QStringLiteral("ZTK3/UN/OUT/テスト工事.XLS")); }

    // Writes with the given answers to every message; true when the workbook was written.
    static bool write(ScriptedPrompter& script, const QString& path = outputPath) {
        // An empty Progress is passed, so these writes report no steps.
        return work::ExportExchangeWorkbook(path, script, {});
    }
};

TEST_F(ExchangeWorkbookTest, WritesOneRowPerRecordThatNeedsOne) {
    insert(breakdownStatement());
    QList<std::pair<int, int>> steps;
    Progress progress;
    progress.bar = [&](int value, int maximum) { steps.append({value, maximum}); };
    ScriptedPrompter script;
    script.expect({finished, MessageAnswer::Ok, MessageIcon::Information});
    ASSERT_TRUE(work::ExportExchangeWorkbook(outputPath, script, progress));

    const QList<Row> rows = readSheet(output());
    // One extra row for the template header.
    ASSERT_EQ(rows.size(), expectedRows.size() + 1);
    EXPECT_EQ(rows[0].first(), QStringLiteral("種目名称1行目"));
    EXPECT_EQ(rows[0][column("P")], QStringLiteral("別紙明細番号"));
    EXPECT_EQ(rows[0][column("AI")], QStringLiteral("変更10回設計数量"));
    EXPECT_EQ(rows[0][column("AM")], QStringLiteral("備考2"));
    // No header cell of the 39 is empty, so the header spans every column from A to AM.
    EXPECT_EQ(rows[0].count(QString()), 0);
    for (qsizetype i = 0; i < expectedRows.size(); ++i)
        EXPECT_THAT(rows[i + 1], ElementsAreArray(expectedRows[i])) << "sheet row " << i + 2;

    // 13 detail and breakdown records: the bar runs from 0 to all of them.
    ASSERT_FALSE(steps.isEmpty());
    // Only the 13 records of kind M or B count: nine details under {1, 1} and four breakdown
    // records; summaries are not counted.
    EXPECT_EQ(steps.first(), std::make_pair(0, 13));
    EXPECT_EQ(steps.last(), std::make_pair(13, 13));
}

TEST_F(ExchangeWorkbookTest, KeepsTheTemplatesOtherSheetAndColumns) {
    insert(breakdownStatement());
    ScriptedPrompter script;
    script.expect(finished);
    ASSERT_TRUE(write(script));
    const QString templatePath = fixturePath(templateName);
    // Sheet index 1 is the template's second sheet, which must come through unchanged.
    EXPECT_EQ(readSheet(output(), 1), readSheet(templatePath, 1));
    const QList<QByteArray> widths = columnInfos(templatePath);
    // Without this check two empty lists, as columnInfos gives for an unreadable file, would
    // compare equal and pass.
    EXPECT_FALSE(widths.isEmpty());
    EXPECT_EQ(columnInfos(output()), widths);
}

// The first run answers Cancel and must return false with the old bytes intact; the second answers
// Ok and must replace them with a full workbook.
TEST_F(ExchangeWorkbookTest, AsksBeforeReplacingAFile) {
    insert(breakdownStatement());
    writeFile(output(), "old");
    const QString question =
        QStringLiteral("既に") + outputPath + QStringLiteral("は存在します。上書きしますか？");
    {
        ScriptedPrompter script;
        script.expect(
            {question, MessageAnswer::Cancel, MessageIcon::Information, MessageButtons::OkCancel});
        EXPECT_FALSE(write(script));
        EXPECT_EQ(readFile(output()), "old");
    }
    ScriptedPrompter script;
    script.expect({question, MessageAnswer::Ok}).expect(finished);
    EXPECT_TRUE(write(script));
    EXPECT_EQ(readSheet(output()).size(), expectedRows.size() + 1);
}

// The checks run in this order on purpose: the missing folder is tried before any data exists,
// then a database holding only a summary, and only then the template and drive failures with real
// data.
TEST_F(ExchangeWorkbookTest, RefusalsLeaveTheOutputAsItWas) {
    const QString templateCopy = onDriveC(QStringLiteral("ZTK3/UN/SYSTEM/")) + templateName;
    const QString cannotOpen = QStringLiteral("内訳書交換書式のﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙを開けません。\r");
    {
        ScriptedPrompter script;
        script.expect(
            {QStringLiteral("出力先のﾌｫﾙﾀﾞが存在しません。出力先のﾌｫﾙﾀﾞを確認して下さい。"),
             MessageAnswer::Ok, MessageIcon::Error});
        EXPECT_FALSE(write(script, QStringLiteral("C:\\nothere\\x.xls")));
    }
    // A summary whose children would be details, with no detail present, counts as no output data.
    insert({record({1}, "S", QStringLiteral("M"))});
    {
        ScriptedPrompter script;
        script.expect(
            {QStringLiteral("出力ﾃﾞｰﾀがありません。"), MessageAnswer::Ok, MessageIcon::Warning});
        EXPECT_FALSE(write(script));
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
    insert(breakdownStatement());
    writeFile(output(), "old");
    // A missing template, then one that is no workbook.
    QFile::remove(templateCopy);
    // The first pass runs with no template at all; the file written at the end of that pass makes
    // the second pass meet a template that is not a workbook.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScriptedPrompter script;
        script.expect({QStringLiteral("既に"), MessageAnswer::Ok, {}, {}, {}, true})
            .expect({cannotOpen, MessageAnswer::Ok, MessageIcon::Error, {}, {}, true});
        EXPECT_FALSE(write(script));
        EXPECT_EQ(readFile(output()), "old");
        writeFile(templateCopy, "not a workbook");
    }
    // A drive that refuses the save.
    QFile::remove(templateCopy);
    QFile::copy(fixturePath(templateName), templateCopy);
    // Drive C is set so the save fails with the write-protected error that the expected message
    // below includes.
    platform::DriveMap::setDriveFlags(QLatin1Char('C'), true, false, std::nullopt);
    ScriptedPrompter script;
    script.expect({QStringLiteral("既に"), MessageAnswer::Ok, {}, {}, {}, true})
        .expect({QStringLiteral("内訳書交換書式ﾌｧｲﾙを書き込めません。\r") +
                     platform::describe(platform::FileError::WriteProtected),
                 MessageAnswer::Ok,
                 MessageIcon::Error,
                 {},
                 {},
                 true});
    EXPECT_FALSE(write(script));
    EXPECT_EQ(readFile(output()), "old");
}

TEST_F(ExchangeWorkbookTest, NeverWritesOverTheTemplate) {
    insert(breakdownStatement());
    const QString templateCopy = onDriveC(QStringLiteral("ZTK3/UN/SYSTEM/")) + templateName;
    const QByteArray before = readFile(templateCopy);
    ScriptedPrompter script;
    script.expect({QStringLiteral("内訳書交換書式のﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙには出力できません。"
                                  "出力ﾌｧｲﾙ名を変更して下さい。"),
                   MessageAnswer::Ok, MessageIcon::Error});
    // The path differs from the template's name only in letter case, and it is still refused.
    EXPECT_FALSE(write(script, QStringLiteral("c:\\ztk3\\un\\system\\内訳書交換書式.XLS")));
    EXPECT_EQ(readFile(templateCopy), before);
}

TEST_F(ExchangeWorkbookTest, RefusesMoreRowsThanASheetHoldsBeforeWritingAny) {
    // Uncoded details each take a row: one more than the 65,535 rows below the header.
    data::Connection& work = data::workConnection();
    ASSERT_TRUE(work.transaction());
    auto query = work.prepare(QStringLiteral(
        "INSERT INTO 変換ワークTBL (階層コード１, 第１階層１, 第２階層１, データ種別, "
        "下階層データ種別, RIBC細目名称１) VALUES (2, ?, ?, 'M', '', ?)"));
    ASSERT_TRUE(query);
    // Inserting exactly maxRows uncoded details gives one row too many once the header is counted.
    const int records = platform::xls::maxRows;
    for (int i = 0; i < records; ++i) {
        // The index is spread over two levels, so 第１階層１ runs from 1 to 3 and 第２階層１ from 1 to
        // 30000; for example i = 30000 gives the path (2, 1), and no two records share a path.
        query->bindValue(0, 1 + i / 30000);
        query->bindValue(1, 1 + i % 30000);
        query->bindValue(2, QStringLiteral("明細%1").arg(i));
        ASSERT_TRUE(work.run(*query));
    }
    ASSERT_TRUE(work.commit());
    {
        ScriptedPrompter script;
        script.expect(
            {QStringLiteral("出力ﾃﾞｰﾀが多すぎます。内訳書交換書式ﾌｧｲﾙに出力できる明細は65535行ま"
                            "でです。"),
             MessageAnswer::Ok, MessageIcon::Warning});
        EXPECT_FALSE(write(script));
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
    // Removing the last record leaves maxRows - 1 details, which together with the header fill the
    // sheet exactly.
    ASSERT_TRUE(work.execute(QStringLiteral("DELETE FROM 変換ワークTBL WHERE RIBC細目名称１ = ?"),
                             {QStringLiteral("明細%1").arg(records - 1)}));
    ScriptedPrompter script;
    script.expect(finished);
    ASSERT_TRUE(write(script));
    test::FreeXlReader reader;
    ASSERT_TRUE(reader.open(output()).ok());
    EXPECT_EQ(reader.rowCount(), platform::xls::maxRows);
    // The last sheet row holds record records - 2, the highest index still present, because rows
    // follow path order and path order follows i.
    EXPECT_EQ(reader.cellText(platform::xls::maxRows - 1, column("Q")),
              QStringLiteral("明細%1").arg(records - 2));
}

TEST_F(ExchangeWorkbookTest, DefaultPathsFollowTheOutputFolderAndTheHostDrive) {
    // With no output folder stored, the default lies in C:\ZTK3.
    EXPECT_EQ(work::DefaultExchangeWorkbookPath(database),
              QStringLiteral("C:\\ZTK3\\テスト工事.XLS"));
    ASSERT_TRUE(data::managementConnection().execute(
        QStringLiteral("INSERT INTO ＲＩＢＣ出力フォルダ (キー, フォルダ名) VALUES (?, ?)"),
        {1, QStringLiteral("  D:\\出力  ")}));
    // A stored folder is trimmed before the work name and .XLS are added.
    EXPECT_EQ(work::DefaultExchangeWorkbookPath(database),
              QStringLiteral("D:\\出力\\テスト工事.XLS"));
    // The folder row was stored under key 1, so it no longer applies once the session user number
    // is 2, and the default falls back.
    data::session().userNumber = 2;
    EXPECT_EQ(work::DefaultExchangeWorkbookPath(database),
              QStringLiteral("C:\\ZTK3\\テスト工事.XLS"));
    EXPECT_EQ(work::ExchangeTemplatePath(),
              QStringLiteral("C:\\ZTK3\\UN\\SYSTEM\\内訳書交換書式.xls"));
}

TEST_F(ExchangeWorkbookTest, LibreOfficeOpensTheWorkbook) {
    // The test is skipped where soffice is not on PATH.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    insert(breakdownStatement());
    ScriptedPrompter script;
    script.expect(finished);
    ASSERT_TRUE(write(script));

    // Cells as shown: numbers take the template's column formats, codes stay texts.
    const QString folder = server_.home().path();
    QProcess process;
    // A separate user profile under the test home keeps the conversion from using or changing the
    // host's own LibreOffice profile.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder +
                                QStringLiteral("/lo-profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
                                           "true,true"),
                            QStringLiteral("--outdir"), folder, output()});
    // Allows up to three minutes for the conversion.
    ASSERT_TRUE(process.waitForFinished(180000));
    const QByteArray csv = readFile(folder + QStringLiteral("/テスト工事.csv"));
    ASSERT_FALSE(csv.isEmpty()) << process.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(csv).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        // Empty trailing cells and the CR of CR LF line ends are stripped, so the expected lines
        // need no trailing commas.
        while (line.endsWith(u',') || line.endsWith(u'\r'))
            line.chop(1);
    }
    ASSERT_EQ(lines.size(), expectedRows.size() + 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("種目名称1行目,種目名称2行目,")));
    // 1234.5 is shown as "1,234.5", in quotes because the template's format adds a comma.
    EXPECT_EQ(lines[1],
              QStringLiteral("建築工事,,,躯体,（ＲＣ造）,,,,,,,,,,,,普通ｺﾝｸﾘｰﾄ,,,Ｆｃ＝２１,,,"
                             "ｍ3,\"1,234.5\",\"1,234.5\",,,,,,,,,,,C1CODE,0,備考A"));
    // 2500.75 in AK is shown as "2,501", so the template's format for that column rounds to a
    // whole number.
    EXPECT_EQ(lines[2],
              QStringLiteral("建築工事,,,躯体,（ＲＣ造）,,,,,,,,,,,,型枠,,,,,,,10,10,,,,,,"
                             ",,,,,,\"2,501\""));
    // lines[5] is the first breakdown row, where P keeps the leading zeros of "0001" because it is
    // stored as text.
    EXPECT_TRUE(lines[5].contains(QStringLiteral(",0001,下地,")));
}

} // namespace
