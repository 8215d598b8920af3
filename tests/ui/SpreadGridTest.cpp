/*
 * Exercises SpreadGrid, a spreadsheet-like widget over a QTableView with 1-based rows and columns,
 * through its own API and through real mouse and key events. The fixture shows a 4-column, 6-row
 * grid with column widths given in digits. Its helpers click cells and row headers, type as an
 * input method would, and commit edits with Enter followed by event processing. The tests cover
 * formats that move with rows, locking and protection, edit signals and their order, length
 * limits, cell types, colours, borders, widths, selection, clipboard, sorting, mouse and key
 * signals, scrolling, and deferred redraw.
 */
#include "ui/SpreadGrid.h"

#include "TempHome.h"
#include "ui/Colors.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

class SpreadGridTest : public ::testing::Test {
protected:
    // Each width of 10 is counted in digits of the grid font. Showing the grid and processing
    // events gives the view the geometry the click helpers rely on.
    SpreadGridTest() {
        grid.setObjectName(QStringLiteral("vaSpread1"));
        grid.setColumnCount(4);
        grid.setRowCount(6);
        for (int column = 1; column <= 4; ++column)
            grid.setColumnWidth(column, 10);
        grid.resize(640, 400);
        grid.show();
        QApplication::processEvents();
    }

    QTableView* view() const { return grid.view(); }

    QPoint cellCenter(int row, int column) const {
        return view()->visualRect(view()->model()->index(row - 1, column - 1)).center();
    }

    void click(int row, int column, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, cellCenter(row, column));
    }

    void clickRowHeader(int row, Qt::KeyboardModifiers modifiers = {}) {
        QHeaderView* header = view()->verticalHeader();
        // Clicks the middle of the row's header section, found through its 0-based section index.
        const QPoint point(header->width() / 2, header->sectionViewportPosition(row - 1) +
                                                    header->sectionSize(row - 1) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, point);
    }

    // Typing as an input method delivers it: one character at a time, any script.
    static void type(QWidget* target, const QString& text) {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(target, &press);
        }
    }

    // Enter hands the typed text over once control is back in the event loop.
    void pressEnterInEditor() {
        QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // The editor is cleared before typing, so the typed text replaces what the cell held. An
    // assertion failure here returns only from this helper.
    void editCell(int row, int column, const QString& typed) {
        grid.setActiveCell(row, column);
        grid.startEditing();
        ASSERT_TRUE(grid.isEditing());
        grid.lineEditor()->clear();
        type(grid.lineEditor(), typed);
        pressEnterInEditor();
    }

    void doubleClick(int row, int column) {
        click(row, column);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
    }

    // The outer list is rows from row 1 and each inner list is columns from column 1. Short inner
    // lists leave the cells after them untouched.
    void fill(const QList<QStringList>& rows) {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype c = 0; c < rows[r].size(); ++c)
                grid.setText(static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c]);
        }
    }

    QStringList column(int column) const {
        QStringList texts;
        for (int row = 1; row <= grid.rowCount(); ++row)
            texts.append(grid.text(row, column));
        return texts;
    }

    SpreadGrid grid;
};

TEST_F(SpreadGridTest, CellsAndTheirFormatsMoveWithInsertedAndRemovedRows) {
    fill({{QStringLiteral("1行目")}, {QStringLiteral("2行目")}, {QStringLiteral("3行目")}});
    grid.setBackground(CellBlock::cell(2, 1), colorFromBgr(kLightGreenBgr));
    grid.setLocked(CellBlock::cell(2, 1), true);

    // Two rows go in before row 2, so the count grows from 6 to 8. "2行目" moves to row 4 with its
    // colour and lock, and the new row 2 has no text and no colour.
    grid.insertRows(2, 2);
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(grid.text(4, 1), QStringLiteral("2行目"));
    EXPECT_EQ(grid.background(4, 1), colorFromBgr(kLightGreenBgr));
    EXPECT_TRUE(grid.isLocked(4, 1));
    EXPECT_TRUE(grid.text(2, 1).isEmpty());
    EXPECT_FALSE(grid.background(2, 1).isValid());

    // Removing three rows from row 1 takes "1行目" and the two blank rows, so "2行目" is back on row 1
    // and "3行目" on row 2.
    grid.removeRows(1, 3);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("2行目"));
    EXPECT_EQ(grid.lastDataRow(), 2);

    // Writes outside the rows or columns are dropped and do not grow the grid.
    grid.setText(99, 1, QStringLiteral("外"));
    grid.setText(1, 9, QStringLiteral("外"));
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_TRUE(grid.text(99, 1).isEmpty());

    // Shrinking to one row discards rows 2 and after, so growing back to 3 brings them back empty.
    grid.setRowCount(1);
    grid.setRowCount(3);
    EXPECT_TRUE(grid.text(2, 1).isEmpty());
    EXPECT_EQ(grid.lastDataRow(), 1);
}

TEST_F(SpreadGridTest, ALockedCellCannotBeChangedWhileTheSheetIsProtected) {
    struct Case {
        bool locked;
        bool protectedSheet;
        bool editable;
    };
    // Only a locked cell on a protected sheet refuses editing. Each case sets the text, lock and
    // protection again, because the previous case's state would otherwise carry over.
    for (const Case c :
         {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "locked " << c.locked << " protected " << c.protectedSheet);
        grid.setText(1, 1, QStringLiteral("元"));
        grid.setLocked(CellBlock::cell(1, 1), c.locked);
        grid.setProtected(c.protectedSheet);
        grid.setActiveCell(1, 1);
        grid.startEditing();
        EXPECT_EQ(grid.isEditing(), c.editable);
        grid.stopEditing();

        grid.setActiveCell(1, 1);
        // A printable key on the grid starts editing with that character, so an editable cell ends
        // as "x".
        QTest::keyClick(view(), Qt::Key_X);
        if (grid.isEditing())
            pressEnterInEditor();
        EXPECT_EQ(grid.text(1, 1), c.editable ? QStringLiteral("x") : QStringLiteral("元"));
    }
}

TEST_F(SpreadGridTest, ColumnLocksCoverRowsAddedLaterAndCellLocksOverrideThem) {
    // The column lock applies to the 14 rows added later. The unlock on the single cell (3,2) wins
    // over its column's lock.
    grid.setLocked(CellBlock::columns(1, 2), true);
    grid.setLocked(CellBlock::cell(3, 2), false);
    grid.setRowCount(20);
    EXPECT_TRUE(grid.isLocked(20, 1));
    EXPECT_TRUE(grid.isLocked(2, 2));
    EXPECT_FALSE(grid.isLocked(3, 2));
    EXPECT_FALSE(grid.isLocked(3, 3));

    // Clicking a locked check box leaves it unticked.
    grid.setColumnType(3, CellType::CheckBox);
    grid.setLocked(CellBlock::cell(1, 3), true);
    click(1, 3);
    EXPECT_FALSE(grid.isChecked(1, 3));
}

TEST_F(SpreadGridTest, TypingRaisesEditAndChangeSignalsButProgramWritesDoNot) {
    QSignalSpy started(&grid, &SpreadGrid::editStarted);
    QSignalSpy finished(&grid, &SpreadGrid::editFinished);
    QSignalSpy changed(&grid, &SpreadGrid::cellChanged);

    grid.setActiveCell(2, 3);
    QTest::keyClick(view(), Qt::Key_F2);
    ASSERT_TRUE(grid.isEditing());
    type(grid.lineEditor(), QStringLiteral("摘要"));
    pressEnterInEditor();
    EXPECT_EQ(grid.text(2, 3), QStringLiteral("摘要"));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the 1-based row and column of the cell.
    EXPECT_EQ(changed.first(), (QList<QVariant>{2, 3}));

    // Committing without changing the text raises editFinished but not cellChanged.
    QTest::keyClick(view(), Qt::Key_F2);
    pressEnterInEditor();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(changed.count(), 1);

    // Text written by the program raises no cellChanged.
    grid.setText(2, 3, QStringLiteral("プログラム"));
    EXPECT_EQ(changed.count(), 1);

    // Tab carries editing on: the first edit ends before the next one starts.
    QList<QString> order;
    // Ties the two connections to this object, which is destroyed before order, so the lambdas
    // cannot run once the list is gone.
    QObject listening;
    QObject::connect(&grid, &SpreadGrid::editFinished, &listening, [&order](int row, int column) {
        order.append(QStringLiteral("finished %1,%2").arg(row).arg(column));
    });
    QObject::connect(&grid, &SpreadGrid::editStarted, &listening, [&order](int row, int column) {
        order.append(QStringLiteral("started %1,%2").arg(row).arg(column));
    });
    QTest::keyClick(view(), Qt::Key_F2);
    // Tab ends the edit of (2,3) before editing starts in (2,4), so finished comes between the two
    // started entries.
    QTest::keyClick(grid.lineEditor(), Qt::Key_Tab);
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("started 2,3"), QStringLiteral("finished 2,3"),
                                     QStringLiteral("started 2,4")}));
}

TEST(SpreadGrid, AGridDestroyedWhileEditingRaisesNoMoreSignals) {
    auto grid = std::make_unique<SpreadGrid>();
    grid->setColumnCount(2);
    grid->setRowCount(2);
    grid->show();
    QApplication::setActiveWindow(grid.get());
    grid->startEditing();
    ASSERT_TRUE(grid->isEditing());
    QObject listening;
    int raised = 0;
    QObject::connect(grid.get(), &SpreadGrid::editFinished, &listening, [&raised] { ++raised; });
    QObject::connect(grid.get(), &SpreadGrid::activeCellChanged, &listening,
                     [&raised] { ++raised; });
    // Destroying the grid mid-edit must not raise editFinished or activeCellChanged to the
    // listeners.
    grid.reset();
    EXPECT_EQ(raised, 0);
}

TEST_F(SpreadGridTest, AnEditStartHandlerMayChangeTheTextTheEditorShows) {
    fill({{QStringLiteral("躯体")}, {QStringLiteral("工事")}});
    // The handler joins row 2 onto row 1 and empties row 2. The editor opens with the joined text,
    // so it reads the cell after the handlers have run.
    QObject::connect(&grid, &SpreadGrid::editStarted, &grid, [this](int row, int column) {
        grid.setText(row, column, grid.text(row, column) + grid.text(row + 1, column));
        grid.setText(row + 1, column, QString());
    });
    grid.setActiveCell(1, 1);
    grid.startEditing();
    ASSERT_NE(grid.lineEditor(), nullptr);
    EXPECT_EQ(grid.lineEditor()->text(), QStringLiteral("躯体工事"));
}

TEST_F(SpreadGridTest, TextCellsKeepToTheirLimitInCharactersOrCp932Bytes) {
    struct Case {
        int maxCharacters;
        int maxBytes;
        QString typed;
        QString kept;
    };
    // A character limit counts characters whatever their size. The byte limit counts CP932 bytes:
    // "あいう" keeps "あい" at 2 bytes each, "aあい" keeps "aあ" since adding い would make 5, and
    // half-width kana count 1 byte each, so four fit. A limit of 0 does not restrict, as the cases
    // with the other limit set show.
    const QList<Case> cases{
        {4, 0, QStringLiteral("abcdef"), QStringLiteral("abcd")},
        {4, 0, QStringLiteral("あいうえお"), QStringLiteral("あいうえ")},
        {0, 4, QStringLiteral("あいう"), QStringLiteral("あい")},
        {0, 4, QStringLiteral("aあい"), QStringLiteral("aあ")},
        {0, 4, QStringLiteral("ｱｲｳｴｵ"), QStringLiteral("ｱｲｳｴ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        grid.setColumnMaxLength(2, c.maxCharacters);
        grid.setColumnMaxBytes(2, c.maxBytes);
        editCell(1, 2, c.typed);
        EXPECT_EQ(grid.text(1, 2), c.kept);

        // A paste into a single cell is cut by the same limit as typing.
        grid.pasteText(CellBlock::cell(2, 2), c.typed);
        EXPECT_EQ(grid.text(2, 2), c.kept);
    }
    // Pasted text is cut before a character that would not fit whole.
    grid.pasteText(CellBlock::cell(3, 2), QStringLiteral("aいうえ"));
    EXPECT_EQ(grid.text(3, 2), QStringLiteral("aい"));
}

TEST_F(SpreadGridTest, TickBoxDropDownAndNumberCells) {
    QSignalSpy changed(&grid, &SpreadGrid::cellChanged);
    grid.setColumnType(1, CellType::CheckBox);
    EXPECT_FALSE(grid.isChecked(2, 1));
    // Each click toggles the box and stores "1" or "0" as its text, raising cellChanged each time.
    click(2, 1);
    EXPECT_TRUE(grid.isChecked(2, 1));
    EXPECT_EQ(grid.text(2, 1), QStringLiteral("1"));
    click(2, 1);
    EXPECT_EQ(grid.text(2, 1), QStringLiteral("0"));
    EXPECT_EQ(changed.count(), 2);

    const QStringList units{QStringLiteral("m"), QStringLiteral("m2"), QStringLiteral("箇所")};
    grid.setColumnList(2, units, false);
    grid.setActiveCell(1, 2);
    grid.startEditing();
    // While a list cell is being edited, its editor is a QComboBox set as the index widget of the
    // current cell.
    auto* combo = qobject_cast<QComboBox*>(view()->indexWidget(view()->currentIndex()));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 3);
    // Index 2 is the third item. Stopping the edit writes the chosen item's text into the cell.
    combo->setCurrentIndex(2);
    grid.stopEditing();
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("箇所"));

    // With typing allowed, a value not in the list is kept.
    grid.setColumnList(2, units, true);
    editCell(2, 2, QStringLiteral("式"));
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("式"));

    // Column 3 now holds numbers from 0 to 9999 and its cells align right.
    grid.setColumnNumberRange(3, 0, 9999);
    const int alignment = view()->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt();
    EXPECT_TRUE(alignment & Qt::AlignRight);
    // Non-digits are dropped, so "12a34" becomes "1234". "99999" ends as "9999", and an empty
    // entry stays empty.
    editCell(1, 3, QStringLiteral("12a34"));
    EXPECT_EQ(grid.text(1, 3), QStringLiteral("1234"));
    editCell(2, 3, QStringLiteral("99999"));
    EXPECT_EQ(grid.text(2, 3), QStringLiteral("9999"));
    editCell(2, 3, QString());
    EXPECT_TRUE(grid.text(2, 3).isEmpty());
}

TEST_F(SpreadGridTest, ColoursSetOnCellsOrOnWholeColumns) {
    struct Bgr {
        quint32 value;
        QColor color;
    };
    // The value is read with its low byte as red and its high byte as blue, so 0x0000FF is red and
    // 0xFF0000 is blue.
    for (const Bgr& c :
         {Bgr{kLightYellowBgr, QColor(255, 255, 192)}, Bgr{kLightGreenBgr, QColor(192, 255, 192)},
          Bgr{0x0000FF, QColor(255, 0, 0)}, Bgr{0xFF0000, QColor(0, 0, 255)}})
        EXPECT_EQ(colorFromBgr(c.value), c.color) << std::hex << c.value;

    const QColor yellow = colorFromBgr(kLightYellowBgr);
    const QColor green = colorFromBgr(kLightGreenBgr);
    // The column colour covers rows added later, such as row 10, and the cell colour on rows 2 to
    // 3 of column 2 wins over it. A column with no colour gives an invalid QColor.
    grid.setBackground(CellBlock::columns(1, 2), yellow);
    grid.setBackground({2, 2, 3, 2}, green);
    grid.setForeground(CellBlock::cell(1, 1), Qt::red);
    grid.setRowCount(10);

    EXPECT_EQ(grid.background(10, 1), yellow);
    EXPECT_EQ(grid.background(3, 2), green);
    EXPECT_EQ(grid.background(4, 2), yellow);
    EXPECT_FALSE(grid.background(1, 3).isValid());
    EXPECT_EQ(grid.foreground(1, 1), QColor(Qt::red));
    // Model index (2, 1) is row 3, column 2, so the view's background brush carries the cell
    // colour.
    const QModelIndex index = view()->model()->index(2, 1);
    EXPECT_EQ(index.data(Qt::BackgroundRole).value<QBrush>().color(), green);

    // Colouring whole columns again repaints the cells coloured one by one.
    grid.setBackground(CellBlock::columns(2, 2), yellow);
    EXPECT_EQ(grid.background(3, 2), yellow);
    grid.setBackground(CellBlock::columns(1, 2), QColor());
    EXPECT_FALSE(grid.background(3, 2).isValid());
}

TEST_F(SpreadGridTest, BordersLieOnTheCellsGiven) {
    grid.setBorders(CellBlock::rows(3, 3), Border::Bottom);
    // Setting borders on column 1 replaced the bottom border that cell (3,1) had from the row
    // call, so (3,1) reports only Left and Right, while (3,4) keeps Bottom.
    grid.setBorders(CellBlock::columns(1, 1), Border::Left | Border::Right);
    EXPECT_EQ(grid.borders(3, 4), Borders(Border::Bottom));
    EXPECT_EQ(grid.borders(3, 1), Border::Left | Border::Right);
    EXPECT_EQ(grid.borders(2, 2), Borders());

    // A bottom border is black on the grid line under the row.
    const QImage image = view()->viewport()->grab().toImage();
    const QRect cell = view()->visualRect(view()->model()->index(2, 2));
    EXPECT_EQ(image.pixelColor(cell.center().x(), cell.bottom() + 1), QColor(Qt::black));
    const QRect plain = view()->visualRect(view()->model()->index(1, 2));
    EXPECT_NE(image.pixelColor(plain.center().x(), plain.bottom() + 1), QColor(Qt::black));
}

TEST_F(SpreadGridTest, ColumnWidthsAreCountedInDigitsOfTheGridFont) {
    // A number of digits fits when a string of that many zeros is narrower than the column in
    // pixels.
    const auto digitsFit = [this](int column, int digits) {
        const QFontMetrics metrics(grid.font());
        return metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) <
               view()->columnWidth(column - 1);
    };
    grid.setColumnWidth(1, 10);
    // The fractional width is stored as given and still fits 11 digits.
    grid.setColumnWidth(2, 11.666666666666666);
    EXPECT_DOUBLE_EQ(grid.columnWidth(2), 11.666666666666666);
    EXPECT_TRUE(digitsFit(1, 10));
    EXPECT_FALSE(digitsFit(1, 12));
    EXPECT_TRUE(digitsFit(2, 11));

    const int before = view()->columnWidth(0);
    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    grid.setFont(larger);
    // Widths follow the font: doubling the point size makes the same 10-digit column more than
    // half as wide again, and 10 digits still fit.
    EXPECT_GT(view()->columnWidth(0), before * 3 / 2);
    EXPECT_TRUE(digitsFit(1, 10));

    QSignalSpy changed(&grid, &SpreadGrid::columnWidthChanged);
    // Dragging section 2, which is column 3, raises columnWidthChanged with the 1-based column and
    // the new width in digits. Twice a 10-digit column reads as more than 20.
    view()->horizontalHeader()->resizeSection(2, view()->columnWidth(0) * 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toInt(), 3);
    EXPECT_GT(changed.first().at(1).toDouble(), 20);
    EXPECT_DOUBLE_EQ(grid.columnWidth(3), changed.first().at(1).toDouble());
    // Setting column 4 to column 3's width in digits gives the same pixel width.
    grid.setColumnWidth(4, grid.columnWidth(3));
    EXPECT_EQ(view()->columnWidth(3), view()->columnWidth(2));
}

TEST_F(SpreadGridTest, AHeaderBandWithoutRowsLinesUpWithTheGridBelowIt) {
    SpreadGrid band;
    band.setColumnCount(2);
    band.resize(grid.size());
    band.show();
    // The view's viewport starts at the same x in the band with no rows and in the grid below it
    // with 12000 rows, so their columns line up.
    grid.setRowCount(12000);
    QApplication::processEvents();
    EXPECT_EQ(band.view()->viewport()->x(), view()->viewport()->x());
}

TEST_F(SpreadGridTest, HiddenColumnsKeepTheirWidthAndAreNotPastedInto) {
    QSignalSpy changed(&grid, &SpreadGrid::columnWidthChanged);
    grid.setColumnHidden(2, true);
    // The width set while the column is hidden is kept and applied when it is shown again. No
    // columnWidthChanged is raised, since only user resizing signals.
    grid.setColumnWidth(2, 5);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_TRUE(view()->isColumnHidden(1));
    EXPECT_DOUBLE_EQ(grid.columnWidth(2), 5);

    // The hidden column 2 is skipped on paste, so "b" is lost. LockedCells::Include pastes into it
    // as well.
    grid.pasteText({1, 1, 1, 3}, QStringLiteral("a\tb\tc"));
    EXPECT_EQ(grid.blockText({1, 1, 1, 3}), QStringLiteral("a\t\tc\n"));
    grid.pasteText({1, 1, 1, 3}, QStringLiteral("a\tb\tc"), LockedCells::Include);
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("b"));

    grid.setColumnHidden(2, false);
    grid.setColumnWidth(3, 5);
    EXPECT_EQ(view()->columnWidth(1), view()->columnWidth(2));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SpreadGridTest, ClickAndShiftClickSelectBlocksAndWholeRows) {
    QSignalSpy finished(&grid, &SpreadGrid::mouseSelectionFinished);
    // The shift-click end becomes the active cell, so the active row is 3. mouseSelectionFinished
    // fires once per click.
    click(2, 2);
    click(3, 4, Qt::ShiftModifier);
    EXPECT_EQ(grid.selection(), (CellBlock{2, 2, 3, 4}));
    EXPECT_EQ(grid.activeRow(), 3);
    EXPECT_EQ(finished.count(), 2);

    clickRowHeader(2);
    clickRowHeader(4, Qt::ShiftModifier);
    EXPECT_EQ(grid.selection(), CellBlock::rows(2, 4));
    EXPECT_EQ(grid.selectedRows(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(finished.count(), 4);

    // Rows style lets shift extend over rows 1 to 3 and control add row 5. SingleRow keeps only
    // the last row clicked, even with shift.
    grid.setSelectionStyle(SelectionStyle::Rows);
    click(1, 3);
    click(3, 3, Qt::ShiftModifier);
    click(5, 1, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRows(), (QList<int>{1, 2, 3, 5}));

    grid.setSelectionStyle(SelectionStyle::SingleRow);
    click(2, 1);
    click(4, 1, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRows(), (QList<int>{4}));
}

TEST_F(SpreadGridTest, SetSelectionLeavesTheActiveCellAndScrollAlone) {
    grid.setRowCount(200);
    grid.setActiveCell(50, 2);
    const int top = grid.topRow();
    // setSelection changes neither the active cell nor the top row.
    grid.setSelection({49, 1, 51, 1});
    EXPECT_EQ(grid.selection(), (CellBlock{49, 1, 51, 1}));
    EXPECT_EQ(grid.activeRow(), 50);
    EXPECT_EQ(grid.activeColumn(), 2);
    EXPECT_EQ(grid.topRow(), top);
}

TEST_F(SpreadGridTest, ClipboardBlocksAreTabSeparatedRows) {
    fill({{QStringLiteral("部位"), QStringLiteral("名称")},
          {QStringLiteral("躯体"), QStringLiteral("ｺﾝｸﾘｰﾄ")}});
    // Each row is written as cells joined by tabs and ended by a newline, including the last one.
    grid.copyBlock({1, 1, 2, 2});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("部位\t名称\n躯体\tｺﾝｸﾘｰﾄ\n"));

    // One cell takes the whole block; a larger block bounds it.
    grid.pasteBlock(CellBlock::cell(4, 2));
    EXPECT_EQ(grid.blockText({4, 2, 5, 3}), QStringLiteral("部位\t名称\n躯体\tｺﾝｸﾘｰﾄ\n"));
    grid.clearBlock(CellBlock::rows(4, 5));
    // This block pastes rows 4 and 5 from (4,1). pasteText then overwrites rows 5 and 6, reading
    // "\r\n" as row ends.
    grid.pasteBlock({4, 1, 4, 1 + 0});
    grid.pasteText({5, 1, 5, 1}, QStringLiteral("a\tb\r\nc\td\r\n"));
    EXPECT_EQ(grid.blockText({4, 1, 6, 2}), QStringLiteral("部位\t名称\na\tb\nc\td\n"));
    grid.clearBlock(CellBlock::rows(4, 6));
    // Five fields meet only four columns, so "v" is dropped.
    grid.pasteText({4, 1, 4, 1}, QStringLiteral("x\ty\tz\tw\tv"));
    EXPECT_EQ(grid.blockText(CellBlock::rows(4, 4)), QStringLiteral("x\ty\tz\tw\n"));

    grid.setLocked(CellBlock::cell(6, 2), true);
    // The locked cell (6,2) is skipped unless LockedCells::Include is passed. The Skip clear then
    // empties only (6,1).
    grid.pasteText({6, 1, 6, 2}, QStringLiteral("p\tq"));
    EXPECT_EQ(grid.blockText({6, 1, 6, 2}), QStringLiteral("p\t\n"));
    grid.pasteText({6, 1, 6, 2}, QStringLiteral("p\tq"), LockedCells::Include);
    EXPECT_EQ(grid.text(6, 2), QStringLiteral("q"));
    grid.clearBlock(CellBlock::rows(6, 6), LockedCells::Skip);
    EXPECT_EQ(grid.blockText({6, 1, 6, 2}), QStringLiteral("\tq\n"));
}

TEST_F(SpreadGridTest, CopyAndPasteKeysWorkOnTheSelection) {
    fill({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}});
    QSignalSpy changed(&grid, &SpreadGrid::cellChanged);
    click(1, 1);
    click(2, 2, Qt::ShiftModifier);
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\tb\nc\td\n"));

    grid.setLocked(CellBlock::cell(5, 3), true);
    click(4, 2);
    // The 2-by-2 clipboard lands at (4,2) to (5,3) but skips the locked (5,3). That leaves three
    // changes in row order: (4,2), (4,3), (5,2).
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.blockText({4, 2, 5, 3}), QStringLiteral("a\tb\nc\t\n"));
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0), (QList<QVariant>{4, 2}));
    EXPECT_EQ(changed.at(2), (QList<QVariant>{5, 2}));
}

TEST_F(SpreadGridTest, SortingOrdersRowsByKeysWithEmptyCellsLast) {
    grid.setRowCount(8);
    // Row 3 is empty and rows 6 to 8 are blank. Row 5 "A" is cyan, and row 2 "C" is hidden.
    fill({{QStringLiteral("B"), QStringLiteral("2024/01/02")},
          {QStringLiteral("C"), QStringLiteral("2023/12/31")},
          {},
          {QStringLiteral("D"), QString()},
          {QStringLiteral("A"), QStringLiteral("2024/01/02")}});
    grid.setBackground(CellBlock::cell(5, 1), Qt::cyan);
    grid.setRowHidden(2, true);
    grid.setActiveCell(1, 1);

    // Descending by date puts the tie between B and A first, broken ascending by column 1 as A, B.
    // Then comes C, then D, whose empty date goes after the dates even when descending, and then
    // the empty rows.
    grid.sort({{2, Qt::DescendingOrder}, {1, Qt::AscendingOrder}});
    EXPECT_EQ(column(1),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D"), QString(), QString(), QString(), QString()}));
    // The colour and the hidden flag travel with their rows: A's cyan is now on row 1 and hidden C
    // is on row 3. The active cell keeps its position at (1,1).
    EXPECT_EQ(grid.background(1, 1), QColor(Qt::cyan));
    EXPECT_TRUE(grid.isRowHidden(3));
    EXPECT_TRUE(view()->isRowHidden(2));
    EXPECT_FALSE(view()->isRowHidden(1));
    EXPECT_EQ(grid.activeRow(), 1);
    EXPECT_EQ(grid.activeColumn(), 1);

    // Ascending puts C's 2023 date first, then the tied A and B in their current order, with D's
    // empty date still last.
    grid.sort({{2, Qt::AscendingOrder}});
    EXPECT_EQ(column(1).mid(0, 4), (QStringList{QStringLiteral("C"), QStringLiteral("A"),
                                                QStringLiteral("B"), QStringLiteral("D")}));

    // Only the rows given move.
    grid.sort({{1, Qt::DescendingOrder}}, 2, 3);
    EXPECT_EQ(column(1).mid(0, 4), (QStringList{QStringLiteral("C"), QStringLiteral("B"),
                                                QStringLiteral("A"), QStringLiteral("D")}));
}

TEST_F(SpreadGridTest, SortingComparesNumbersByValueAndTextsInJapaneseOrder) {
    // As numbers the column sorts as 9, 10, 100, where a text compare would give "10", "100", "9".
    grid.setColumnNumberRange(1, 0, 9999);
    fill({{QStringLiteral("10"), QStringLiteral("ウ")},
          {QStringLiteral("9"), QStringLiteral("い")},
          {QStringLiteral("100"), QStringLiteral("ア")}});
    grid.sort({{1, Qt::AscendingOrder}}, 1, 3);
    EXPECT_EQ(column(1).mid(0, 3),
              (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}));
    // Katakana ア and ウ sort around hiragana い, by kana order across both scripts. Code-point order
    // would put い first.
    grid.sort({{2, Qt::AscendingOrder}}, 1, 3);
    EXPECT_EQ(column(2).mid(0, 3),
              (QStringList{QStringLiteral("ア"), QStringLiteral("い"), QStringLiteral("ウ")}));
}

TEST_F(SpreadGridTest, MouseSignalsNameTheCell) {
    QSignalSpy clicked(&grid, &SpreadGrid::clicked);
    QSignalSpy doubleClicked(&grid, &SpreadGrid::doubleClicked);
    QSignalSpy moved(&grid, &SpreadGrid::activeCellChanged);
    QSignalSpy header(&grid, &SpreadGrid::headerClicked);
    grid.setLocked(CellBlock::everything(), true);

    grid.setActiveCell(1, 1);
    click(3, 2);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first(), (QList<QVariant>{3, 2}));
    // activeCellChanged carries the new row and column, then the old ones.
    EXPECT_EQ(moved.last(), (QList<QVariant>{3, 2, 1, 1}));

    doubleClick(4, 3);
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.first(), (QList<QVariant>{4, 3}));

    QHeaderView* columns = view()->horizontalHeader();
    // Section 2 of the header is column 3, and headerClicked reports it 1-based.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      QPoint(columns->sectionViewportPosition(2) + 5, columns->height() / 2));
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header.first().first().toInt(), 3);
}

TEST_F(SpreadGridTest, RightClickNamesTheCellAndKeepsASelectionItFallsIn) {
    QSignalSpy right(&grid, &SpreadGrid::rightClicked);
    const auto rightClick = [this](const QPoint& point) {
        QTest::mousePress(view()->viewport(), Qt::RightButton, {}, point);
        QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, point);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, point,
                               view()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view()->viewport(), &menu);
    };

    // A right-click inside the selected rows keeps the selection. The one at (6,1) outside it
    // selects just that cell and makes it active.
    grid.setSelection(CellBlock::rows(2, 4));
    rightClick(cellCenter(3, 2));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.last().at(0).toInt(), 3);
    EXPECT_EQ(right.last().at(1).toInt(), 2);
    EXPECT_EQ(grid.selection(), CellBlock::rows(2, 4));

    rightClick(cellCenter(6, 1));
    EXPECT_EQ(grid.selection(), CellBlock::cell(6, 1));
    EXPECT_EQ(grid.activeRow(), 6);

    grid.setRowCount(0);
    // On a grid with no rows the signal still fires, with row and column 0.
    rightClick(QPoint(20, 20));
    EXPECT_EQ(right.last().at(0).toInt(), 0);
    EXPECT_EQ(right.last().at(1).toInt(), 0);
}

TEST_F(SpreadGridTest, AKeyHandlerTakesKeysOverOnTheGridAndInTheEditor) {
    fill({{QStringLiteral("a")}});
    QList<int> seen;
    int released = 0;
    QObject::connect(&grid, &SpreadGrid::keyReleased, &grid, [&released] { ++released; });
    // Every key goes to the handler first, both on the grid and in the editor. An accepted key is
    // not handled by the grid, while an ignored one falls through to the default handling.
    QObject::connect(&grid, &SpreadGrid::keyPressed, &grid, [&](QKeyEvent* event) {
        seen.append(event->key());
        if (event->key() == Qt::Key_Delete) {
            grid.clearBlock(grid.selection());
            event->accept();
        } else if (event->key() == Qt::Key_Return && grid.isEditing()) {
            grid.stopEditing();
            grid.setActiveCell(grid.activeRow(), grid.activeColumn() + 1);
            event->accept();
        }
    });

    grid.setActiveCell(1, 1);
    // The handler clears the selection on Delete. keyReleased fires once for the click.
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_TRUE(grid.text(1, 1).isEmpty());
    EXPECT_EQ(released, 1);

    QTest::keyClick(view(), Qt::Key_F2); // not taken: the grid starts editing
    ASSERT_TRUE(grid.isEditing());
    type(grid.lineEditor(), QStringLiteral("名"));
    // While editing, the handler commits the edit on Return and moves one column right, in place
    // of the grid's own Enter handling.
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("名"));
    EXPECT_EQ(grid.activeColumn(), 2);
    // The typed character arrives with key code 0, the way the type helper sends it.
    EXPECT_EQ(seen, (QList<int>{Qt::Key_Delete, Qt::Key_F2, 0, Qt::Key_Return}));
}

TEST_F(SpreadGridTest, ScrollingToARowOrColumnSkipsHiddenOnes) {
    grid.setRowCount(300);
    grid.setColumnCount(40);
    for (int row = 1; row <= 10; ++row)
        grid.setRowHidden(row, true);
    grid.setColumnHidden(2, true);
    QSignalSpy scrolled(&grid, &SpreadGrid::scrolled);

    // Rows 1 to 10 and column 2 are hidden, yet the requested top row and left column are kept as
    // given. The last scrolled signal carries both.
    grid.setTopRow(100);
    EXPECT_EQ(grid.topRow(), 100);
    grid.setLeftColumn(6);
    EXPECT_EQ(grid.leftColumn(), 6);
    ASSERT_GE(scrolled.count(), 2);
    EXPECT_EQ(scrolled.last(), (QList<QVariant>{100, 6}));
}

TEST_F(SpreadGridTest, RedrawOffDefersRepaintUntilSwitchedOn) {
    // Updates stay off through the 3000 writes and are switched back on by setRedraw(true). The
    // data is complete whether or not it was painted.
    grid.setRedraw(false);
    grid.setRowCount(3000);
    for (int row = 1; row <= 3000; ++row)
        grid.setText(row, 1, QString::number(row));
    EXPECT_FALSE(view()->updatesEnabled());
    grid.setRedraw(true);
    EXPECT_TRUE(view()->updatesEnabled());
    EXPECT_EQ(view()->model()->index(2999, 0).data().toString(), QStringLiteral("3000"));
    EXPECT_EQ(grid.lastDataRow(), 3000);
}

} // namespace
} // namespace zelbor::ui
