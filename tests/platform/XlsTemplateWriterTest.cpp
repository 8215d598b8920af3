/*
 * Tests XlsTemplateWriter, which opens a template .xls, takes cell values for one of its sheets
 * and saves a new file; each test opens, sets texts and numbers, then saves. Output is checked two
 * ways: FreeXlReader reads the cells back into a Grid, and load splits the Workbook stream into
 * records per substream so record bytes before and after can be compared. FilledTemplate writes
 * 300 rows in SetUp, giving its tests one shared output; other tests cover replaced cells,
 * string-table splitting, refused values, failed saves and a LibreOffice round trip when
 * LibreOffice is installed.
 */
#include "platform/xls/XlsTemplateWriter.h"

#include "FreeXlReader.h"
#include "TempHome.h"
#include "platform/FileServices.h"
#include "platform/xls/Biff.h"
#include "platform/xls/CellText.h"
#include "platform/xls/CompoundFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::platform;
using namespace zelbor::platform::xls;
namespace type = biff::type;

namespace {

const QString templateName = QStringLiteral("内訳書交換書式.xls");
// Zero-based column indices: X is 23, AI 34 and AJ 35; 39 header columns reach AM.
constexpr int columnX = 23;
constexpr int columnAI = 34;
constexpr int columnAJ = 35;
constexpr int headerColumns = 39;

// A workbook's Workbook stream cut into its records and substreams (globals first).
struct LoadedWorkbook {
    CompoundFile file;
    // The Workbook stream's bytes; every record offset indexes into them.
    QByteArray stream;
    QList<biff::Record> records;
    // Substreams from a BOF to its matching EOF, globals at index 0 and the sheets after it in
    // stream order.
    QList<QList<biff::Record>> substreams;

    // Index 0 is the globals; an index past the substreams is not checked.
    QList<biff::Record> ofType(int substream, quint16 recordType) const {
        QList<biff::Record> found;
        for (const biff::Record& record : substreams[substream]) {
            if (record.type == recordType)
                found.append(record);
        }
        return found;
    }
};

LoadedWorkbook load(const QString& path) {
    LoadedWorkbook workbook;
    // value() throws when the file does not parse, so load is used only on files that do.
    workbook.file = CompoundFile::parse(test::readFile(path)).value();
    workbook.stream = *workbook.file.rootStream(QByteArrayLiteral("Workbook"));
    workbook.records = biff::splitRecords(workbook.stream).value();
    // depth counts nested BOF and EOF pairs, so a BOF inside a sheet stays in that sheet's list
    // instead of starting a new one; records before the first BOF are dropped.
    int depth = 0;
    for (const biff::Record& record : workbook.records) {
        if (record.type == type::Bof && depth++ == 0)
            workbook.substreams.append(QList<biff::Record>());
        if (depth > 0)
            workbook.substreams.last().append(record);
        // EOF is appended before depth drops, so each list ends with its own EOF.
        if (record.type == type::Eof)
            --depth;
    }
    return workbook;
}

// Each kept record becomes "type:data", so comparing lists checks types, contents and order but
// not offsets, which shift when the string table changes size.
QList<QByteArray> recordBytes(const QList<biff::Record>& records, bool (*keep)(quint16)) {
    QList<QByteArray> bytes;
    for (const biff::Record& record : records) {
        if (keep(record.type))
            bytes.append(QByteArray::number(record.type) + ':' + record.data.toByteArray());
    }
    return bytes;
}

// The record types of a sheet's cell table; FORMULA is not among them, and
// KeepsFormulasAndNumbersOfTheSheetItFills checks it survives unchanged.
bool isCellTableRecord(quint16 recordType) {
    switch (recordType) {
    case type::Dimensions:
    case type::Row:
    case type::Blank:
    case type::MulBlank:
    case type::Number:
    case type::Rk:
    case type::MulRk:
    case type::LabelSst:
        return true;
    default:
        return false;
    }
}

// The cell records of a sheet by position: record type and XF.
QMap<QPair<int, int>, QPair<quint16, quint16>> cellRecords(const QList<biff::Record>& records) {
    QMap<QPair<int, int>, QPair<quint16, quint16>> cells;
    for (const biff::Record& record : records) {
        // Every cell record starts with its row and then its column; for MULRK and MULBLANK that
        // column is the first of a run.
        const int row = biff::readU16(record.data, 0);
        const int first = record.data.size() >= 4 ? biff::readU16(record.data, 2) : 0;
        // A run holds one entry per cell, 6 bytes (XF and RK value) for MULRK or 2 (XF) for
        // MULBLANK, then a 2-byte last column, hence size − 2: a MULBLANK of three cells has 12
        // data bytes, with entries at 4, 6 and 8 for columns first to first + 2.
        if (record.type == type::MulRk || record.type == type::MulBlank) {
            const int width = record.type == type::MulRk ? 6 : 2;
            for (qsizetype at = 4; at + width <= record.data.size() - 2; at += width)
                cells[{row, first + int(at - 4) / width}] = {record.type,
                                                             biff::readU16(record.data, at)};
        } else if (isCellTableRecord(record.type) && record.type != type::Row &&
                   record.type != type::Dimensions) {
            // Single cell records keep their XF at data offset 4; ROW and DIMENSIONS carry no
            // cell.
            cells[{row, first}] = {record.type, biff::readU16(record.data, 4)};
        }
    }
    return cells;
}

using Grid = QMap<QPair<int, int>, QString>;

// Every value of the selected sheet as the reader shows it.
Grid readGrid(const QString& path, int sheet = 0) {
    // The file is read back through test::FreeXlReader, a reader separate from the writer and from
    // XlsReader.
    test::FreeXlReader reader;
    const WorkbookStatus status = reader.open(path);
    // EXPECT rather than ASSERT because the function returns a value; a failed open gives an empty
    // grid that the callers' comparisons then report.
    EXPECT_TRUE(status.ok()) << describe(status).toStdString();
    EXPECT_TRUE(reader.selectSheet(sheet).ok());
    Grid grid;
    for (int row = 0; row < reader.rowCount(); ++row) {
        for (int column = 0; column < reader.columnCount(); ++column) {
            // Only cells with a value enter the grid; an empty text is a value and enters as an
            // empty string.
            if (const std::optional<QString> text = reader.cellText(row, column))
                grid[{row, column}] = *text;
        }
    }
    return grid;
}

// Full-width, half-width and symbol characters; 柱,梁 holds a comma, which the LibreOffice CSV
// comparison has to quote.
const QStringList japaneseWords = {
    QStringLiteral("普通ｺﾝｸﾘｰﾄ"), QStringLiteral("ＲＣ造　地上３階"),
    QStringLiteral("鉄筋"),       QStringLiteral("型枠～　打放し"),
    QStringLiteral("㎡"),         QStringLiteral("基礎部・地中梁"),
    QStringLiteral("Ｆｃ＝２１"), QStringLiteral("H'=1100"),
    QStringLiteral("柱,梁"),
};

// Fills the template's Sheet1 the way the exchange workbook is filled: a header row of 39
// texts, then rows of Japanese texts, numbers in X to AI and AK, digit-only codes in AJ.
class FilledTemplate : public ::testing::Test {
protected:
    // SetUp writes header row 0 and 300 data rows, then saves once; every TEST_F reads that one
    // output.
    void SetUp() override {
        output = home.path() + QStringLiteral("/out.xls");
        XlsTemplateWriter writer;
        ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
        for (int column = 0; column < headerColumns; ++column)
            put(writer, 0, column, QStringLiteral("見出し%1").arg(column + 1));
        for (int row = 1; row <= rows; ++row) {
            for (int column = 0; column < columnX; ++column)
                put(writer, row, column,
                    japaneseWords[(row + column) % japaneseWords.size()] +
                        QString::number(row % 7));
            for (int column = columnX; column <= columnAI; ++column)
                put(writer, row, column, (row * 37 + column) * (column % 2 ? 1.5 : 0.125) - 50);
            // Codes are 14-digit texts padded with zeros, row 1 giving 00000000007919, and have to
            // stay text.
            put(writer, row, columnAJ,
                QStringLiteral("%1").arg(qint64(row) * 7919, 14, 10, QLatin1Char('0')));
            // Column AK holds 0 on two rows of every three and 1234567.891 on the third.
            put(writer, row, columnAJ + 1, row % 3 ? 0 : 1234567.891);
            put(writer, row, columnAJ + 2, QStringLiteral("備考") + QString::number(row));
        }
        ASSERT_TRUE(writer.save(output).ok());
    }

    void put(XlsTemplateWriter& writer, int row, int column, const QString& text) {
        ASSERT_TRUE(writer.setText(row, column, text).ok());
        expected[{row, column}] = text;
    }
    void put(XlsTemplateWriter& writer, int row, int column, double value) {
        ASSERT_TRUE(writer.setNumber(row, column, value).ok());
        // A number is expected to read back in its general form, exactly as generalNumberText
        // renders it.
        expected[{row, column}] = generalNumberText(value);
    }

    static constexpr int rows = 300;
    test::TempHome home;
    QString output;
    Grid expected;
};

} // namespace

TEST_F(FilledTemplate, ReadsBackWithFreeXl) {
    const Grid grid = readGrid(output);
    // Equal sizes mean no cell outside the written ones shows a value.
    EXPECT_EQ(grid.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ASSERT_EQ(grid.value(it.key()), it.value()) << it.key().first << ',' << it.key().second;
}

TEST_F(FilledTemplate, KeepsEverythingOutsideTheCellsOfSheet1) {
    LoadedWorkbook before = load(test::fixturePath(templateName));
    LoadedWorkbook after = load(output);
    // The globals and the template's two sheets.
    ASSERT_EQ(after.substreams.size(), 3);

    // The other root streams, whose names begin with control characters, must come through byte
    // for byte.
    for (const QByteArray& name :
         {QByteArrayLiteral("\x01") + "CompObj", QByteArrayLiteral("\x01") + "Ole",
          QByteArrayLiteral("\x05") + "SummaryInformation",
          QByteArrayLiteral("\x05") + "DocumentSummaryInformation"}) {
        ASSERT_TRUE(after.file.rootStream(name)) << name.toStdString();
        EXPECT_EQ(*after.file.rootStream(name), *before.file.rootStream(name));
    }

    // Globals may differ only in the string table, its CONTINUE and EXTSST records, and
    // BOUNDSHEET, whose sheet offsets move.
    const auto globalsKept = [](quint16 t) {
        return t != type::Sst && t != type::Continue && t != type::ExtSst && t != type::BoundSheet;
    };
    EXPECT_EQ(recordBytes(after.substreams[0], globalsKept),
              recordBytes(before.substreams[0], globalsKept));
    // Sheet 1 keeps every record outside its cell table.
    const auto sheetKept = [](quint16 t) { return !isCellTableRecord(t); };
    EXPECT_EQ(recordBytes(after.substreams[1], sheetKept),
              recordBytes(before.substreams[1], sheetKept));
    // The template's ten COLINFO records survive.
    EXPECT_EQ(after.ofType(1, type::ColInfo).size(), 10);
    EXPECT_EQ(after.ofType(1, 0x0041).size(), 1); // the frozen pane
    const auto everything = [](quint16) { return true; };
    // Sheet 2 is not filled, so it is kept whole.
    EXPECT_EQ(recordBytes(after.substreams[2], everything),
              recordBytes(before.substreams[2], everything));

    // Each BOUNDSHEET points at its sheet's BOF in the new stream.
    const QList<biff::Record> boundSheets = after.ofType(0, type::BoundSheet);
    ASSERT_EQ(boundSheets.size(), 2);
    // The offset in each BOUNDSHEET's first four data bytes must equal the offset of its sheet's
    // BOF record.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(biff::readU32(boundSheets[i].data, 0), after.substreams[i + 1].first().offset);

    const Grid sheet2 = readGrid(output, 1);
    EXPECT_EQ(sheet2, readGrid(test::fixturePath(templateName), 1));
    EXPECT_EQ(sheet2.value({3, 1}), QStringLiteral("1234567.5"));
}

TEST_F(FilledTemplate, CellsTakeTheTemplateFormatsAndCodesStayText) {
    const LoadedWorkbook after = load(output);
    const auto cells = cellRecords(after.substreams[1]);
    // The XF indices the template gives its header, quantity, text and price columns.
    constexpr quint16 headerXf = 24;
    constexpr quint16 quantityXf = 21;
    constexpr quint16 textXf = 22;
    constexpr quint16 priceXf = 23;
    EXPECT_EQ(cells.value({0, 0}), qMakePair(type::LabelSst, headerXf));
    EXPECT_EQ(cells.value({0, columnAJ}), qMakePair(type::LabelSst, headerXf));
    for (int row = 1; row <= rows; ++row) {
        EXPECT_EQ(cells.value({row, columnX}).second, quantityXf);
        EXPECT_EQ(cells.value({row, columnAI}).second, quantityXf);
        // The digit-only codes are LABELSST records with the text XF, not numbers.
        EXPECT_EQ(cells.value({row, columnAJ}), qMakePair(type::LabelSst, textXf)) << row;
        EXPECT_EQ(cells.value({row, columnAJ + 1}).second, priceXf);
    }
    const biff::Record dimensions = after.ofType(1, type::Dimensions).first();
    // DIMENSIONS holds one past the last row at data offset 4 and one past the last column at 10:
    // rows 0 to 300 give 301, columns A to AM give 39.
    EXPECT_EQ(biff::readU32(dimensions.data, 4), quint32(rows + 1));
    EXPECT_EQ(biff::readU16(dimensions.data, 10), headerColumns);
    // Row 1 keeps its ROW record (height 0.9 cm); the others get the sheet's default height.
    const QList<biff::Record> rowRecords = after.ofType(1, type::Row);
    // One ROW record per written row, 0 to 300.
    ASSERT_EQ(rowRecords.size(), rows + 1);
    EXPECT_EQ(rowRecords[0].data,
              load(test::fixturePath(templateName)).ofType(1, type::Row)[0].data);
    // The row height is the 16-bit value at data offset 6 of a ROW record.
    EXPECT_EQ(biff::readU16(rowRecords[1].data, 6), 256);
}

TEST(XlsTemplateWriter, KeepsAndReplacesCellsOfAFilledSheet) {
    test::TempHome home;
    const QString source = test::fixturePath(QStringLiteral("ribc-codes-small.xls"));
    const QString output = home.path() + QStringLiteral("/codes.xls");
    XlsTemplateWriter writer;
    // The sheet is named with tbl in lower case, so the name is matched regardless of case.
    ASSERT_TRUE(writer.open(source, QStringLiteral("複合単価ｺｰﾄﾞtbl")).ok());
    ASSERT_TRUE(writer.setText(1, 1, QStringLiteral("新しいコード")).ok());
    ASSERT_TRUE(writer.setNumber(2, 0, 2.5).ok());
    ASSERT_TRUE(writer.setText(34, 1, QStringLiteral("普通ｺﾝｸﾘｰﾄ")).ok()); // was BLANK
    // Column J (index 9) lies past the columns the sheet used, and row 39 past its last row, so
    // the sheet grows in both directions.
    ASSERT_TRUE(writer.setText(1, 9, QStringLiteral("追加")).ok());
    ASSERT_TRUE(writer.setNumber(39, 0, 40).ok());
    ASSERT_TRUE(writer.save(output).ok());

    // Expected is everything the source showed, with the five written cells changed or added.
    Grid expected = readGrid(source);
    expected[{1, 1}] = QStringLiteral("新しいコード");
    expected[{2, 0}] = QStringLiteral("2.5");
    expected[{34, 1}] = QStringLiteral("普通ｺﾝｸﾘｰﾄ");
    expected[{1, 9}] = QStringLiteral("追加");
    expected[{39, 0}] = QStringLiteral("40");
    EXPECT_EQ(readGrid(output), expected);
    // The second sheet reads the same as before.
    EXPECT_EQ(readGrid(output, 1), readGrid(source, 1));

    // Cells that were not written keep their XF, the replaced BLANK its text format.
    const auto before = cellRecords(load(source).substreams[1]);
    const auto after = cellRecords(load(output).substreams[1]);
    EXPECT_EQ(after.value({5, 3}), before.value({5, 3}));
    EXPECT_EQ(after.value({34, 1}).second, before.value({34, 1}).second);
}

TEST(XlsTemplateWriter, KeepsFormulasAndNumbersOfTheSheetItFills) {
    test::TempHome home;
    const QString output = home.path() + QStringLiteral("/sheet2.xls");
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName), QStringLiteral("sheet2")).ok());
    ASSERT_TRUE(writer.setNumber(4, 2, 3).ok()); // beside the formula in B5
    ASSERT_TRUE(writer.setText(6, 1, QStringLiteral("置換")).ok());
    ASSERT_TRUE(writer.save(output).ok());

    const auto formulas = [](const LoadedWorkbook& workbook) {
        // The second sheet is substream 2; its one FORMULA record must keep its bytes.
        return recordBytes(workbook.substreams[2], [](quint16 t) { return t == type::Formula; });
    };
    const LoadedWorkbook before = load(test::fixturePath(templateName));
    const LoadedWorkbook after = load(output);
    ASSERT_EQ(formulas(after).size(), 1);
    EXPECT_EQ(formulas(after), formulas(before));

    Grid expected = readGrid(test::fixturePath(templateName), 1);
    expected[{4, 2}] = QStringLiteral("3");
    expected[{6, 1}] = QStringLiteral("置換");
    EXPECT_EQ(readGrid(output, 1), expected);
    EXPECT_EQ(readGrid(output, 0), readGrid(test::fixturePath(templateName), 0));
}

TEST(XlsTemplateWriter, SplitsALargeStringTableIntoContinueRecords) {
    test::TempHome home;
    const QString output = home.path() + QStringLiteral("/strings.xls");
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
    Grid expected;
    // Strings nearly as long as a record, wide and narrow, then many of all lengths, so that
    // strings straddle boundaries at every offset. (FreeXL reads no string spanning three
    // records; the LibreOffice test covers those.)
    const QStringList longOnes = {QString(4000, QChar(0x8A08)) + QStringLiteral("終"),
                                  QString(8000, u'x') + QStringLiteral("end"),
                                  QStringLiteral("ＲＣ").repeated(2000)};
    for (int i = 0; i < longOnes.size(); ++i) {
        ASSERT_TRUE(writer.setText(1 + i, 0, longOnes[i]).ok());
        expected[{1 + i, 0}] = longOnes[i];
    }
    // 2000 rows of a wide and a narrow string whose lengths cycle with row mod 13 and row mod 17,
    // so string ends fall at varied places in each record.
    for (int row = 1; row <= 2000; ++row) {
        const QString wide =
            japaneseWords[row % japaneseWords.size()].repeated(1 + row % 13) + QString::number(row);
        const QString narrow = QStringLiteral("code-%1-").arg(row).repeated(1 + row % 17);
        ASSERT_TRUE(writer.setText(row, 1, wide).ok());
        ASSERT_TRUE(writer.setText(row, 2, narrow).ok());
        expected[{row, 1}] = wide;
        expected[{row, 2}] = narrow;
    }
    ASSERT_TRUE(writer.save(output).ok());

    const Grid grid = readGrid(output);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ASSERT_TRUE(grid.value(it.key()) == it.value()) << it.key().first << ',' << it.key().second;

    // The SST spans CONTINUE records; EXTSST points at the start of every bucket's string.
    const LoadedWorkbook workbook = load(output);
    const QList<biff::Record>& globals = workbook.substreams[0];
    qsizetype sst = 0;
    // The globals of the written file must hold an SST.
    while (globals[sst].type != type::Sst)
        ++sst;
    // The SST's data and each CONTINUE right after it are the segments parseSst joins into one
    // table.
    QList<QByteArrayView> segments{globals[sst].data};
    // byOffset maps each of those records' start offset, header included, to the record.
    QMap<qsizetype, biff::Record> byOffset{{globals[sst].offset, globals[sst]}};
    for (qsizetype i = sst + 1; globals[i].type == type::Continue; ++i) {
        segments.append(globals[i].data);
        byOffset[globals[i].offset] = globals[i];
    }
    // More than 20 segments shows the table was split many times.
    EXPECT_GT(segments.size(), 20);
    const std::optional<biff::SharedStrings> strings = biff::parseSst(segments);
    ASSERT_TRUE(strings.has_value());
    const biff::Record extSst = workbook.ofType(0, type::ExtSst).first();
    // EXTSST begins with the number of strings per bucket, followed by one 8-byte entry per
    // bucket.
    const int perBucket = biff::readU16(extSst.data, 0);
    for (qsizetype at = 2, bucket = 0; at + 8 <= extSst.data.size(); at += 8, ++bucket) {
        // Each entry holds the stream position of its bucket's first string and that string's
        // offset from the start of its record, so their difference must be where an SST or
        // CONTINUE record begins.
        const qsizetype position = biff::readU32(extSst.data, at);
        const qsizetype inRecord = biff::readU16(extSst.data, at + 4);
        ASSERT_TRUE(byOffset.contains(position - inRecord)) << bucket;
        // The string's 16-bit character count starts at that position and must match the bucket's
        // first string.
        EXPECT_EQ(biff::readU16(workbook.stream, position),
                  strings->strings[bucket * perBucket].text.size())
            << bucket;
    }
}

TEST(XlsTemplateWriter, RefusesCellsASheetCannotHold) {
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
    // maxRows and maxColumns are one past the last valid index; negative indices are refused the
    // same way.
    const std::pair<int, int> outside[] = {{maxRows, 0}, {0, maxColumns}, {-1, 0}, {0, -1}};
    for (const auto& [row, column] : outside) {
        EXPECT_EQ(writer.setText(row, column, QStringLiteral("x")).error,
                  WorkbookError::OutOfRange);
        EXPECT_EQ(writer.setNumber(row, column, 1).error, WorkbookError::OutOfRange);
    }
    EXPECT_EQ(writer.setText(1, 1, QString(maxTextLength + 1, u'a')).error,
              WorkbookError::InvalidValue);
    EXPECT_EQ(writer.setNumber(1, 1, NAN).error, WorkbookError::InvalidValue);
    EXPECT_EQ(writer.setNumber(1, 1, -INFINITY).error, WorkbookError::InvalidValue);
    // 27 is the first XF index the template lacks and 26 its last valid one.
    constexpr int templateXfCount = 27;
    EXPECT_EQ(writer.setText(1, 1, QStringLiteral("x"), templateXfCount).error,
              WorkbookError::InvalidValue);
    EXPECT_EQ(writer.setNumber(1, 1, 1, -1).error, WorkbookError::InvalidValue);
    EXPECT_TRUE(writer.setNumber(1, 1, 1, templateXfCount - 1).ok());
    // maxTextLength itself is accepted; only one character more is refused.
    EXPECT_TRUE(writer.setText(1, 1, QString(maxTextLength, u'a')).ok());
}

TEST(XlsTemplateWriter, WritesTheLastCellOfASheet) {
    test::TempHome home;
    const QString output = home.path() + QStringLiteral("/last.xls");
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
    // The last valid row and column, maxRows − 1 and maxColumns − 1.
    ASSERT_TRUE(writer.setText(maxRows - 1, maxColumns - 1, QStringLiteral("末尾")).ok());
    ASSERT_TRUE(writer.setNumber(maxRows - 1, maxColumns - 2, 7).ok());
    ASSERT_TRUE(writer.save(output).ok());
    test::FreeXlReader reader;
    ASSERT_TRUE(reader.open(output).ok());
    // Writing the last row makes rowCount reach maxRows.
    EXPECT_EQ(reader.rowCount(), maxRows);
    EXPECT_EQ(reader.cellText(maxRows - 1, maxColumns - 1), QStringLiteral("末尾"));
    EXPECT_EQ(reader.cellText(maxRows - 1, maxColumns - 2), QStringLiteral("7"));
}

TEST(XlsTemplateWriter, ReportsTemplatesItCannotUse) {
    test::TempHome home;
    const QString text = home.path() + QStringLiteral("/text.xls");
    test::writeFile(text, "not a workbook");
    XlsTemplateWriter writer;
    EXPECT_EQ(writer.open(home.path() + QStringLiteral("/none.xls")).fileError,
              FileError::NotFound);
    // After a failed open the writer holds no template, so cell writes report NotAWorkbook.
    EXPECT_EQ(writer.open(text).error, WorkbookError::NotAWorkbook);
    EXPECT_EQ(writer.setText(0, 0, QStringLiteral("x")).error, WorkbookError::NotAWorkbook);
    EXPECT_EQ(writer.open(test::fixturePath(templateName), QStringLiteral("Sheet9")).error,
              WorkbookError::NoSuchSheet);
    // A save with no usable template writes no file.
    EXPECT_FALSE(writer.save(home.path() + QStringLiteral("/x.xls")).ok());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/x.xls")));
}

TEST(XlsTemplateWriter, AFailedSaveLeavesWhatWasThere) {
    test::TempHome home;
    const QString drive = home.mapDrive(QLatin1Char('C'));
    test::writeFile(drive + QStringLiteral("/out/old.xls"), "old contents");
    ASSERT_EQ(files::setReadOnly(QStringLiteral("C:\\out\\old.xls"), true), FileError::None);
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
    ASSERT_TRUE(writer.setText(1, 0, QStringLiteral("値")).ok());

    // A read-only target makes the save fail with AccessDenied and leaves its bytes as they were.
    EXPECT_EQ(writer.save(QStringLiteral("C:\\out\\old.xls")).fileError, FileError::AccessDenied);
    EXPECT_EQ(test::readFile(drive + QStringLiteral("/out/old.xls")), "old contents");
    EXPECT_EQ(writer.save(QStringLiteral("C:\\missing\\new.xls")).fileError, FileError::NotFound);
    // Neither failed save leaves a partial or temporary file in the folder.
    EXPECT_EQ(QDir(drive + QStringLiteral("/out")).entryList(QDir::Files),
              QStringList{QStringLiteral("old.xls")});

    // OUT in upper case resolves to the out folder.
    ASSERT_TRUE(writer.save(QStringLiteral("C:\\OUT\\new.xls")).ok());
    EXPECT_EQ(readGrid(drive + QStringLiteral("/out/new.xls")).value({1, 0}), QStringLiteral("値"));
}

TEST(XlsTemplateWriter, LibreOfficeReadsTheWrittenWorkbook) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    test::TempHome home;
    const QString output = home.path() + QStringLiteral("/lo.xls");
    XlsTemplateWriter writer;
    ASSERT_TRUE(writer.open(test::fixturePath(templateName)).ok());
    QStringList expected;
    // 200 rows, each with a name in A, a quantity in X and a 14-digit code in AJ.
    for (int row = 0; row < 200; ++row) {
        // Row 100 holds the longest text a cell takes: wide, it spans eight SST records.
        const QString name = row == 100
                                 ? QString(maxTextLength, QChar(0x5DE5))
                                 : japaneseWords[row % japaneseWords.size()].repeated(1 + row % 40);
        const QString code = QStringLiteral("%1").arg(row, 14, 10, QLatin1Char('0'));
        const double quantity = row * 1.25 - 3;
        ASSERT_TRUE(writer.setText(row, 0, name).ok());
        ASSERT_TRUE(writer.setNumber(row, columnX, quantity).ok());
        ASSERT_TRUE(writer.setText(row, columnAJ, code).ok());
        // Each expected line has 39 fields; a name holding a comma is quoted, as the CSV output
        // quotes it.
        QStringList fields(headerColumns);
        fields[0] = name.contains(u',') ? u'"' + name + u'"' : name;
        fields[columnX] = generalNumberText(quantity);
        fields[columnAJ] = code;
        expected.append(fields.join(u','));
    }
    ASSERT_TRUE(writer.save(output).ok());

    QProcess process;
    process.setWorkingDirectory(home.path());
    // A profile inside the temporary home keeps LibreOffice's user settings apart, and the
    // converted file lands in the home as lo.csv.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + home.path() +
                                QStringLiteral("/lo-profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,"
                                           "true,false"),
                            QStringLiteral("--outdir"), home.path(), output});
    // The conversion may take up to three minutes.
    ASSERT_TRUE(process.waitForFinished(180000));
    const QByteArray csv = test::readFile(home.path() + QStringLiteral("/lo.csv"));
    // An empty or missing CSV reports LibreOffice's standard error output.
    ASSERT_FALSE(csv.isEmpty()) << process.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(csv).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        // Trailing empty fields and carriage returns are dropped before comparing, since each
        // expected line carries 39 fields however few are filled.
        while (line.endsWith(u',') || line.endsWith(u'\r'))
            line.chop(1);
    }
    for (QString& line : expected) {
        while (line.endsWith(u','))
            line.chop(1);
    }
    EXPECT_EQ(lines, expected);
}
