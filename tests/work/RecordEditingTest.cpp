/*
 * Tests how a part name is split over two grid lines and edited as one text. splitPartName is
 * checked against an AnsiLength budget of 12 on the first line with nothing lost, and the begin
 * and end edit calls are checked on a MemorySheet after insertRecords has laid out a record.
 */
#include "work/RecordEditing.h"

#include "MemorySheet.h"
#include "text/TextUtil.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::work::recordcolumn;

TEST(RecordEditing, APartNameSplitsOverTwoLinesWithoutLosingOrBreakingACharacter) {
    const QString kanji11 = QString(11, QChar(0x6F22)); // 漢 × 11
    const struct {
        QString partName, first, second;
    } cases[] = {
        {QStringLiteral("基礎"), QStringLiteral("基礎"), QString()},
        {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ABCDEFGHIJKL"), QString()},
        {QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"), QStringLiteral("ＡＢＣＤＥＦ"),
         QStringLiteral("ＧＨＩＪ")},
        // Byte 12 would cut a kanji: 11 bytes stay, the rest (13 bytes) goes whole to line 2.
        {QStringLiteral("A") + kanji11 + QStringLiteral("B"), QStringLiteral("A") + kanji11.left(5),
         kanji11.left(6) + QStringLiteral("B")},
        {QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽ"), QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼ"), QStringLiteral("ｽ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partName.toStdString());
        const work::PartNameLines lines = work::splitPartName(c.partName);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
        // The first line never exceeds 12 bytes, and joining the two lines gives the name back
        // unchanged.
        EXPECT_LE(text::AnsiLength(lines.first), 12);
        EXPECT_EQ(lines.first + lines.second, c.partName);
    }
}

TEST(RecordEditing, APartNameIsEditedWholeOnItsFirstLine) {
    test::MemorySheet sheet;
    work::insertRecords(sheet, 1, 2);
    // After insertRecords(sheet, 1, 2), sheet row 4 is the first line of a record, so the part
    // name's two lines are rows 4 and 5.
    EXPECT_EQ(sheet.text(4, rowInRecord), QStringLiteral("1"));
    work::setPartName(sheet, 4, QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"));

    // Beginning an edit joins the whole name onto the first line and empties the second.
    work::beginPartNameEdit(sheet, 4);
    EXPECT_EQ(sheet.text(4, partName), QStringLiteral("ＡＢＣＤＥＦＧＨＩＪ"));
    EXPECT_EQ(sheet.text(5, partName), QString());
    work::endPartNameEdit(sheet, 4); // left unchanged: both lines as before
    EXPECT_EQ(sheet.text(4, partName), QStringLiteral("ＡＢＣＤＥＦ"));
    EXPECT_EQ(sheet.text(5, partName), QStringLiteral("ＧＨＩＪ"));

    work::beginPartNameEdit(sheet, 4);
    // A name typed during the edit that fits on one line clears the second line when the edit
    // ends.
    sheet.setText(4, partName, QStringLiteral("壁"));
    work::endPartNameEdit(sheet, 4);
    EXPECT_EQ(work::partNameOf(sheet, 4), QStringLiteral("壁"));
    EXPECT_EQ(sheet.text(5, partName), QString());
}
