/*
 * Renders a grid that looks like a real detail editor and checks the picture saved from it. One
 * test checks that the gothic font helpers and the application font resolve to the expected
 * installed families. fillRecord spreads one Record over three grid rows and colours its right
 * half by whether it has a code. The screenshot test builds three records, sizes the grid to its
 * whole content, saves a PNG, and reads back pixels in two code cells to check that their colours
 * reached the image.
 */
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Screenshot.h"
#include "ui/SpreadGrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

TEST(JapaneseFonts, TheSystemsFontNamesResolveToAnInstalledGothic) {
    EXPECT_EQ(QFontInfo(gothicFont(11.25)).family(), QStringLiteral("Noto Sans Mono CJK JP"));
    EXPECT_EQ(QFontInfo(QFont(proportionalGothicFamily())).family(),
              QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK JP"));
}

// One detail record on three rows, as the editors show them.
struct Record {
    // Seven texts for the left half and eight for the right. The comments name what each index
    // holds.
    QStringList quelmar; // 部位, 名称1, 名称2, 摘要1..3, 単位
    QStringList ribc;    // 細目名称1..3, 摘要名称1..3, 単位, ｺｰﾄﾞ
};

// Lays out rows firstRow to firstRow+2: q[0] on the first row of column 1, q[1] and q[2] down
// column 2, q[3..5] down column 3, and q[6] in column 4. The right half puts r[0..2] down column
// 5, r[3..5] down column 6, r[6] in column 7 and the code r[7] in column 8.
void fillRecord(SpreadGrid& grid, int firstRow, const Record& record) {
    const QStringList& q = record.quelmar;
    const QStringList& r = record.ribc;
    grid.setText(firstRow, 1, q[0]);
    grid.setText(firstRow, 2, q[1]);
    grid.setText(firstRow + 1, 2, q[2]);
    for (int line = 0; line < 3; ++line) {
        grid.setText(firstRow + line, 3, q[3 + line]);
        grid.setText(firstRow + line, 5, r[line]);
        grid.setText(firstRow + line, 6, r[3 + line]);
    }
    grid.setText(firstRow, 4, q[6]);
    grid.setText(firstRow, 7, r[6]);
    grid.setText(firstRow, 8, r[7]);
    // A code of only spaces counts as none after trimming. The record on row 4 has an empty code,
    // so its columns 5 to 8 turn green, while the record on row 1 has a code and turns yellow.
    const bool hasCode = !r[7].trimmed().isEmpty();
    grid.setBackground({firstRow, 5, firstRow + 2, 8},
                       colorFromBgr(hasCode ? kLightYellowBgr : kLightGreenBgr));
    // A bottom border under the third row separates this record from the next.
    grid.setBorders(CellBlock::rows(firstRow + 2, firstRow + 2), Border::Bottom);
}

TEST(SampleGrid, RendersJapaneseRecordsWithColoursAndBorders) {
    SpreadGrid grid;
    grid.setObjectName(QStringLiteral("vaSpread1"));
    grid.setFont(gothicFont(9));
    grid.setColumnCount(8);
    const QStringList headers{QStringLiteral("部位"),     QStringLiteral("名称"),
                              QStringLiteral("摘要"),     QStringLiteral("単位"),
                              QStringLiteral("細目名称"), QStringLiteral("摘要名称"),
                              QStringLiteral("単位"),     QStringLiteral("ｺｰﾄﾞ")};
    const QList<double> widths{9.5, 22, 22, 5, 17, 22, 5, 15}; // codes whole in the picture
    for (int column = 1; column <= 8; ++column) {
        grid.setColumnHeader(column, headers[column - 1]);
        grid.setColumnWidth(column, widths[column - 1]);
    }
    grid.setRowCount(9);
    // Whole-column colour for the left half, including rows added later.
    grid.setBackground(CellBlock::columns(1, 4), colorFromBgr(kLightYellowBgr));
    fillRecord(grid, 1,
               {{QStringLiteral("基礎"), QStringLiteral("普通コンクリート"),
                 QStringLiteral("打設手間共"), QStringLiteral("Fc=24N/mm2"),
                 QStringLiteral("スランプ18cm"), QString(), QStringLiteral("m3")},
                {QStringLiteral("普通コンクリート"), QString(), QString(),
                 QStringLiteral("Fc24 S18"), QStringLiteral("ポンプ打設"), QString(),
                 QStringLiteral("m3"), QStringLiteral("11205011100000")}});
    fillRecord(grid, 4,
               {{QStringLiteral("外壁"), QStringLiteral("型枠"), QString(),
                 QStringLiteral("普通合板"), QString(), QString(), QStringLiteral("m2")},
                {QStringLiteral("型枠"), QString(), QString(), QStringLiteral("普通合板"),
                 QString(), QString(), QStringLiteral("m2"), QString()}});
    fillRecord(
        grid, 7,
        {{QStringLiteral("ｽﾗﾌﾞ"), QStringLiteral("鉄筋"), QStringLiteral("加工組立"),
          QStringLiteral("SD295A"), QStringLiteral("D10～D16"), QString(), QStringLiteral("t")},
         {QStringLiteral("鉄筋"), QStringLiteral("加工組立"), QString(),
          QStringLiteral("SD295A D10～D16"), QString(), QString(), QStringLiteral("t"),
          QStringLiteral("11305021200000")}});
    grid.setLocked(CellBlock::everything(), true);
    grid.setActiveCell(4, 6);
    // Header lengths plus the header sizes and a 4-pixel margin, so the saved picture holds every
    // column and row.
    grid.resize(grid.view()->horizontalHeader()->length() + grid.view()->verticalHeader()->width() +
                    4,
                grid.view()->verticalHeader()->length() +
                    grid.view()->horizontalHeader()->sizeHint().height() + 4);

    const QString path = QStringLiteral(ZELBOR_SCREENSHOT_DIR "/grid.png");
    ASSERT_TRUE(saveScreenshot(grid, path));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // Greater or equal because the image is in device pixels, which can exceed the widget's size
    // when the pixel ratio is above 1.
    EXPECT_GE(image.width(), grid.width());

    // The code cells carry their colours in the picture too.
    const QRect coded = grid.view()->visualRect(grid.view()->model()->index(1, 7));
    const QRect uncoded = grid.view()->visualRect(grid.view()->model()->index(4, 7));
    const QPoint offset = grid.view()->viewport()->mapTo(&grid, QPoint(0, 0));
    const qreal ratio = image.devicePixelRatio();
    // Cell positions are in viewport coordinates. They are moved to grid coordinates, scaled by
    // the pixel ratio, and stepped 2 pixels in to stay off the grid lines.
    EXPECT_EQ(image.pixelColor(((coded.topLeft() + offset) * ratio) + QPoint(2, 2)),
              colorFromBgr(kLightYellowBgr));
    EXPECT_EQ(image.pixelColor(((uncoded.topLeft() + offset) * ratio) + QPoint(2, 2)),
              colorFromBgr(kLightGreenBgr));
}

} // namespace
} // namespace zelbor::ui
