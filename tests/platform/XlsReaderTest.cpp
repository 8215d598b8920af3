#include "platform/xls/XlsReader.h"

#include "TempHome.h"
#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;
using namespace zelbor::platform::xls;

namespace {

const QString codesWorkbook = QStringLiteral("ribc-codes-small.xls");

// The records of the code table's CSV twin, each value trimmed (only commas are ever quoted).
QList<QStringList> csvRecords() {
    QList<QStringList> records;
    const QString text =
        cp932::decode(test::readFile(test::fixturePath(QStringLiteral("ribc-codes-small.csv"))));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields;
        const QStringList pieces = line.split(u'"');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i % 2 == 1) {
                fields.last() += pieces[i];
                continue;
            }
            const QStringList parts = pieces[i].split(u',');
            for (qsizetype j = 0; j < parts.size(); ++j) {
                if (j == 0 && !fields.isEmpty())
                    fields.last() += parts[j];
                else
                    fields.append(parts[j]);
            }
        }
        for (QString& field : fields)
            field = field.trimmed();
        records.append(fields);
    }
    return records;
}

// Rows from the second on, columns A to I, up to the first row whose B holds no value.
QList<QStringList> readCodeRecords(const XlsReader& reader) {
    QList<QStringList> records;
    for (int row = 1; reader.cellText(row, 1).has_value(); ++row) {
        QStringList fields;
        for (int column = 0; column < 9; ++column)
            fields.append(reader.cellText(row, column).value_or(QString()).trimmed());
        records.append(fields);
    }
    return records;
}

} // namespace

TEST(XlsReader, ReadsTheCodeTableAsTheSpreadsheetShowsIt) {
    XlsReader reader;
    ASSERT_TRUE(reader.open(test::fixturePath(codesWorkbook)).ok());
    EXPECT_EQ(reader.sheetNames(),
              QStringList({QStringLiteral("複合単価ｺｰﾄﾞTBL"), QStringLiteral("参考")}));

    const QList<QStringList> records = readCodeRecords(reader);
    EXPECT_EQ(records, csvRecords());
    ASSERT_EQ(records.size(), 33);
    EXPECT_EQ(records[0][0], QStringLiteral("1"));
    EXPECT_EQ(records[31][8], QStringLiteral("100"));
    EXPECT_EQ(records[19][3], QStringLiteral("柱,梁"));
    EXPECT_EQ(records[28][6], QStringLiteral("H'=1100"));

    // Row 35: B is a BLANK record (no value), C holds text; row 36 lies beyond the end.
    EXPECT_EQ(reader.cellText(34, 1), std::nullopt);
    EXPECT_EQ(reader.cellText(34, 2), QStringLiteral("（以下余白）"));
    EXPECT_EQ(reader.cellText(35, 0), QStringLiteral("35"));
    EXPECT_EQ(reader.rowCount(), 36);
    EXPECT_EQ(reader.cellText(reader.rowCount(), 0), std::nullopt);
    EXPECT_EQ(reader.cellText(0, 1), QStringLiteral("複合単価ｺｰﾄﾞ"));
}

TEST(XlsReader, ReadsAnotherSheetOnlyWhenAsked) {
    XlsReader reader;
    ASSERT_TRUE(reader.open(test::fixturePath(codesWorkbook)).ok());
    for (int row = 0; row < reader.rowCount(); ++row)
        EXPECT_FALSE(reader.cellText(row, 1).value_or(QString()).contains(u"SHEET2"));
    ASSERT_TRUE(reader.selectSheet(1).ok());
    bool decoySeen = false;
    for (int row = 0; row < reader.rowCount(); ++row)
        decoySeen = decoySeen || reader.cellText(row, 1).value_or(QString()).contains(u"SHEET2");
    EXPECT_TRUE(decoySeen);
    EXPECT_EQ(reader.selectSheet(2).error, WorkbookError::NoSuchSheet);
}

TEST(XlsReader, ShowsNumbersAndDatesOfTheTemplate) {
    XlsReader reader;
    ASSERT_TRUE(reader.open(test::fixturePath(QStringLiteral("内訳書交換書式.xls"))).ok());
    ASSERT_TRUE(reader.selectSheet(1).ok());
    const QStringList expected = {
        QStringLiteral("値"),        QStringLiteral("2"), QStringLiteral("2024/04/01"),
        QStringLiteral("1234567.5"), QString(),           QStringLiteral("ＲＣ造　地上３階"),
        QStringLiteral("1.2345678")};
    for (int row = 0; row < expected.size(); ++row) {
        if (!expected[row].isNull()) { // B5 holds a formula, which FreeXL does not read
            EXPECT_EQ(reader.cellText(row, 1), expected[row]) << row;
        }
    }
}

TEST(XlsReader, RefusesWhatIsNoWorkbook) {
    test::TempHome home;
    const QString text = home.path() + QStringLiteral("/renamed.xls");
    test::writeFile(text, "No,Code\r\n1,ABC\r\n");
    XlsReader reader;
    EXPECT_EQ(reader.open(text).error, WorkbookError::NotAWorkbook);
    EXPECT_EQ(reader.sheetNames(), QStringList());
    EXPECT_EQ(reader.cellText(0, 0), std::nullopt);

    const WorkbookStatus missing = reader.open(home.path() + QStringLiteral("/none.xls"));
    EXPECT_EQ(missing.error, WorkbookError::FileError);
    EXPECT_EQ(missing.fileError, FileError::NotFound);
    EXPECT_EQ(reader.open(QStringLiteral("Q:\\codes.xls")).fileError, FileError::DeviceUnavailable);
}

TEST(XlsReader, FormatsNumbersLikeTheGeneralFormat) {
    const std::pair<double, const char*> cases[] = {
        {100, "100"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {1234567.5, "1234567.5"},
        {1.2345678, "1.2345678"},
        {-0.0, "0"},
        {1e20, "1E+20"},
        {123456789012345.0, "123456789012345"},
        {0.000012, "1.2E-05"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(generalNumberText(value), QLatin1String(text)) << value;
}
