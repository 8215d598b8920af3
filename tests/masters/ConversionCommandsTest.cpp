/*
 * Tests the conversion master editor's sheet commands in masters: copy, paste, clear, insert,
 * delete and add of records, and Enter movement. The fixture fills a MemorySheet with three-row
 * records carrying their texts, RIBC side, code, edit flag and, when flagged, the loaded search
 * keys. It then dresses and renumbers the sheet. A copy yields a CopyState whose kind, whole
 * records or cells, decides which pastes are accepted. In the expectations, loaded records keep
 * flag 1 until a change sets 2, and inserted records have none.
 */
#include "masters/ConversionCommands.h"

#include "MemorySheet.h"
#include "ScriptedPrompter.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::masters::convcolumn;
using masters::ConversionTexts;
using masters::CopyState;
using test::MemorySheet;
using work::CellRange;

namespace {

const QString longPartName = QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"); // two lines: 12 + 8 bytes

// One record to load; an empty flag makes it a new record, which gets no loaded keys.
struct Record {
    ConversionTexts texts;
    QString code;
    QString flag = QStringLiteral("1");
};

ConversionTexts texts(const QString& part, const char* name1, const char* name2 = "",
                      const char* spec1 = "", const char* unitText = "") {
    return {part,
            QString::fromUtf8(name1),
            QString::fromUtf8(name2),
            QString::fromUtf8(spec1),
            QString(),
            QString(),
            QString::fromUtf8(unitText)};
}

// Records as the editor loads them: loaded ones carry their keys, all have a RIBC side.
class ConversionCommands : public ::testing::Test {
protected:
    void fill(const QList<Record>& records) {
        for (const Record& record : records) {
            // Each record adds three rows after the current last one, so with records a, b, c the
            // third starts at row 7.
            const int first = sheet.rowCount() + 1;
            work::insertRecords(sheet, first, 1);
            // The part name goes through setPartName because it spans lines; the long name splits
            // into 12 and 8 bytes, leaving ＧＨＩＪ on the second line.
            work::setPartName(sheet, first, record.texts[0]);
            sheet.setText(first, name, record.texts[1]);
            sheet.setText(first + 1, name, record.texts[2]);
            for (int line = 0; line < 3; ++line) {
                sheet.setText(first + line, specification, record.texts[3 + line]);
                // Each line's RIBC name is the code plus the line number, e.g. C1 gives C11, C12
                // and C13.
                sheet.setText(first + line, ribcName, record.code + QString::number(line + 1));
            }
            sheet.setText(first, unit, record.texts[6]);
            sheet.setText(first, ribcUnit, QStringLiteral("m"));
            sheet.setText(first, nameMaster, QStringLiteral("1"));
            sheet.setText(first, code, record.code);
            sheet.setText(first, editFlag, record.flag);
            // Only records with a flag carry keys, computed from their texts into the seven
            // columns starting at firstLoadedKey.
            if (!record.flag.isEmpty()) {
                const ConversionTexts keys = masters::searchKeys(record.texts);
                for (int i = 0; i < 7; ++i)
                    sheet.setText(first, firstLoadedKey + i, keys[i]);
            }
        }
        // Dressing and numbering run once, after every record is in place.
        masters::conversionRecordStyle().dress(sheet, 1, sheet.rowCount());
        work::renumberRecords(sheet, number);
    }

    // Whole records from the one holding `firstRow` to the one holding `lastRow`, as a click
    // in the number column selects them.
    static CellRange records(int firstRow, int lastRow) {
        // Both columns are the number column, so the range stands for whole records.
        return {firstRow, lastRow, number, number};
    }

    MemorySheet sheet;
};

const Record a{texts(longPartName, "名称A", "名称A2", "摘要A", "ｍ"), QStringLiteral("C1")};
const Record b{texts(QStringLiteral("X"), "名称B"), QStringLiteral("C2")};
const Record c{texts(QStringLiteral("Y"), "名称C"), QStringLiteral("C3")};

} // namespace

TEST_F(ConversionCommands, WholeRecordsPasteFromTheRecordsFirstRowAndKeepTheCodes) {
    fill({a, b, c});
    // A click in the second row of record 1 copies that whole record: three rows of count cells,
    // so 3 * (count - 1) tabs.
    const CopyState copy = masters::CopyBlock(sheet, records(2, 2));
    EXPECT_TRUE(copy.wholeRecords);
    EXPECT_EQ(copy.tag, QStringLiteral("M01"));
    EXPECT_EQ(copy.rows, 3);
    EXPECT_EQ(copy.text.count(u'\t'), 3 * (count - 1));

    // Clicked on the second row of the third record.
    ASSERT_TRUE(masters::PasteBlock(sheet, records(8, 8), copy.text, copy));
    EXPECT_EQ(masters::recordTexts(sheet, 7), a.texts);
    EXPECT_EQ(sheet.text(8, partName), QStringLiteral("ＧＨＩＪ"));
    EXPECT_EQ(sheet.text(7, code), QStringLiteral("C3"));
    EXPECT_EQ(sheet.text(8, ribcName), QStringLiteral("C32"));
    EXPECT_EQ(masters::loadedKeys(sheet, 7), masters::searchKeys(c.texts));
    EXPECT_EQ(sheet.text(7, editFlag), QStringLiteral("2"));
    EXPECT_EQ(sheet.text(4, editFlag), QStringLiteral("1"));
    EXPECT_EQ(masters::recordTexts(sheet, 4), b.texts);

    // Two records onto the last one: what fits, nothing added.
    const CopyState two = masters::CopyBlock(sheet, records(1, 4));
    // Rows 1 to 4 reach into record 2, so the copy holds two whole records, six rows.
    EXPECT_EQ(two.rows, 6);
    // Only the first copied record fits in the target, record 3, and the sheet keeps its nine
    // rows.
    ASSERT_TRUE(masters::PasteBlock(sheet, records(7, 9), two.text, two));
    EXPECT_EQ(sheet.rowCount(), 9);
    EXPECT_EQ(masters::recordTexts(sheet, 7), a.texts);

    // Records copied, cleared and pasted back are as they were, their part name whole.
    const CopyState first = masters::CopyBlock(sheet, records(1, 3));
    // Clears rows 1 to 3 across the text columns, part name to unit.
    masters::ClearBlock(sheet, {1, 3, partName, unit});
    EXPECT_EQ(masters::recordTexts(sheet, 1), ConversionTexts());
    ASSERT_TRUE(masters::PasteBlock(sheet, records(1, 1), first.text, first));
    EXPECT_EQ(masters::recordTexts(sheet, 1), a.texts);
}

TEST_F(ConversionCommands, APasteNeedsTheKindOfTheCopy) {
    fill({a, b});
    // A snapshot of records 1 and 2 across every column, to prove the rejected pastes change
    // nothing.
    const QString before = work::blockText(sheet, {1, 6, 1, count});
    const CopyState whole = masters::CopyBlock(sheet, records(1, 1));
    // A whole-record copy onto a single cell is refused; likewise a cell copy onto whole records
    // below.
    EXPECT_FALSE(masters::PasteBlock(sheet, {4, 4, name, name}, whole.text, whole));
    const CopyState cells = masters::CopyBlock(sheet, {1, 1, name, specification});
    EXPECT_FALSE(cells.wholeRecords);
    EXPECT_FALSE(masters::PasteBlock(sheet, records(4, 4), cells.text, cells));
    EXPECT_EQ(work::blockText(sheet, {1, 6, 1, count}), before);

    // Once another program has put its own cells on the clipboard, they paste as cells.
    ASSERT_TRUE(
        masters::PasteBlock(sheet, {4, 4, name, name}, QStringLiteral("外から\r\n"), whole));
    EXPECT_EQ(sheet.text(4, name), QStringLiteral("外から"));
    EXPECT_EQ(
        masters::InsertCopiedRecords(sheet, records(4, 4), QStringLiteral("外から\r\n"), whole), 0);
    EXPECT_EQ(sheet.rowCount(), 6);
}

TEST_F(ConversionCommands, ASpreadsheetBlockGoesIntoTheTypedCellsOnly) {
    fill({a, b, c});
    const QString forty = QString(20, QChar(0x3042)); // あ × 20: 40 bytes
    const QString block = QStringLiteral("新部位\t新名称\t新摘要\tmm\tRIBC\r\n") +
                          QStringLiteral("\t名称2\t摘要2\t単位2\r\n") + QStringLiteral("×\t") +
                          forty + QStringLiteral("\t摘要3\r\n");
    // From one cell on, the whole block; line 3 of 名称, lines 2 and 3 of 単位 take nothing.
    ASSERT_TRUE(masters::PasteBlock(sheet, {4, 4, partName, partName}, block, {}));
    EXPECT_EQ(
        masters::recordTexts(sheet, 4),
        (ConversionTexts{QStringLiteral("新部位"), QStringLiteral("新名称"),
                         QStringLiteral("名称2"), QStringLiteral("新摘要"), QStringLiteral("摘要2"),
                         QStringLiteral("摘要3"), QStringLiteral("mm")}));
    // The block's RIBC column does not reach the RIBC side, which keeps C21.
    EXPECT_EQ(sheet.text(4, ribcName), QStringLiteral("C21"));
    EXPECT_EQ(sheet.text(6, name), QString());
    EXPECT_EQ(sheet.text(5, unit), QString());
    EXPECT_EQ(sheet.text(4, editFlag), QStringLiteral("2"));

    // Into a block, only what fits inside it; texts cut to their limit, never inside a
    // character; nothing reaches the code.
    ASSERT_TRUE(masters::PasteBlock(sheet, {7, 8, name, code},
                                    forty + QStringLiteral("\tx\tx\tx\tx\tx\tx\tx\n"), {}));
    // The 40-byte name keeps 16 of its two-byte characters, 32 bytes, cut between characters.
    EXPECT_EQ(sheet.text(7, name), forty.left(16));
    // The block's cells fill specification and unit, but the code and the RIBC side keep their
    // values.
    EXPECT_EQ(sheet.text(7, code), QStringLiteral("C3"));
    EXPECT_EQ(sheet.text(7, specification), QStringLiteral("x"));
    EXPECT_EQ(sheet.text(7, unit), QStringLiteral("x"));
    EXPECT_EQ(sheet.text(7, ribcName), QStringLiteral("C31"));
    EXPECT_EQ(sheet.rowCount(), 9);
}

TEST_F(ConversionCommands, ClearEmptiesTheTextsAndKeepsTheRibcSide) {
    fill({a, b});
    // The range runs through the RIBC unit, yet only the text columns empty, and only record 1's
    // flag changes.
    masters::ClearBlock(sheet, {1, 3, specification, ribcUnit});
    EXPECT_EQ(sheet.text(1, specification), QString());
    EXPECT_EQ(sheet.text(1, unit), QString());
    EXPECT_EQ(sheet.text(1, ribcName), QStringLiteral("C11"));
    EXPECT_EQ(sheet.text(1, ribcUnit), QStringLiteral("m"));
    EXPECT_EQ(sheet.text(1, editFlag), QStringLiteral("2"));
    EXPECT_EQ(sheet.text(4, editFlag), QStringLiteral("1"));

    // The part name is one text, whichever of its lines is cleared.
    masters::ClearBlock(sheet, {2, 2, partName, partName});
    EXPECT_EQ(sheet.text(1, partName), QString());
    EXPECT_EQ(sheet.text(2, partName), QString());
    EXPECT_EQ(sheet.text(1, name), QStringLiteral("名称A"));
}

TEST_F(ConversionCommands, RecordsInsertedDeletedAndAddedAreNumberedAndDressed) {
    // c has an empty flag, so it is a new record without loaded keys.
    fill({a, b, {c.texts, c.code, QString()}});
    QList<ConversionTexts> deleted;
    // Rows 5 to 8 span records 2 and 3; only b's keys are reported deleted, since c was never
    // loaded.
    masters::DeleteRecords(sheet, records(5, 8), deleted); // b (loaded) and c (new)
    EXPECT_EQ(deleted, QList<ConversionTexts>{masters::searchKeys(b.texts)});
    ASSERT_EQ(sheet.rowCount(), 3);
    // A cell selection is not whole records, so nothing is deleted.
    masters::DeleteRecords(sheet, {1, 1, name, name}, deleted); // not whole records
    EXPECT_EQ(sheet.rowCount(), 3);

    const CopyState copy = masters::CopyBlock(sheet, records(1, 1));
    // A blank record goes in before the selected record, and the call returns its first row, 1.
    // The blank record is dressed like the others: three numbered lines, a separator after row 3,
    // an uncoded shade and a protected third name line.
    EXPECT_EQ(masters::InsertBlankRecords(sheet, records(2, 2)), 1);
    ASSERT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(masters::recordTexts(sheet, 1), ConversionTexts());
    EXPECT_EQ(sheet.text(1, editFlag), QString());
    EXPECT_EQ(sheet.text(3, rowInRecord), QStringLiteral("3"));
    EXPECT_TRUE(sheet.isSeparated(3));
    EXPECT_EQ(sheet.shadeAt(1, code), work::CodeShade::Uncoded);
    EXPECT_TRUE(sheet.isProtected(3, name));
    EXPECT_EQ(sheet.text(4, number), QStringLiteral("2"));

    // Copied records come in before the selection's record as new records with their codes.
    EXPECT_EQ(masters::InsertCopiedRecords(sheet, records(6, 6), copy.text, copy), 4);
    ASSERT_EQ(sheet.rowCount(), 9);
    EXPECT_EQ(masters::recordTexts(sheet, 4), a.texts);
    EXPECT_EQ(sheet.text(4, code), QStringLiteral("C1"));
    EXPECT_EQ(sheet.text(6, ribcName), QStringLiteral("C13"));
    EXPECT_EQ(sheet.text(4, editFlag), QString());
    EXPECT_EQ(masters::loadedKeys(sheet, 4), ConversionTexts());
    EXPECT_EQ(sheet.text(7, number), QStringLiteral("3"));
    EXPECT_EQ(sheet.shadeAt(4, code), work::CodeShade::Coded);

    test::ScriptedPrompter script;
    script.expect(
        {QStringLiteral("分類を選択してください"), MessageAnswer::Ok, MessageIcon::Warning});
    // Without a chosen classification AddRecords warns and returns 0. With one it appends ten
    // records, 30 rows, and returns their first row, 10.
    EXPECT_EQ(masters::AddRecords(sheet, false, script), 0);
    EXPECT_EQ(masters::AddRecords(sheet, true, script), 10);
    ASSERT_EQ(sheet.rowCount(), 39);
    // Row 37 begins the thirteenth record: 9 rows plus 10 records of 3 rows each.
    EXPECT_EQ(sheet.text(37, number), QStringLiteral("13"));
    EXPECT_EQ(sheet.text(39, rowInRecord), QStringLiteral("3"));
}

TEST_F(ConversionCommands, EnterMovesThroughEachRecordsTexts) {
    using masters::CellPosition;
    // previousEntryCell takes no row count, so only nextEntryCell needs it.
    const int rows = 9; // three records
    const struct {
        CellPosition from, next, previous;
    } moves[] = {
        {{2, number}, {1, partName}, {1, unit}},
        {{5, partName}, {4, name}, {1, unit}},
        {{4, name}, {5, name}, {4, partName}},
        {{5, name}, {4, specification}, {4, name}},
        {{6, name}, {4, specification}, {5, name}},
        {{4, specification}, {5, specification}, {5, name}},
        {{6, specification}, {4, unit}, {5, specification}},
        {{4, unit}, {7, partName}, {6, specification}},
        {{6, unit}, {7, partName}, {5, unit}},
        {{5, code}, {7, partName}, {4, unit}},
        {{9, unit}, {7, partName}, {8, unit}},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::to_string(move.from.row) + "," + std::to_string(move.from.column));
        EXPECT_EQ(masters::nextEntryCell(move.from, rows), move.next);
        EXPECT_EQ(masters::previousEntryCell(move.from), move.previous);
    }
}
