/*
 * Tests the unit master window, which pairs host unit names from Ｓ単位 with RIBC names from
 * RIBC単位TBL and saves the pairs in 単位TBL. The fixture seeds both source tables and two stored
 * pairs. open() displays the window and finds its grid. Tests work it through the context menu and
 * the close path, then check the table and LOCKTBL. An open window holds one LOCKTBL record for
 * user 1 on the management master, and a successful close removes it.
 */
#include "MasterWindowTest.h"
#include "masters/ui/ZelborTaniMstEdit.h"
#include "ui/RowEditMenu.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

using namespace zelbor;
using namespace zelbor::masters;
using test::control;

namespace {

const QString management = data::names::managementMaster;

// 単位TBL holds (ｍ2, ㎡) and (式, 式); the host offers ｍ2, ｍ3, 式 and RIBC ㎡, ㎥, 式.
class UnitWindow : public test::MasterWindows {
protected:
    UnitWindow() {
        // The code keeps counting across both tables, so the host units get 1–3 and the RIBC units
        // 4–6.
        int code = 1;
        for (const QString& unit :
             {QStringLiteral("ｍ2"), QStringLiteral("ｍ3"), QStringLiteral("式")})
            data::hostManagementConnection().execute(
                QStringLiteral("INSERT INTO Ｓ単位 (単位コード, 単位名称) VALUES (?, ?)"),
                {code++, unit});
        for (const QString& unit :
             {QStringLiteral("㎡"), QStringLiteral("㎥"), QStringLiteral("式")})
            data::masterConnection().execute(
                QStringLiteral("INSERT INTO RIBC単位TBL (コード, RIBC_単位名) VALUES (?, ?)"),
                {code++, unit});
        savePairs({{QStringLiteral("ｍ2"), QStringLiteral("㎡")},
                   {QStringLiteral("式"), QStringLiteral("式")}});
    }
    // The QPointer may already be null when a test closed the window. Deferred deletes are flushed
    // so nothing is left for the next test.
    ~UnitWindow() override {
        if (window)
            window->close();
        letClosedWindowsGo();
    }

    // Replaces the whole table, numbering pairs from 1 in list order.
    static void savePairs(const QList<std::pair<QString, QString>>& pairs) {
        data::masterConnection().execute(QStringLiteral("DELETE FROM 単位TBL"));
        int code = 1;
        for (const auto& [quelmar, ribc] : pairs)
            data::masterConnection().execute(
                QStringLiteral(
                    "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (?, ?, ?)"),
                {code++, quelmar, ribc});
    }

    static QStringList stored() {
        return rows(QStringLiteral(
            "SELECT コード, QUELMAR_単位名, RIBC_単位名 FROM 単位TBL ORDER BY コード"));
    }

    void open() {
        window = ZelborTaniMstEdit::Display();
        ASSERT_TRUE(window);
        test::showActive(*window);
        grid = control<ui::SpreadGrid>(*window, "vaSpread1");
    }

    // Grid rows and columns are 1-based while model indexes are 0-based, hence the -1. The event
    // carries both the viewport-local and the global point, as a real right-click would.
    void rightClick(int row, int column) {
        QTableView* view = grid->view();
        const QPoint point = view->visualRect(view->model()->index(row - 1, column - 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
    }

    QPointer<ZelborTaniMstEdit> window;
    ui::SpreadGrid* grid = nullptr;
};

} // namespace

TEST_F(UnitWindow, ShowsThePairsWithTypeableListsOfBothSides) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("単位ﾏｽﾀｰ編集"));
    EXPECT_EQ(grid->columnHeader(2), QStringLiteral("RIBC    単位名称"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->text(1, 2), QStringLiteral("㎡"));
    EXPECT_EQ(locks(), QStringList{lock(1, management, 64)});

    grid->setActiveCell(2, 1);
    grid->startEditing();
    auto* combo = qobject_cast<QComboBox*>(grid->view()->indexWidget(grid->view()->currentIndex()));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // The three items are the host units from Ｓ単位, in code order.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("ｍ3"));
    grid->stopEditing();
}

// With a single cell selected, insert and delete are disabled; a whole-row selection enables them.
// Inserting adds one blank row at the top (2 → 3 rows), and appending adds ten (3 → 13).
TEST_F(UnitWindow, InsertAndDeleteNeedWholeRowsAndAddingGivesTenRows) {
    open();
    grid->setSelection(ui::CellBlock::cell(1, 1));
    rightClick(1, 1);
    auto* edit = control<QMenu>(*window, "mnuEdit");
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->title(), QStringLiteral("編集（&E）"));
    EXPECT_FALSE(control<QAction>(*window, "mnuInsertRows")->isEnabled());
    EXPECT_FALSE(control<QAction>(*window, "mnuDeleteRows")->isEnabled());
    edit->hide();

    grid->setSelection(ui::CellBlock::rows(1, 1));
    rightClick(1, 1);
    EXPECT_TRUE(control<QAction>(*window, "mnuInsertRows")->isEnabled());
    control<QAction>(*window, "mnuInsertRows")->trigger();
    edit->hide();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(grid->text(1, 1).isEmpty());
    control<QAction>(*window, "mnuAppendRows")->trigger();
    EXPECT_EQ(grid->rowCount(), 13);
}

// Closing checks the rows first. Row 4 has a host unit but no RIBC name, so an error is shown, the
// window stays open, the cursor moves to (4, 2) and nothing is saved. Once the row is filled, the
// close saves the filled rows numbered 1–3, keeps " m'" as typed and leaves the empty appended
// rows out.
TEST_F(UnitWindow, CloseChecksTheRowsThenSavesThemNumberedAndGivesTheRecordBack) {
    open();
    control<QAction>(*window, "mnuAppendRows")->trigger();
    grid->setText(4, 1, QStringLiteral("ｍ"));
    expectMessage(QStringLiteral("RIBC単位名称 4行目が未入力"), MessageIcon::Error);
    window->close();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(grid->activeRow(), 4);
    EXPECT_EQ(grid->activeColumn(), 2);
    EXPECT_EQ(stored().size(), 2);

    grid->setText(4, 2, QStringLiteral(" m'"));
    control<QAction>(*window, "mnuExit")->trigger();
    letClosedWindowsGo();
    EXPECT_FALSE(window);
    EXPECT_EQ(stored(), QStringList({QStringLiteral("1|ｍ2|㎡"), QStringLiteral("2|式|式"),
                                     QStringLiteral("3|ｍ| m'")}));
    EXPECT_TRUE(locks().isEmpty());
}

// When the host unit list cannot be read, Display returns null and leaves 単位TBL and LOCKTBL
// untouched.
TEST_F(UnitWindow, AListThatCouldNotBeReadIsNeverWrittenBack) {
    data::hostManagementConnection().execute(QStringLiteral("DROP TABLE Ｓ単位"));
    script.expect(
        {QString(), MessageAnswer::Ok, MessageIcon::None, std::nullopt, std::nullopt, true});
    EXPECT_EQ(ZelborTaniMstEdit::Display(), nullptr);
    letClosedWindowsGo();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_TRUE(locks().isEmpty());
}

// The trigger refuses only the insert of code 2. The save then reports an error and keeps the
// window open, and the table still holds the original pairs, so row 1's edit to m2 is not stored
// either. The lock stays while the window is open.
TEST_F(UnitWindow, AFailedSaveKeepsTheWindowAndTheTable) {
    data::masterConnection().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 単位TBL WHEN NEW.コード = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    open();
    grid->setText(1, 1, QStringLiteral("m2"));
    script.expect({QStringLiteral("-2147217900\r"), MessageAnswer::Ok, MessageIcon::Error,
                   std::nullopt, std::nullopt, true});
    window->close();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(stored(), QStringList({QStringLiteral("1|ｍ2|㎡"), QStringLiteral("2|式|式")}));
    EXPECT_EQ(locks(), QStringList{lock(1, management, 64)});
    data::masterConnection().execute(QStringLiteral("DROP TRIGGER refuse"));
}
