/*
 * Tests the row-editing menu, header sorting, typing into drop-down cells, two-line headers and
 * window placement against a live SpreadGrid. The ListEditing fixture builds and shows a five-row
 * grid and installs a ScriptedPrompter in place of real message boxes, so every delete question is
 * answered by the script rather than a window. Each test arranges a selection, triggers an action
 * or sends a raw event, and then reads the grid back through texts() or the action states. Grid
 * rows and columns are counted from 1, while the view's model counts from 0.
 */
#include "ScriptedPrompter.h"
#include "ui/HeaderSort.h"
#include "ui/Messages.h"
#include "ui/RowEditMenu.h"
#include "ui/SpreadGrid.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

// Empty parts are kept, so "a,,,b" yields "a", "", "", "b", which is how blank rows are written in
// expectations.
QStringList list(const char* commaSeparated) {
    return QString::fromLatin1(commaSeparated).split(u',');
}

// A list grid of one column holding "a", "b", "c", "d", "e".
class ListEditing : public ::testing::Test {
protected:
    // Column 1 holds "a" to "e" on rows 1 to 5, and column 2 starts empty. Showing the grid and
    // processing events gives the view real geometry, which cellCenter and the click helpers need.
    ListEditing() {
        grid.setColumnCount(2);
        grid.setRowCount(5);
        for (int row = 1; row <= 5; ++row)
            grid.setText(row, 1, QString(QChar(u'a' + row - 1)));
        grid.resize(400, 300);
        grid.show();
        QApplication::processEvents();
    }

    // Collects column 1 from row 1 to the current row count, so both inserted blank rows and
    // removed rows show in the list.
    QStringList texts() const {
        QStringList result;
        for (int row = 1; row <= grid.rowCount(); ++row)
            result.append(grid.text(row, 1));
        return result;
    }

    QPoint cellCenter(int row, int column) const {
        // Grid coordinates start at 1 and model indexes at 0, hence the minus one on each.
        return grid.view()->visualRect(grid.view()->model()->index(row - 1, column - 1)).center();
    }

    // Only a context-menu event is sent, with no press or release, so the selection a test set
    // beforehand is what the menu sees.
    void rightClick(int row, int column) {
        const QPoint point = cellCenter(row, column);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                grid.view()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(grid.view()->viewport(), &event);
    }

    // Builds a script step that expects the menu's delete question with a question icon and Yes/No
    // buttons, and replies with answer.
    static test::ScriptedPrompter::Step deleteQuestion(MessageAnswer answer) {
        return {RowEditMenu::deleteQuestion, answer, MessageIcon::Question, MessageButtons::YesNo};
    }

    SpreadGrid grid;
    QMenu menu{QStringLiteral("編集(&E)")};
    test::ScriptedPrompter script;
    // Declared after script, so it is built after the prompter and destroyed before it, and the
    // override never points at a dead prompter.
    PrompterOverride use{script};
};

TEST_F(ListEditing, RowsAreInsertedBeforeTheSelectionRemovedAfterTheQuestionAndAddedAtTheEnd) {
    RowEditMenu rows(grid, menu, RowEditMenu::Needs::AnySelection);
    int changes = 0;
    QObject::connect(&rows, &RowEditMenu::rowsChanged, [&changes] { ++changes; });

    // Rows 2 to 3 are selected, so two blank rows go in before row 2 and "b" moves to row 4.
    grid.setSelection(CellBlock{2, 1, 3, 2});
    rows.insertAction()->trigger();
    EXPECT_EQ(texts(), list("a,,,b,c,d,e"));

    // Rows 4 and 5 now hold "b" and "c". A No answer leaves all seven rows; the Yes answer removes
    // both.
    grid.setSelection(CellBlock{4, 2, 5, 2});
    script.expect(deleteQuestion(MessageAnswer::No));
    rows.deleteAction()->trigger();
    EXPECT_EQ(grid.rowCount(), 7);
    script.expect(deleteQuestion(MessageAnswer::Yes));
    rows.deleteAction()->trigger();
    EXPECT_EQ(texts(), list("a,,,d,e"));

    // Five rows grow to 15, so ten empty rows are added after the last one holding data, which
    // stays row 5.
    rows.appendAction()->trigger();
    EXPECT_EQ(grid.rowCount(), 15);
    EXPECT_EQ(grid.lastDataRow(), 5);

    // Whole columns selected: every row goes.
    grid.setSelection(CellBlock::columns(1, 1));
    script.expect(deleteQuestion(MessageAnswer::Yes));
    rows.deleteAction()->trigger();
    EXPECT_EQ(grid.rowCount(), 0);
    // The insert, the Yes delete, the append and the delete-all each raise rowsChanged once; the
    // delete answered No raises nothing.
    EXPECT_EQ(changes, 4);
}

TEST_F(ListEditing, InsertAndDeleteCanAskForWholeRowsAndTheMenuPopsUpOnTheGrid) {
    // WholeRows means insert and delete stay off until whole rows are selected, while append is
    // always on.
    RowEditMenu rows(grid, menu, RowEditMenu::Needs::WholeRows);
    grid.setSelection(CellBlock{2, 1, 3, 1});
    rightClick(2, 1);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_FALSE(rows.insertAction()->isEnabled());
    EXPECT_FALSE(rows.deleteAction()->isEnabled());
    EXPECT_TRUE(rows.appendAction()->isEnabled());
    menu.hide();

    grid.setSelection(CellBlock::rows(2, 3));
    rightClick(2, 1);
    EXPECT_TRUE(rows.insertAction()->isEnabled());
    EXPECT_TRUE(rows.deleteAction()->isEnabled());
    menu.hide();

    // A menu switched off does not pop up; on an empty grid rows can still be added.
    menu.setEnabled(false);
    rightClick(2, 1);
    EXPECT_FALSE(menu.isVisible());
    menu.setEnabled(true);
    // With no rows there is nothing to delete. updateEnabled recomputes the states here without a
    // right-click.
    grid.setRowCount(0);
    rows.updateEnabled();
    EXPECT_FALSE(rows.deleteAction()->isEnabled());
    EXPECT_TRUE(rows.appendAction()->isEnabled());
}

TEST_F(ListEditing, HeaderClicksSortByTheColumnAlternatingPerColumn) {
    // The numbers are 2, 10, 1, 3, 20 on rows a to e. Giving column 2 a number range makes the
    // sort compare values, so 10 comes after 3 rather than after 1.
    const QStringList second = list("2,10,1,3,20");
    for (int row = 1; row <= 5; ++row)
        grid.setText(row, 2, second[row - 1]);
    grid.setColumnNumberRange(2, 0, 99);
    HeaderSort sort(grid);
    // Clicks 5 pixels inside the left edge of the section, at half the header's height.
    const auto clickHeader = [this](int column) {
        QHeaderView* header = grid.view()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column - 1) + 5, header->height() / 2));
    };
    // Ascending by value gives 1 c, 2 a, 3 d, 10 b, 20 e. The second click on the same header
    // reverses this.
    clickHeader(2);
    EXPECT_EQ(texts(), list("c,a,d,b,e"));
    clickHeader(2);
    EXPECT_EQ(texts(), list("e,b,d,a,c"));
    clickHeader(1);
    EXPECT_EQ(texts(), list("a,b,c,d,e"));
    // The third click on column 2, with a click on column 1 in between, sorts it ascending again.
    clickHeader(2);
    EXPECT_EQ(texts(), list("c,a,d,b,e"));

    // Column 1 is set to start descending, so sortBy gives e to a. sortAgain then repeats that
    // descending sort after "0" is written on row 1, and "0" ends up on the last row.
    sort.setFirstOrder(1, Qt::DescendingOrder);
    sort.sortBy(1);
    EXPECT_EQ(texts(), list("e,d,c,b,a"));
    grid.setText(1, 1, QStringLiteral("0"));
    sort.sortAgain();
    EXPECT_EQ(sort.lastSort()->order, Qt::DescendingOrder);
    EXPECT_EQ(grid.text(5, 1), QStringLiteral("0"));
}

// The key replaces what the cell held, as in a text cell.
TEST_F(ListEditing, TypingIntoADropDownCellThatAcceptsTypingStartsEditingWithTheKey) {
    // Column 2 becomes a drop-down list that also accepts typed text, limited to 4 bytes.
    grid.setColumnList(2, {QStringLiteral("m"), QStringLiteral("m2")}, true);
    grid.setColumnMaxBytes(2, 4);
    grid.setText(3, 2, QStringLiteral("m2"));
    grid.setActiveCell(3, 2);
    grid.view()->setFocus();
    // Each key event carries only text and key code 0, the way an input method delivers
    // characters.
    const auto type = [](QWidget* target, const QString& text) {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(target, &press);
        }
    };
    // The key goes to the view while it is not editing. Editing starts and the editor holds just
    // that character, not "m2".
    type(grid.view(), QStringLiteral("式"));
    ASSERT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.lineEditor()->text(), QStringLiteral("式"));
    // The editor already holds one 2-byte character. The second makes 4 bytes and is kept; a third
    // would make 6.
    type(grid.lineEditor(), QStringLiteral("式式")); // the third passes 4 bytes
    EXPECT_EQ(grid.lineEditor()->text(), QStringLiteral("式式"));
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid.text(3, 2), QStringLiteral("式式"));
}

TEST_F(ListEditing, HeadersOfTwoLinesBreakWhereBlanksRunAndStandTallerThanOne) {
    grid.setColumnHeader(2, QStringLiteral("RIBC    単位名称"));
    // Measured before the header is switched to two lines, to compare the heights afterwards.
    const int oneLine = grid.view()->horizontalHeader()->height();
    grid.setColumnHeaderLines(2);
    QApplication::processEvents();
    // The run of blanks becomes one line break in the header the view shows, while columnHeader
    // still returns the text as it was set.
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("RIBC\n単位名称"));
    EXPECT_EQ(grid.columnHeader(2), QStringLiteral("RIBC    単位名称"));
    EXPECT_GT(grid.view()->horizontalHeader()->height(),
              oneLine + grid.fontMetrics().lineSpacing() / 2);
}

// Checks that showing a window on top leaves another window active, and the conversion from twips
// to pixels.
TEST(WindowPlacement, AWindowOnTopDoesNotTakeTheFocus) {
    QWidget inUse;
    inUse.show();
    QApplication::setActiveWindow(&inUse);
    QApplication::processEvents();
    QWidget onTop;
    showOnTopWithoutFocus(onTop);
    QApplication::processEvents();
    EXPECT_TRUE(onTop.isVisible());
    EXPECT_TRUE(onTop.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::activeWindow(), &inUse);

    // The expected values fit 15 twips per pixel rounded to nearest: 12525 / 15 = 835 exactly, and
    // 10000 / 15 = 666.7 becomes 667.
    EXPECT_EQ(pixelsFromTwips(12525), 835);
    // The last two values are the width and height, giving the 835 by 667 size checked next.
    placeInTwips(onTop, 1500, 500, 12525, 10000);
    EXPECT_EQ(onTop.size(), QSize(835, 667));
}

} // namespace
} // namespace zelbor::ui
