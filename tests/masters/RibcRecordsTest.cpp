/*
 * Checks how RIBC code files are opened and read one record at a time. OpenRibcFile gives either a
 * source or a message with an icon. Each source returns records from next() until it reports End
 * or Incomplete, and progressMaximum says how far the reading will go. The helpers drain a source
 * into lists of field strings, so CSV and workbook fixtures can be compared directly. The cases
 * cover CSV quoting, blank lines, records split across lines, the first sheet of a workbook up to
 * its first empty code, and files that are refused with a reason.
 */
#include "masters/RibcRecords.h"

#include "TempHome.h"
#include "WorkbookFixtures.h"
#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::masters;

namespace {

// Calls next() until it returns anything but Record, so the list holds only records that were read
// in full. The Read value that ended the loop goes to last when one is given, which lets callers
// tell End from Incomplete.
QList<RibcRecord> readAll(RibcRecordSource& source, RibcRecordSource::Read* last = nullptr) {
    QList<RibcRecord> records;
    RibcRecord record;
    RibcRecordSource::Read read;
    while ((read = source.next(record)) == RibcRecordSource::Read::Record)
        records.append(record);
    if (last)
        *last = read;
    return records;
}

// Turns each record into a plain QStringList so that results from different file kinds compare
// with ==. An open failure fails the test with the reader's message and gives an empty list. When
// maximum is given, it gets progressMaximum before any record is read.
QList<QStringList> readFixture(const QString& name, int* maximum = nullptr) {
    OpenedRibcFile file = OpenRibcFile(test::fixturePath(name));
    EXPECT_TRUE(file.source) << file.message.toStdString();
    if (!file.source)
        return {};
    if (maximum)
        *maximum = file.source->progressMaximum();
    QList<QStringList> records;
    for (const RibcRecord& record : readAll(*file.source))
        records.append(QStringList(record.fields.begin(), record.fields.end()));
    return records;
}

} // namespace

TEST(RibcRecords, CsvFixtureGivesItsRecordsAsWritten) {
    OpenedRibcFile file = OpenRibcFile(test::fixturePath(QStringLiteral("ribc-codes-small.csv")));
    ASSERT_TRUE(file.source);
    // For this CSV, progressMaximum equals the record count of 33, and the last record's position
    // is 33 as well.
    EXPECT_EQ(file.source->progressMaximum(), 33);
    const QList<RibcRecord> records = readAll(*file.source);
    ASSERT_EQ(records.size(), 33);
    EXPECT_EQ(records.last().position, 33);
    // Every second field in this fixture is exactly 69 characters long.
    for (const RibcRecord& record : records)
        EXPECT_EQ(record.fields[1].size(), 69) << record.fields[1].toStdString();
    // Unquoted values lose their leading and trailing blanks, as the raw text in the comments on
    // the right shows.
    EXPECT_EQ(records[1].fields[8], QStringLiteral("ｍ2"));    // " ｍ2 "
    EXPECT_EQ(records[6].fields[3], QStringLiteral("基礎部")); // "  基礎部"
    EXPECT_EQ(records[10].fields[2], QStringLiteral("ポンプ圧送"));
    EXPECT_EQ(records[14].fields[0], QStringLiteral("15"));
    // A value with a comma inside comes back whole, so one comma in the data does not start a new
    // field.
    EXPECT_EQ(records[19].fields[3], QStringLiteral("柱,梁"));
    EXPECT_EQ(records[19].fields[5], QStringLiteral("ＳＳ４００,ＳＮ４９０Ｂ"));
    EXPECT_EQ(records[19].fields[8], QStringLiteral("ｔ"));
    EXPECT_EQ(records[28].fields[6], QStringLiteral("H'=1100"));
    EXPECT_EQ(records[31].fields[8], QStringLiteral("100"));
}

// Each case feeds raw bytes straight to RibcCsvReader. Values form one stream and every nine of
// them make a record, so line ends only separate values and blank lines add nothing.
TEST(RibcRecords, CsvValuesFormAStreamNineToARecord) {
    struct Case {
        const char* name;
        QByteArray text;
        QList<QStringList> records;
        RibcRecordSource::Read end;
    };
    // Builds the nine expected fields, letting only the first and the last differ.
    const auto record = [](const char* first, const char* last) {
        return QStringList{QString::fromUtf8(first), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d"),      QStringLiteral("e"), QStringLiteral("f"),
                           QStringLiteral("g"),      QStringLiteral("h"), QString::fromUtf8(last)};
    };
    // In the quoted case, the blanks outside the quotes around the first value are dropped, while
    // the blanks inside the quoted last value are kept. The last case ends after three values of
    // the second record, so only the first record is returned and the end is Incomplete rather
    // than End.
    const Case cases[] = {
        {"empty file", "", {}, RibcRecordSource::Read::End},
        {"two records, blank lines between and after",
         "1,b,c,d,e,f,g,h,i\r\n\r\n  \r\n2,b,c,d,e,f,g,h,j\r\n\r\n",
         {record("1", "i"), record("2", "j")},
         RibcRecordSource::Read::End},
        {"a record over two lines, LF only, no final line end",
         "1,b,c,d\ne,f,g,h,i",
         {record("1", "i")},
         RibcRecordSource::Read::End},
        {"quotes keep commas and blanks inside, \"\" is a quote",
         " \"1, \"\"x\"\"\" ,b,c,d,e,f,g,h,\" i \"",
         {record("1, \"x\"", " i ")},
         RibcRecordSource::Read::End},
        {"the file ends inside the second record",
         "1,b,c,d,e,f,g,h,i\r\n2,b,c\r\n",
         {record("1", "i")},
         RibcRecordSource::Read::Incomplete},
    };
    for (const Case& c : cases) {
        RibcCsvReader reader(c.text);
        RibcRecordSource::Read end;
        const QList<RibcRecord> records = readAll(reader, &end);
        ASSERT_EQ(records.size(), c.records.size()) << c.name;
        for (qsizetype i = 0; i < records.size(); ++i)
            EXPECT_EQ(QStringList(records[i].fields.begin(), records[i].fields.end()), c.records[i])
                << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
}

TEST(RibcRecords, WorkbookGivesTheFirstSheetUpToTheFirstEmptyCodeAsTheCsvDoes) {
    int maximum = 0;
    const QList<QStringList> workbook =
        readFixture(QStringLiteral("ribc-codes-small.xls"), &maximum);
    // The maximum is 34 for 33 records: it is the last row number read, not the record count.
    EXPECT_EQ(maximum, 34); // rows 2 to 34; B35 is blank, row 36 is never read
    EXPECT_EQ(workbook, readFixture(QStringLiteral("ribc-codes-small.csv")));
    ASSERT_EQ(workbook.size(), 33);
    EXPECT_EQ(workbook[31][8], QStringLiteral("100"));

    // A workbook with no records still opens without error. It reports a maximum of 0 and End on
    // the first call.
    const OpenedRibcFile empty =
        OpenRibcFile(test::fixturePath(QStringLiteral("内訳書交換書式.xls")));
    ASSERT_TRUE(empty.source);
    EXPECT_EQ(empty.source->progressMaximum(), 0);
    RibcRecord record;
    EXPECT_EQ(empty.source->next(record), RibcRecordSource::Read::End);
}

TEST(RibcRecords, WorkbooksOfEverySpreadsheetGiveTheRecordsItShows) {
    // The expected records come from the first rich table as shown. The loop skips the header row
    // 0 and stops at the first row whose second cell is empty, which leaves 11 records. Every
    // spreadsheet variant must read as exactly these, with a maximum of 12 because the header
    // takes the first row.
    const QList<QStringList> shown = test::shownCells(test::richCodeTables().first());
    QList<QStringList> expected;
    for (qsizetype row = 1; row < shown.size() && !shown[row][1].isEmpty(); ++row)
        expected.append(shown[row]);
    ASSERT_EQ(expected.size(), 11);
    for (const QString& table : test::richCodeTables()) {
        int maximum = 0;
        EXPECT_EQ(readFixture(table, &maximum), expected) << table.toStdString();
        EXPECT_EQ(maximum, 12) << table.toStdString();
    }
}

// Only the endings .csv, .xls and .xlsx are recognised. Letter case and the directory part make no
// difference, and .xlsm counts as Other.
TEST(RibcRecords, KindFollowsTheEndingInAnyCase) {
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("C:\\a\\codes.CSV")), RibcFileKind::Csv);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.Csv")), RibcFileKind::Csv);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.xLs")), RibcFileKind::Workbook);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.xlsx")), RibcFileKind::OpenXmlWorkbook);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.XLSX")), RibcFileKind::OpenXmlWorkbook);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.xlsm")), RibcFileKind::Other);
    EXPECT_EQ(ribcFileKindOf(QStringLiteral("codes.txt")), RibcFileKind::Other);
}

TEST(RibcRecords, FilesThatCannotBeReadAreToldWhy) {
    test::TempHome home;
    // CSV text saved under a workbook ending is refused with a warning instead of being read as
    // CSV.
    const QString text = home.path() + QStringLiteral("/text.XLS");
    test::writeFile(text, "1,2,3\r\n");
    struct Case {
        QString path;
        QString message;
        MessageIcon icon;
    };
    const QString textAsXlsx = home.path() + QStringLiteral("/text.xlsx");
    test::writeFile(textAsXlsx, "1,2,3\r\n");
    // A missing file gives an Error whose text is the path, then \r, then the not-found text. An
    // unreadable workbook gives a Warning with notACodeTableMessage, and an old-format book adds a
    // second line after another \r.
    const Case cases[] = {
        {home.path() + QStringLiteral("/none.csv"),
         home.path() + QStringLiteral("/none.csv\rファイルが見つかりません。"), MessageIcon::Error},
        {home.path() + QStringLiteral("/none.xls"),
         home.path() + QStringLiteral("/none.xls\rファイルが見つかりません。"), MessageIcon::Error},
        {text, notACodeTableMessage, MessageIcon::Warning},
        {textAsXlsx, notACodeTableMessage, MessageIcon::Warning},
        {test::fixturePath(QStringLiteral("xls/codes-rich-gnumeric-biff7.xls")),
         notACodeTableMessage +
             QStringLiteral("\r古い形式のブックは読めません。.xls (BIFF8) か .xlsx の形式で保存し"
                            "直して下さい。 (BIFF5/BIFF7)"),
         MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        const OpenedRibcFile file = OpenRibcFile(c.path);
        EXPECT_FALSE(file.source);
        EXPECT_EQ(file.message, c.message);
        EXPECT_EQ(file.icon, c.icon);
    }
}
