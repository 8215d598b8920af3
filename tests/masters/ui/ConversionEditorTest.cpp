/*
 * Tests the conversion master editor on the ConversionMasterTest data. It covers loading a
 * classification from the combo and the lock that goes with it, limits on typing and pasting,
 * copying and pasting whole records, the check made on exit, the list output and the reference
 * window. The fixture builds the editor with Display(1), makes it active, and closes every window
 * in its destructor. The helpers act as a person would: typeInto starts editing with the first key
 * and ends with Enter, and selectRecordOf clicks the record number column. Messages are answered
 * by the ScriptedPrompter from entries queued with script.expect, so each expect comes before the
 * action that shows its message.
 */
#include "ConversionFixture.h"
#include "LockRecords.h"
#include "OpenWindows.h"
#include "UserInput.h"
#include "WindowTest.h"
#include "Windows.h"
#include "masters/ui/ZelborMstListCSV.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "masters/ui/ZelborTransMstEdit.h"
#include "shell/ui/ZelborMain.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zelbor;
using namespace zelbor::test;
using namespace zelbor::masters::convcolumn;
using masters::ZelborTransMstEdit;

namespace {

const QString master = data::names::conversionMaster;
// Indexes into the combo, not classification codes.
constexpr int framework = 0; // 躯体 in the combo
constexpr int exterior = 1;  // 外構

class ConversionEditor : public ConversionMasterTest {
protected:
    // Made active and given one event pass, so keys and focus reach the editor as they would from
    // a person.
    ConversionEditor() : editor(ZelborTransMstEdit::Display(1)) {
        QApplication::setActiveWindow(editor);
        QApplication::processEvents();
    }

    ~ConversionEditor() override { closeAllWindows(); }

    ui::SpreadGrid& grid() const { return *control<ui::SpreadGrid>(*editor, "vaSpread1"); }
    QComboBox& combo() const { return *control<QComboBox>(*editor, "Combo1"); }
    void trigger(const char* action) const { control<QAction>(*editor, action)->trigger(); }

    // Types into the cell as a person does: the first key starts the editing, Enter ends it.
    void typeInto(int row, int column, const QString& text) const {
        grid().setActiveCell(row, column);
        grid().setFocus();
        // If the first key does not start editing, as in a cell the person may not change, nothing
        // more is typed; the tests rely on this to check that such cells keep their text.
        typeText(grid().view(), text.left(1));
        if (!grid().isEditing())
            return;
        typeText(grid().lineEditor(), text.mid(1));
        // Enter commits the text and moves the active cell on, as the first test checks.
        QTest::keyClick(grid().lineEditor(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // A click on the record number column selects the record's rows.
    void selectRecordOf(int row) const {
        // A record spans three grid rows; clicking row 5 selects rows 4 to 6.
        clickCell(grid(), row, number);
        QApplication::processEvents();
    }

    static void whenListOpens(std::function<void(QWidget&)> act) {
        // The list may appear only after the save and the new load have let events run, so a timer
        // parented to the application polls every 10 ms for it as the active modal widget.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, act] {
            if (auto* list =
                    qobject_cast<masters::ZelborMstListCSV*>(QApplication::activeModalWidget())) {
                // The timer is stopped before act runs, so no second timeout reaches it, and
                // deleteLater frees it once control returns to the event loop.
                poll->deleteLater();
                poll->stop();
                act(*list);
            }
        });
        poll->start(10);
    }

    // In these tests the flag reads "1" for a saved record, "2" for a changed one and is empty for
    // a new one.
    QString flag(int firstRow) const { return grid().text(firstRow, editFlag); }

    ScriptedPrompter script;
    // Declared before editor, so the prompter override is already in place when Display builds the
    // editor.
    ui::PrompterOverride use{script};
    QPointer<ZelborTransMstEdit> editor;
};

} // namespace

TEST_F(ConversionEditor, AClassificationHeldByAnotherUserLeavesTheGridOnTheOneShown) {
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ編集"));
    EXPECT_TRUE(editor->isMaximized());
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_EQ(combo().itemText(framework), QStringLiteral("躯体"));
    EXPECT_EQ(combo().itemText(exterior), QStringLiteral("外構"));
    EXPECT_TRUE(locks().isEmpty()); // nothing held before a classification is chosen

    combo().setCurrentIndex(framework);
    ASSERT_EQ(editor->loadedClassification(), 1);
    EXPECT_EQ(grid().rowCount(), 6);
    // Loading classification 1 takes one lock with state 71; the grid shows two records of three
    // rows each.
    EXPECT_EQ(locks(), Locks({{1, master, 71}}));
    // The band's titles start and end where their grid columns do, on the screen.
    const auto edge = [this](const ui::SpreadGrid& view, int column) {
        const QHeaderView* header = view.view()->horizontalHeader();
        const int right =
            header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1);
        return view.view()->viewport()->mapTo(editor, QPoint(right, 0)).x();
    };
    const auto& band = *control<ui::SpreadGrid>(*editor, "vaSpread2");
    EXPECT_EQ(edge(band, 1), edge(grid(), number));
    EXPECT_EQ(edge(band, 2), edge(grid(), unit));
    EXPECT_EQ(edge(band, 3), edge(grid(), code));

    typeInto(1, name, QStringLiteral("生"));
    EXPECT_EQ(flag(1), QStringLiteral("2"));
    EXPECT_EQ(grid().activeRow(), 2); // Enter goes on to 名称2
    EXPECT_EQ(grid().activeColumn(), name);
    // Another user holds the lock for the classification being switched to.
    addLock(2, master, 71, QStringLiteral("1,2"));
    script.expect({QStringLiteral("「外構」 は他ﾕｰｻﾞｰが編集中です."), MessageAnswer::Ok,
                   MessageIcon::Information});
    // The switch first saves the changed record, then is refused and the combo goes back to the
    // framework classification.
    combo().setCurrentIndex(exterior);

    EXPECT_EQ(combo().currentIndex(), framework);
    EXPECT_EQ(editor->loadedClassification(), 1);
    // Saved before the refusal, and shown as saved: a later change or deletion of the record
    // starts from what the database now holds.
    EXPECT_EQ(grid().text(1, name), QStringLiteral("生"));
    EXPECT_EQ(flag(1), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT R3_QUELMAR名称1 FROM 変換TBL WHERE R3_RIBCコード = 'C1' "
                                  "AND R3_分類コード = 1")),
              QStringList{QStringLiteral("生")});
    // Only the editor's own lock is held on key "1,1", and it is not counted as another user's.
    EXPECT_TRUE(data::IsLockedByOthers(master, 71, QStringLiteral("1,1")) == 0);
}

TEST_F(ConversionEditor, TypingAndPastingStayWithinTheCellsThePersonMayChange) {
    combo().setCurrentIndex(framework);

    typeInto(1, unit, QStringLiteral("ｍ２３"));
    // The unit is cut to two characters, so the third never lands.
    EXPECT_EQ(grid().text(1, unit), QStringLiteral("ｍ２"));
    typeInto(1, ribcName, QStringLiteral("X"));
    typeInto(5, partName, QStringLiteral("X"));
    typeInto(1, number, QStringLiteral("9"));
    // Typing into the RIBC name, an empty part-name line and the number leaves all three
    // unchanged.
    EXPECT_EQ(grid().text(1, ribcName), QStringLiteral("普通コンクリート"));
    EXPECT_EQ(grid().text(5, partName), QString());
    EXPECT_EQ(grid().text(1, number), QStringLiteral("1"));

    // A part name of ten double-byte characters stands on two lines, and is edited whole.
    typeInto(1, partName, QStringLiteral("一二三四五六七八九十"));
    // Six characters fit on the first line and the other four go to the next.
    EXPECT_EQ(grid().text(1, partName), QStringLiteral("一二三四五六"));
    EXPECT_EQ(grid().text(2, partName), QStringLiteral("七八九十"));
    grid().setActiveCell(1, partName);
    grid().startEditing();
    EXPECT_EQ(grid().lineEditor()->text(), QStringLiteral("一二三四五六七八九十"));
    grid().stopEditing();
    // Stopping the edit without a change keeps the text split the same way.
    EXPECT_EQ(grid().text(2, partName), QStringLiteral("七八九十"));

    // A paste into the code and a text over a limit.
    QApplication::clipboard()->setText(QStringLiteral("X1\tX2\n"));
    grid().setActiveCell(1, code);
    trigger("mnuPaste");
    // A paste into the code column is refused and the code stays.
    EXPECT_EQ(grid().text(1, code), QStringLiteral("C1"));
    QApplication::clipboard()->setText(QString(20, QChar(u'長')));
    grid().setActiveCell(4, name);
    trigger("mnuPaste");
    // Twenty characters are cut to sixteen, and the record is marked changed.
    EXPECT_EQ(grid().text(4, name), QString(16, QChar(u'長')));
    EXPECT_EQ(flag(4), QStringLiteral("2"));
}

TEST_F(ConversionEditor, RecordsCopiedOutPasteBackUnchangedAndSpreadsheetBlocksLandInTheirCells) {
    combo().setCurrentIndex(framework);

    selectRecordOf(5); // the second record, clicked on its middle row
    EXPECT_EQ(grid().selection(), (ui::CellBlock{4, number, 6, number}));
    trigger("mnuCopy");
    const QString copied = QApplication::clipboard()->text();
    // A copied record is three lines: the first starts with its number, part name and name.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("2\tＡＢＣＤＥＦＧＨＩＪ\t型枠\t")));
    EXPECT_EQ(copied.count(u'\n'), 3);

    selectRecordOf(2);
    // Pasting onto record 1 lays its part name out again over two lines, keeps record 1's code,
    // marks record 1 changed and leaves record 2 as saved.
    trigger("mnuPaste");
    EXPECT_EQ(grid().text(1, partName), QStringLiteral("ＡＢＣＤＥＦ")); // laid out on two lines
    EXPECT_EQ(grid().text(2, partName), QStringLiteral("ＧＨＩＪ"));
    EXPECT_EQ(grid().text(2, name), QStringLiteral("合板"));
    EXPECT_EQ(grid().text(1, code), QStringLiteral("C1")); // each record keeps its code
    EXPECT_EQ(flag(1), QStringLiteral("2"));
    EXPECT_EQ(flag(4), QStringLiteral("1"));

    // A block from a spreadsheet: rows ended by CR LF, cells by tabs.
    QApplication::clipboard()->setText(QStringLiteral("甲\t乙\r\n丙\t丁\r\n"));
    // The block starts at the active cell: rows go down and cells go right, so name and
    // specification fill side by side.
    grid().setActiveCell(4, name);
    trigger("mnuPaste");
    EXPECT_EQ(grid().text(4, name), QStringLiteral("甲"));
    EXPECT_EQ(grid().text(4, specification), QStringLiteral("乙"));
    EXPECT_EQ(grid().text(5, name), QStringLiteral("丙"));
    EXPECT_EQ(grid().text(5, specification), QStringLiteral("丁"));
}

TEST_F(ConversionEditor, TheSaveCheckShowsTheFailingRecordAndKeepsTheWindowOpen) {
    script.expect(
        {QStringLiteral("分類を選択してください"), MessageAnswer::Ok, MessageIcon::Warning});
    // With no classification loaded, adding warns and adds no rows.
    trigger("mnuAdd");
    EXPECT_EQ(grid().rowCount(), 0);

    combo().setCurrentIndex(framework);
    trigger("mnuAdd");
    // Rows go from 6 to 36, that is 12 records; row 34 starts record 12 and the first new record,
    // rows 7 to 9, is selected.
    ASSERT_EQ(grid().rowCount(), 36);
    EXPECT_EQ(grid().text(34, number), QStringLiteral("12"));
    EXPECT_EQ(grid().selection(), (ui::CellBlock{7, number, 9, number}));
    typeInto(7, name, QStringLiteral("新しい"));

    // The new record has a name but no RIBC code, so the exit is refused and the active cell moves
    // to the number column of that record's first row.
    script.expect({QStringLiteral("'3' 行目のRIBCｺｰﾄﾞが未入力です"), MessageAnswer::Ok,
                   MessageIcon::Warning});
    trigger("mnuExit");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid().activeRow(), 7);
    EXPECT_EQ(grid().activeColumn(), number);
    EXPECT_EQ(locks(), Locks({{1, master, 71}}));

    // Deleting the record lets the window close; nothing of it was written.
    selectRecordOf(8);
    trigger("mnuDelete");
    // Clicking row 8 selects rows 7 to 9 and deleting removes those three; the blank records still
    // there do not stop the exit.
    EXPECT_EQ(grid().rowCount(), 33);
    trigger("mnuExit");
    deleteClosedWindows();
    EXPECT_FALSE(editor);
    EXPECT_TRUE(locks().isEmpty());
    // The count is unchanged, because the deleted record was never written.
    EXPECT_EQ(count(QStringLiteral("変換TBL")), 5);
}

TEST_F(ConversionEditor, TheListOutputSavesFirstAndOffersTheClassificationShown) {
    combo().setCurrentIndex(framework);
    typeInto(1, name, QStringLiteral("生"));
    // The list opens once the save and the new load have let events run.
    whenListOpens([](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰﾘｽﾄCSV出力"));
        // The option for the classification shown is enabled in the list window.
        EXPECT_TRUE(control<QRadioButton>(window, "optName(1)")->isEnabled());
        window.close();
    });
    trigger("mnuList");
    // The typed record was saved before the list opened and then loaded again.
    EXPECT_EQ(flag(1), QStringLiteral("1")); // saved and loaded again
}

// Opened from the main menu through the chooser; closing gives the record back and shows the
// main menu.
TEST_F(ConversionEditor, ClosingGivesTheRecordBackAndShowsTheMainMenu) {
    // The fixture's editor is closed first, so the only editor is the one opened from the menu.
    closeAllWindows();
    shell::ZelborMain menu;
    app::registerWindows(menu);
    showActive(menu);
    whenModalOpens([](QWidget& chooser) {
        control<ui::SpreadGrid>(chooser, "vaSpread1")->setActiveCell(1, 2);
        control<QPushButton>(chooser, "cmdOK")->click();
    });
    control<QAction>(menu, "mnuNameMasterEdit")->trigger();
    auto* opened = shownWindow<ZelborTransMstEdit>();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(menu.isVisible());
    control<QComboBox>(*opened, "Combo1")->setCurrentIndex(framework);
    EXPECT_EQ(locks(), Locks({{1, master, 71}}));
    // Opens the reference window, so the close below must also close it.
    control<QAction>(*opened, "mnuReferencePopup")->trigger();
    ASSERT_NE(masters::ZelborMstViewMei::openWindow(), nullptr);

    // Closing the editor gives the lock back, shows the menu and closes the reference window.
    opened->close();
    deleteClosedWindows();
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(masters::ZelborMstViewMei::openWindow(), nullptr);
}

TEST_F(ConversionEditor, TheReferenceWindowWritesThePickedEntryIntoTheRecordOfTheActiveCell) {
    combo().setCurrentIndex(framework);
    trigger("mnuAdd");
    typeInto(7, name, QStringLiteral("新しい"));
    // The background of a record with no RIBC code, kept to compare once a code arrives.
    const QColor uncoded = grid().background(7, ribcName);

    grid().setActiveCell(1, name);
    trigger("mnuNameMaster");
    auto* reference = masters::ZelborMstViewMei::openWindow();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->mode(), masters::ZelborMstViewMei::ConversionMasterEditor);
    control<QTabWidget>(*reference, "SSTab1")->setCurrentIndex(masters::ZelborMstViewMei::TextTab);
    // Command4 fills the search box from the name in the active cell.
    control<QPushButton>(*reference, "Command4")->click();
    auto* searchText = control<QLineEdit>(*reference, "imText1");
    EXPECT_EQ(searchText->text(), QStringLiteral("コンクリート"));
    auto* names = control<ui::SpreadGrid>(*reference, "vaSpread2");
    searchText->setText(QStringLiteral("別物"));
    control<QPushButton>(*reference, "Command2")->click();
    EXPECT_EQ(names->rowCount(), 0); // name master 2's is not this editor's
    searchText->setText(QStringLiteral("コンクリート"));
    control<QPushButton>(*reference, "Command2")->click();
    EXPECT_EQ(names->rowCount(), 3);
    // Chooses the first found entry.
    control<ui::SpreadGrid>(*reference, "vaSpread4")->setActiveCell(1, 1);

    // A loaded record, from its middle row, and the new one.
    const auto pick = [&](int row) {
        // Picks from the specification column: row 5 is the middle row of the loaded record at 4
        // to 6, and row 7 is the new record.
        grid().setActiveCell(row, specification);
        control<QPushButton>(*reference, "Command1(0)")->click();
    };
    pick(5);
    pick(7);
    // Both records get the picked entry: two RIBC name lines, its specification, unit and name
    // master, and the code on the first row only.
    for (const int first : {4, 7}) {
        EXPECT_EQ(grid().text(first, ribcName), QStringLiteral("普通コンクリート"));
        EXPECT_EQ(grid().text(first + 1, ribcName), QStringLiteral("ポンプ打設"));
        EXPECT_EQ(grid().text(first, ribcSpecification), QStringLiteral("Ｆｃ＝２１"));
        EXPECT_EQ(grid().text(first, ribcUnit), QStringLiteral("m3"));
        EXPECT_EQ(grid().text(first, nameMaster), QStringLiteral("1"));
        EXPECT_EQ(grid().text(first, code), QStringLiteral("C1"));
        EXPECT_EQ(grid().text(first + 1, code), QString());
    }
    // The loaded record is marked changed while the new one stays unflagged.
    EXPECT_EQ(flag(4), QStringLiteral("2"));
    EXPECT_EQ(flag(7), QString()); // a new record stays new
    // Row 9, the third row of the new record, now has the colour of a record with a code.
    EXPECT_NE(grid().background(9, ribcName), uncoded);
    EXPECT_EQ(grid().background(9, ribcName), grid().background(1, ribcName));
    EXPECT_TRUE(reference->isVisible());

    // Closing the editor closes the reference window and saves both records.
    trigger("mnuExit");
    deleteClosedWindows();
    EXPECT_EQ(masters::ZelborMstViewMei::openWindow(), nullptr);
    // Under code C1 there are the two stored names plus the new record.
    EXPECT_EQ(rows(QStringLiteral("SELECT R3_QUELMAR名称1 FROM 変換TBL WHERE R3_分類コード = 1 "
                                  "AND R3_RIBCコード = 'C1' ORDER BY R3_QUELMAR名称1")),
              (QStringList{QStringLiteral("コンクリート"), QStringLiteral("型枠"),
                           QStringLiteral("新しい")}));
}

TEST_F(ConversionEditor, TheListOutputClosesTheReferenceWindowFirst) {
    combo().setCurrentIndex(framework);
    trigger("mnuNameMaster");
    ASSERT_NE(masters::ZelborMstViewMei::openWindow(), nullptr);
    whenListOpens([](QWidget& window) {
        // Checked while the list is open, so the reference window must have been closed before the
        // list appeared.
        EXPECT_EQ(masters::ZelborMstViewMei::openWindow(), nullptr);
        window.close();
    });
    trigger("mnuList");
    EXPECT_EQ(masters::ZelborMstViewMei::openWindow(), nullptr);
}
