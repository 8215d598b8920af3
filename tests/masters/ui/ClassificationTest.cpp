/*
 * Tests ZelborMstGroupSettei, which shows one line per 14-character code prefix of a name master
 * and assigns classifications to those lines, together with the ZelborGroupSet list it opens. The
 * fixture builds two masters that share prefix p1 and adds classifications 5 and 7. open() shows
 * the settings for master 1, which takes that master's lock. openList() triggers the list and
 * keeps its grid, and the destructor closes whatever is still open. groups() reads back the
 * classification of every 名称TBL and 変換TBL row of a prefix, so an assignment can be checked across
 * both tables and both masters.
 */
#include "MasterWindowTest.h"
#include "masters/ui/ZelborGroupSet.h"
#include "masters/ui/ZelborMstGroupSettei.h"
#include "ui/RowEditMenu.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zelbor;
using namespace zelbor::masters;
using test::control;
using test::csvLine;
using test::ribcCode;

namespace {

const QString master = data::names::conversionMaster;
const QString p1 = QStringLiteral("01010100100001");
const QString p2 = QStringLiteral("01010200100001");
const QString p3 = QStringLiteral("02010100100001");

// Name master 1 "基本" with codes of three prefixes (two of the first), master 2 "追加" with a
// code of the first prefix; classifications 5 "外構" and 7 "躯体".
class ClassificationWindows : public test::MasterWindows {
protected:
    ClassificationWindows() {
        // Master 1 gets four codes over three prefixes, so its settings show three lines. Master
        // 2's single code shares p1 and must keep its own classification whenever master 1
        // changes.
        importNew(
            writeCsv(
                {csvLine(ribcCode(p1, 1), {QStringLiteral("根切り")}, {}, QStringLiteral("ｍ3")),
                 csvLine(ribcCode(p1, 2), {QStringLiteral("根切り深")}, {}, QStringLiteral("ｍ3")),
                 csvLine(ribcCode(p2, 1), {QStringLiteral("床付け")}, {}, QStringLiteral("ｍ2")),
                 csvLine(ribcCode(p3, 1), {QStringLiteral("埋戻し")}, {}, QStringLiteral("ｍ3"))}),
            QStringLiteral("基本"));
        importNew(writeCsv({csvLine(ribcCode(p1, 1), {QStringLiteral("根切り")}, {},
                                    QStringLiteral("ｍ3"))},
                           QStringLiteral("other.csv")),
                  QStringLiteral("追加"));
        // Only 5 and 7 are inserted here; the later reads of グループTBL show that row 9999, 分類未設定, is
        // there as well.
        for (const auto& [code, name] :
             {std::pair{5, QStringLiteral("外構")}, std::pair{7, QStringLiteral("躯体")}})
            data::masterConnection().execute(
                QStringLiteral("INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (?, ?)"),
                {code, name});
    }
    ~ClassificationWindows() override {
        // Closing here means a failed test still closes the list and releases master 1's lock
        // before the next test starts.
        if (settings)
            settings->close();
        letClosedWindowsGo();
    }

    void open() {
        // Always opens master 1. In lines, column 5 holds the classification name and column 6 the
        // code prefix.
        settings = new ZelborMstGroupSettei(1);
        test::showActive(*settings);
        lines = control<ui::SpreadGrid>(*settings, "vaSpread1");
    }

    ZelborGroupSet* openList() {
        control<QAction>(*settings, "mnuClassificationList")->trigger();
        QApplication::processEvents();
        list = settings->classificationList();
        // listGrid stays null when the settings give no list.
        listGrid = list ? control<ui::SpreadGrid>(*list, "vaSpread1") : nullptr;
        return list;
    }

    QStringList classificationNames() const {
        QStringList names;
        for (int row = 1; row <= lines->rowCount(); ++row)
            names.append(lines->text(row, 5));
        return names;
    }

    // The classification of every 名称TBL and 変換TBL row of the prefix, by name master.
    static QStringList groups(const QString& prefix) {
        // Each row becomes N for 名称TBL or V for 変換TBL, then the master code, a slash and the
        // classification code. For example, N1/5 is a 名称TBL row of master 1 in classification 5.
        // The same prefix is bound to both halves, and the whole result is sorted.
        return rows(QStringLiteral("SELECT 'N' || R2_分類コード || '/' || R2_グループコード FROM "
                                   "名称TBL WHERE substr(R2_RIBCコード, 1, 14) = ? UNION ALL "
                                   "SELECT 'V' || R3_分類コード || '/' || R3_グループコード FROM "
                                   "変換TBL WHERE substr(R3_RIBCコード, 1, 14) = ? ORDER BY 1"),
                    {prefix, prefix});
    }

    static void click(ui::SpreadGrid* grid, int row, int column,
                      Qt::KeyboardModifiers modifiers = {}) {
        QTableView* view = grid->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(view->model()->index(row - 1, column - 1)).center());
    }

    // QPointer turns null once its window is deleted, which the tests check after closing.
    QPointer<ZelborMstGroupSettei> settings;
    ui::SpreadGrid* lines = nullptr;
    QPointer<ZelborGroupSet> list;
    ui::SpreadGrid* listGrid = nullptr;
};

} // namespace

TEST_F(ClassificationWindows, OneLinePerCodePrefixSortedByHeaderClicksWhileTheMasterIsHeld) {
    open();
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ分類設定"));
    EXPECT_EQ(settings->width(), 835); // 12525 twips
    ASSERT_EQ(lines->rowCount(), 3);
    EXPECT_EQ(lines->text(1, 1), QStringLiteral("根切り"));
    EXPECT_EQ(lines->text(1, 6), p1);
    EXPECT_TRUE(lines->isColumnHidden(4));
    // All three lines start as 分類未設定, and their cells are locked against typing.
    EXPECT_EQ(classificationNames(), QStringList(3, QStringLiteral("分類未設定")));
    EXPECT_TRUE(lines->isLocked(1, 1));
    EXPECT_EQ(locks(), QStringList{lock(1, master, 69, QStringLiteral("1"))});

    QHeaderView* header = lines->view()->horizontalHeader();
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column - 1) + 5, 5));
    };
    // Each click on the name header changes the order. The first keeps 根切り on row 1, the second
    // brings 埋戻し (prefix p3) to the top, and the third puts 根切り back.
    clickHeader(1);
    EXPECT_EQ(lines->text(1, 1), QStringLiteral("根切り"));
    clickHeader(1);
    EXPECT_EQ(lines->text(1, 1), QStringLiteral("埋戻し"));
    EXPECT_EQ(lines->text(1, 6), p3);
    clickHeader(1);
    EXPECT_EQ(lines->text(1, 1), QStringLiteral("根切り"));
}

TEST_F(ClassificationWindows, TheListAssignsAClassificationToTheSelectedLinesOfThisMasterOnly) {
    open();
    ASSERT_NE(openList(), nullptr);
    EXPECT_TRUE(list->isVisible());
    // The list floats above the settings and opens without taking focus. It starts read-only, with
    // Reference and the Edit menu disabled.
    EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(QApplication::activeWindow(), settings.data()); // the list took no focus
    EXPECT_FALSE(list->isEditing());
    EXPECT_TRUE(listGrid->isLocked(1, 1));
    EXPECT_FALSE(control<QPushButton>(*list, "cmdReference")->isEnabled());
    EXPECT_FALSE(control<QMenu>(*list, "mnuEdit")->isEnabled());
    ASSERT_EQ(listGrid->text(1, 2), QStringLiteral("外構"));

    click(lines, 1, 1);
    click(lines, 3, 1, Qt::ControlModifier);
    click(listGrid, 1, 2);
    control<QPushButton>(*list, "cmdOK")->click();
    EXPECT_EQ(classificationNames(),
              QStringList(
                  {QStringLiteral("外構"), QStringLiteral("分類未設定"), QStringLiteral("外構")}));
    // For p1, master 1's two 名称TBL rows and two 変換TBL rows become 5, while master 2's rows with
    // the same prefix stay 9999. The assignment reaches only this master.
    EXPECT_EQ(groups(p1), QStringList({QStringLiteral("N1/5"), QStringLiteral("N1/5"),
                                       QStringLiteral("N2/9999"), QStringLiteral("V1/5"),
                                       QStringLiteral("V1/5"), QStringLiteral("V2/9999")}));
    EXPECT_EQ(groups(p3), QStringList({QStringLiteral("N1/5"), QStringLiteral("V1/5")}));
    EXPECT_EQ(lines->activeRow(), 1);
    EXPECT_EQ(lines->activeColumn(), 5);

    // Closing the settings closes the list and gives the record back; reopened, the lines
    // show what was assigned.
    settings->close();
    letClosedWindowsGo();
    EXPECT_FALSE(list);
    EXPECT_FALSE(settings);
    EXPECT_TRUE(locks().isEmpty());
    open();
    EXPECT_EQ(classificationNames(),
              QStringList(
                  {QStringLiteral("外構"), QStringLiteral("分類未設定"), QStringLiteral("外構")}));
}

TEST_F(ClassificationWindows, ClearingFromThePopUpReturnsTheLinesToUnclassified) {
    // Every row of both masters starts in classification 7 (躯体).
    data::masterConnection().execute(QStringLiteral("UPDATE 名称TBL SET R2_グループコード = 7"));
    data::masterConnection().execute(QStringLiteral("UPDATE 変換TBL SET R3_グループコード = 7"));
    open();
    click(lines, 2, 1);
    // Grid row 2 is model row 1. A context-menu event at its centre opens the popup.
    const QPoint point = lines->view()->visualRect(lines->view()->model()->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                            lines->view()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(lines->view()->viewport(), &event);
    auto* popup = control<QMenu>(*settings, "mnuPopup");
    ASSERT_TRUE(popup->isVisible());
    // Clear returns only the selected p2 line to 9999 in both tables. Both p1 rows of master 1
    // stay at 7.
    control<QAction>(*settings, "mnuPopupClear")->trigger();
    popup->hide();
    EXPECT_EQ(classificationNames(),
              QStringList(
                  {QStringLiteral("躯体"), QStringLiteral("分類未設定"), QStringLiteral("躯体")}));
    EXPECT_EQ(groups(p2), QStringList({QStringLiteral("N1/9999"), QStringLiteral("V1/9999")}));
    EXPECT_EQ(groups(p1).count(QStringLiteral("N1/7")), 2);
}

TEST_F(ClassificationWindows, TheListIsEditedCheckedAndSavedAsAWhole) {
    data::masterConnection().execute(QStringLiteral("UPDATE 名称TBL SET R2_グループコード = 5"));
    open();
    openList();
    test::showActive(*list); // the person clicks into it
    // Escape in the active list switches it to editing. Its cells unlock, Edit and OK are
    // disabled, and the Edit menu is enabled.
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(list->isEditing());
    EXPECT_FALSE(listGrid->isLocked(1, 1));
    EXPECT_FALSE(control<QPushButton>(*list, "cmdEdit")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*list, "cmdOK")->isEnabled());
    EXPECT_TRUE(control<QMenu>(*list, "mnuEdit")->isEnabled());

    control<QAction>(*list, "mnuAppendRows")->trigger();
    ASSERT_EQ(listGrid->rowCount(), 13);
    listGrid->setText(5, 2, QStringLiteral("内装"));
    // A name without a code is refused when Reference is pressed. Editing stays on, and the cursor
    // moves to that row's code cell.
    expectMessage(QStringLiteral("5行目のｺｰﾄﾞが未入力です。"), MessageIcon::Warning);
    control<QPushButton>(*list, "cmdReference")->click();
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(listGrid->activeRow(), 5);
    EXPECT_EQ(listGrid->activeColumn(), 1);

    listGrid->setText(5, 1, QStringLiteral("7"));
    // Cancel runs the same check: the duplicate code 7 is reported and the list stays open on row
    // 5.
    expectMessage(QStringLiteral("ｺｰﾄﾞ 7 が重複しています。"), MessageIcon::Warning);
    control<QPushButton>(*list, "cmdCancel")->click();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(listGrid->activeRow(), 5);

    listGrid->setText(5, 1, QStringLiteral("3"));
    // Row 6 gets a code but no name. It is stored with a single blank as its name, which gives
    // "12| " below.
    listGrid->setText(6, 1, QStringLiteral("12"));
    listGrid->setText(1, 2, QStringLiteral("外構工事"));
    control<QPushButton>(*list, "cmdReference")->click();
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード, R1_名称 FROM グループTBL ORDER BY 1")),
              QStringList({QStringLiteral("3|内装"), QStringLiteral("5|外構工事"),
                           QStringLiteral("7|躯体"), QStringLiteral("12| "),
                           QStringLiteral("9999|分類未設定")}));
    // After saving, the grid is read again in code order, so 内装 (code 3) is now row 1 and only the
    // five stored rows remain.
    EXPECT_EQ(listGrid->rowCount(), 5); // read again, by code
    EXPECT_EQ(listGrid->text(1, 2), QStringLiteral("内装"));
    // Renaming code 5 shows on all three lines at once, since each of them is in classification 5.
    EXPECT_EQ(classificationNames(), QStringList(3, QStringLiteral("外構工事")));
}

TEST_F(ClassificationWindows, AFailedSaveKeepsTheListOnScreenAndInTheDatabase) {
    // The trigger refuses code 13, so the save fails at that insert.
    data::masterConnection().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON グループTBL WHEN NEW.R1_コード = 13 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    open();
    openList();
    control<QPushButton>(*list, "cmdEdit")->click();
    listGrid->setText(2, 1, QStringLiteral("13"));
    script.expect({QStringLiteral("-2147217900 "), MessageAnswer::Ok, MessageIcon::None,
                   MessageButtons::Ok, std::nullopt, true});
    control<QPushButton>(*list, "cmdReference")->click();
    // After the failure the list stays in editing with the typed code still there, and グループTBL
    // keeps 5, 7 and 9999 unchanged.
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(listGrid->text(2, 1), QStringLiteral("13"));
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード FROM グループTBL ORDER BY 1")),
              QStringList({QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("9999")}));

    // Its close tries the save again: the settings window stays open with the list.
    script.expect({QStringLiteral("-2147217900 "), MessageAnswer::Ok, MessageIcon::None,
                   MessageButtons::Ok, std::nullopt, true});
    // Closing the settings tries the save again first. The second refusal keeps both windows open
    // and the lock held.
    settings->close();
    letClosedWindowsGo();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(locks(), QStringList{lock(1, master, 69, QStringLiteral("1"))});

    // Row 2 held code 7. Saving 14 in its place leaves the table as 5, 14 and 9999, and the close
    // then goes through and releases the lock.
    listGrid->setText(2, 1, QStringLiteral("14"));
    settings->close();
    letClosedWindowsGo();
    EXPECT_FALSE(settings);
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT R1_コード FROM グループTBL ORDER BY 1")),
              QStringList({QStringLiteral("5"), QStringLiteral("14"), QStringLiteral("9999")}));
}
