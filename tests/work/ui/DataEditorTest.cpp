/*
 * Drives the work-data editor through the main menu against a seeded work database. It checks what
 * the editor shows, which lock record it holds for each level, and what it saves to the work and
 * master databases. The fixture seeds one 種目 with two 科目 and replaces the editor's opener with one
 * that takes the lock before displaying the window. Every message box goes through a scripted
 * prompter, which each test primes with expect() before the action that prompts. Helpers pick
 * combo items the way a user does and read stored values straight from 変換ワークTBL, so a test can
 * check the grid and the database side by side.
 */
#include "LockRecords.h"
#include "OpenWindows.h"
#include "UserInput.h"
#include "WindowTest.h"
#include "WorkFixture.h"
#include "masters/ui/ZelborMstViewMei.h"
#include "shell/ui/ZelborMain.h"
#include "ui/Colors.h"
#include "ui/HeaderBand.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"
#include "work/WorkDataList.h"
#include "work/WorkGrid.h"
#include "work/ui/ZelborDataEdit.h"
#include "work/ui/dlgSuggestions.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zelbor;
using namespace zelbor::test;
using namespace zelbor::work::workcolumn;
using masters::ZelborMstViewMei;
using work::ZelborDataEdit;

namespace {

// Builds one seeded record. The static counter gives every call a higher 出力順 than the one before,
// so records keep the order they are listed in. Every record spans three grid rows unless values
// overrides 行数, because insert replaces the defaults.
WorkRecord line(QList<int> path, const char* kind, const char* childKind,
                std::initializer_list<std::pair<const char*, QVariant>> values = {}) {
    static int order = 0;
    QVariantMap columns{{QStringLiteral("出力順"), ++order}, {QStringLiteral("行数"), 3}};
    for (const auto& [name, value] : values)
        columns.insert(QString::fromUtf8(name), value);
    return {path, QString::fromUtf8(kind), QString::fromUtf8(childKind), columns};
}

// Shortens UTF-8 text values inside the initializer lists below.
QVariant t(const char* text) {
    return QString::fromUtf8(text);
}

// 建築工事 › 躯体: a coded head with two subordinate records, an uncoded head and a detail with
// a breakdown of two records; 建築工事 › 仕上: one uncoded detail.
QList<WorkRecord> workData() {
    // With 行数 3 each, the five details under 躯体 fill 15 grid rows. 基礎 and its two subordinates
    // take rows 1–9, 外壁 takes rows 10–12 and the breakdown parent 外部 takes rows 13–15. The tests'
    // row numbers rely on this layout.
    return {
        line({1}, "S", "S", {{"種目名称", t("建築工事")}}),
        line({1, 1}, "S", "M", {{"科目名称", t("躯体")}}),
        line({1, 1, 1}, "M", "",
             {{"部位名", t("基礎")},
              {"名称１", t("普通ｺﾝｸﾘｰﾄ")},
              {"摘要１", t("Fc24")},
              {"単位", t("ｍ3")},
              {"RIBCコード", t("C1")},
              {"RIBC分類コード", 1},
              {"RIBC細目名称１", t("普通コンクリート")},
              {"従属行数", 2}}),
        line({1, 1, 2}, "M", "", {{"摘要１", t("ポンプ打設")}}),
        line({1, 1, 3}, "M", "", {{"摘要１", t("養生共")}}),
        line({1, 1, 4}, "M", "", {{"部位名", t("外壁")}, {"名称１", t("型枠")}}),
        line({1, 1, 5}, "M", "B", {{"部位名", t("外部")}, {"名称１", t("タイル張り")}}),
        line({1, 1, 5, 1}, "B", "", {{"部位名", t("下地")}}),
        line({1, 1, 5, 2}, "B", "", {{"部位名", t("仕上")}}),
        line({1, 2}, "S", "M", {{"科目名称", t("仕上")}}),
        line({1, 2, 1}, "M", "", {{"部位名", t("内壁")}, {"名称１", t("ボード張り")}}),
    };
}

// Editing levels expected on the lock after choosing 躯体 and 仕上 respectively; finishLevel is also
// given to the other user's lock in the refusal cases.
const QString frameLevel = QStringLiteral("2,1,1,0,0,0,0,0,0");
const QString finishLevel = QStringLiteral("2,1,2,0,0,0,0,0,0");

// A picked master entry with fixed texts whose last field is the given code; C9 matches the 名称TBL
// row the fixture inserts.
work::PickedEntry entry(const char* code) {
    return {{QStringLiteral("鉄筋"), QStringLiteral("加工組立"), QString()},
            {QStringLiteral("SD295A"), QString(), QString()},
            QStringLiteral("t"),
            QStringLiteral("1"),
            t(code).toString()};
}

// This user's records on the work database as (status, editing level).
QList<std::pair<qint16, QString>> ownRecords() {
    QList<std::pair<qint16, QString>> records;
    // A failed lock read counts as holding no records at all.
    for (const data::LockRecord& lock : data::ReadAllLocks().value_or(QList<data::LockRecord>())) {
        if (lock.userNumber == 1)
            records.append({lock.status, lock.level});
    }
    return records;
}

class DataEditor : public WorkDatabaseTest {
protected:
    // Each test starts with the seeded data, classification codes 1 and 3 (later read back as the
    // name master codes), one C9 master name, and the main menu shown.
    DataEditor() {
        insert(workData());
        EXPECT_TRUE(data::workConnection().execute(
            QStringLiteral("INSERT INTO 分類設定TBL (分類コード) VALUES (1), (3)")));
        EXPECT_TRUE(data::masterConnection().execute(
            QStringLiteral("INSERT INTO 名称TBL (R2_RIBCコード, R2_細目名称1, R2_分類コード, "
                           "R2_グループコード) VALUES ('C9', '鉄筋', 1, 5)")));
        // Replacing the opener lets the editor open without the selection step; returning null
        // when the lock cannot be taken means no editor window is shown.
        menu_.setOpener(shell::MenuCommand::WorkDataEdit, [](shell::ZelborMain&) -> QWidget* {
            // As the selection does: the record first, then the editor takes it over.
            if (!data::TakeLock(database, data::lockstatus::importing, QString()))
                return nullptr;
            return ZelborDataEdit::Display(database);
        });
        showActive(menu_);
    }

    // Closes every window still open, including an editor a test left behind, before the members
    // are destroyed.
    ~DataEditor() override { closeAllWindows(); }

    // Opens the editor from the menu button and returns the window it shows; when none appears the
    // expectation fails and null is returned, so callers assert on the result.
    ZelborDataEdit* open() {
        control<QPushButton>(menu_, "cmdConv2")->click();
        auto* editor = shownWindow<ZelborDataEdit>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            showActive(*editor);
        return editor;
    }

    static QComboBox* combo(ZelborDataEdit& editor, int level) {
        // Control names carry the level index in parentheses, e.g. level 1 gives "Combo1(1)".
        const QByteArray name = "Combo1(" + QByteArray::number(level) + ')';
        return control<QComboBox>(editor, name.constData());
    }

    static ui::SpreadGrid* grid(ZelborDataEdit& editor) {
        return control<ui::SpreadGrid>(editor, "vaSpread1");
    }

    // Picks the item as a person does: the list changes and says it was picked.
    static void choose(ZelborDataEdit& editor, int level, const QString& text) {
        QComboBox* box = combo(editor, level);
        const int index = box->findText(text);
        // An ASSERT in a void helper returns only from the helper; the calling test carries on.
        ASSERT_GE(index, 0) << text.toStdString();
        // setCurrentIndex alone does not emit activated, the signal for user choices, so it is
        // emitted by hand to run the editor's reaction to a pick.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    static QStringList items(ZelborDataEdit& editor, int level) {
        QStringList texts;
        for (int i = 0; i < combo(editor, level)->count(); ++i)
            texts.append(combo(editor, level)->itemText(i));
        return texts;
    }

    static void trigger(QWidget& window, const char* action) {
        control<QAction>(window, action)->trigger();
    }

    // Reads one column of the detail record whose third level is detail, e.g. 4 for 外壁 / 型枠; a
    // missing row or a NULL value reads as an empty string.
    static QString stored(const QString& column, int detail) {
        return data::workConnection()
            .scalar(QStringLiteral("SELECT ") + column +
                        QStringLiteral(" FROM 変換ワークTBL WHERE データ種別 = 'M' AND "
                                       "階層コード１ = 3 AND 第２階層１ = 1 AND 第３階層１ = ?"),
                    {detail})
            .value_or(QVariant())
            .toString();
    }

    // Members are destroyed in reverse order, so the prompter override outlives the menu window
    // and stays in force while the menu is torn down.
    ScriptedPrompter script_;
    ui::PrompterOverride use_{script_};
    shell::ZelborMain menu_;
};

} // namespace

TEST_F(DataEditor, OpensOnTheCategoriesAndShowsTheLinesOfTheChosenLevelWithItsRecord) {
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("変換ﾜｰｸﾃﾞｰﾀ編集"));
    EXPECT_TRUE(editor->isMaximized());
    EXPECT_FALSE(menu_.isVisible());
    EXPECT_EQ(items(*editor, 0), QStringList{QStringLiteral("建築工事")});
    EXPECT_TRUE(items(*editor, 1).isEmpty());
    EXPECT_EQ(grid(*editor)->rowCount(), 0);
    // Right after opening, the record taken by the opener is held with an empty level.
    EXPECT_EQ(ownRecords(), (QList<std::pair<qint16, QString>>{{65, QString()}}));

    // A 種目 with summary levels below: no lines, the 科目 offered, the record on no level.
    choose(*editor, 0, QStringLiteral("建築工事"));
    EXPECT_EQ(items(*editor, 1), (QStringList{QStringLiteral("躯体"), QStringLiteral("仕上")}));
    EXPECT_EQ(combo(*editor, 1)->currentIndex(), -1);
    EXPECT_EQ(grid(*editor)->rowCount(), 0);

    choose(*editor, 1, QStringLiteral("躯体"));
    // Choosing a 科目 moves this user's single record onto that level instead of adding a second
    // one.
    EXPECT_EQ(ownRecords(), (QList<std::pair<qint16, QString>>{{65, frameLevel}}));
    ui::SpreadGrid& lines = *grid(*editor);
    ASSERT_EQ(lines.rowCount(), 15);
    int hidden = 0;
    for (int column = 1; column <= count; ++column)
        hidden += lines.isColumnHidden(column) ? 1 : 0;
    EXPECT_EQ(hidden, 19);
    EXPECT_EQ(lines.columnWidth(specification), 22);
    EXPECT_TRUE(lines.isProtected());
    // The code cell is locked even on row 7, the first row of the coded group's third record.
    EXPECT_TRUE(lines.isLocked(7, code));
    // The coded group of three records is yellow throughout, the uncoded head green.
    const QColor yellow = ui::colorFromBgr(ui::kLightYellowBgr);
    const QColor green = ui::colorFromBgr(ui::kLightGreenBgr);
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(lines.background(row, ribcName), yellow) << row;
    // Row 10 is the uncoded head: only its code cell turns green, and the rest of the row stays
    // yellow.
    EXPECT_EQ(lines.background(10, code), green);
    EXPECT_EQ(lines.background(10, partName), yellow);
    QStringList heads;
    for (int row = 1; row <= 15; ++row) {
        heads.append(lines.text(row, groupHead));
        // Each record ends on a bottom border, so rows 3, 6, 9, 12 and 15 have one.
        EXPECT_EQ(lines.borders(row, partName).testFlag(ui::Border::Bottom), row % 3 == 0) << row;
    }
    // Group heads are marked on the first row of each head record, rows 1, 10 and 13; the
    // subordinate records on rows 4–9 carry no mark.
    EXPECT_EQ(heads.join(u','), QStringLiteral("1,,,,,,,,,1,,,1,,"));
    // Row 13 is the head of the 外部 detail, the one that has the breakdown.
    EXPECT_EQ(lines.text(13, breakdownParent), QStringLiteral("1"));
    // The header band above the grid labels its QUELMAR and RIBC sides.
    auto* band = control<ui::HeaderBand>(*editor, "vaSpread2");
    EXPECT_EQ(band->columnHeader(1), QStringLiteral("QUELMAR"));
    EXPECT_EQ(band->columnHeader(2), QStringLiteral("RIBC"));

    // Ctrl+Alt+W: the default widths, and the band over them again.
    lines.setColumnWidth(specification, 40);
    // The width as the band measures it, taken while the column is widened, so it can be compared
    // after the reset.
    const int wide = ui::HeaderBand::shownWidth(lines, specification);
    QTest::keyClick(lines.view(), Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(lines.columnWidth(specification), 22);
    EXPECT_LT(ui::HeaderBand::shownWidth(lines, specification), wide);
    int quelmar = 0;
    // The band's first column spans the grid's icon-to-unit columns, so after the reset its width
    // equals the sum of their shown widths.
    for (int column = icon; column <= unit; ++column)
        quelmar += ui::HeaderBand::shownWidth(lines, column);
    EXPECT_EQ(band->view()->columnWidth(0), quelmar);
}

TEST_F(DataEditor, ALevelThatCannotBeTakenLeavesTheUserOnTheOldLevelWithItsRecord) {
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    struct Case {
        const char* what;
        std::function<void()> prepare;
        ScriptedPrompter::Step message;
    };
    // Each case makes taking the 仕上 level fail in its own way: another user's lock on it, or a
    // trigger refusing the insert of this level's lock.
    const Case cases[] = {
        {"another user edits it",
         [] { addLock(2, database, 65, finishLevel); },
         {QStringLiteral("「建築工事」\r「仕上」\rは他ﾕｰｻﾞｰが編集中です."), MessageAnswer::Ok,
          MessageIcon::Information}},
        {"its record cannot be written",
         [] {
             // The trigger aborts only inserts for the 仕上 level, so the record on 躯体 stays
             // writable.
             data::hostUserConnection().execute(
                 QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON LOCKTBL WHEN "
                                "new.編集階層 = '2,1,2,0,0,0,0,0,0' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
         },
         {work::messages::workDataLockFailed, MessageAnswer::Ok, MessageIcon::Error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // A change made before is saved on the way, whatever becomes of the level.
        grid(*editor)->setActiveCell(10, partName);
        // The pick on row 10 lands on the uncoded head 外壁 / 型枠, which is detail 4.
        editor->applyPickedEntry(entry("C9"));
        script_.expect(c.message);
        choose(*editor, 1, QStringLiteral("仕上"));
        EXPECT_EQ(combo(*editor, 1)->currentText(), QStringLiteral("躯体"));
        EXPECT_EQ(grid(*editor)->rowCount(), 15);
        EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C9"));
        // The change is already in the database, not only in the grid.
        EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C9"));
        EXPECT_EQ(ownRecords(), (QList<std::pair<qint16, QString>>{{65, frameLevel}}));
        // Removes the other user's lock so the next case starts with only this user's record; in
        // the trigger case there is none to remove.
        data::ClearLocks(2);
    }

    // Even when no record can be written at all, the old level's record was never given up.
    data::hostUserConnection().execute(QStringLiteral("DROP TRIGGER refuse"));
    data::hostUserConnection().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON LOCKTBL "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    script_.expect({work::messages::workDataLockFailed, MessageAnswer::Ok, MessageIcon::Error});
    choose(*editor, 1, QStringLiteral("仕上"));
    EXPECT_EQ(combo(*editor, 1)->currentText(), QStringLiteral("躯体"));
    EXPECT_EQ(grid(*editor)->rowCount(), 15);
    EXPECT_EQ(ownRecords(), (QList<std::pair<qint16, QString>>{{65, frameLevel}}));
    // Dropped so that no lock insert after this point is refused.
    data::hostUserConnection().execute(QStringLiteral("DROP TRIGGER refuse"));
}

TEST_F(DataEditor, TheIconOpensTheBreakdownAndTheWayBackSavesItsChanges) {
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    ui::SpreadGrid& lines = *grid(*editor);

    // A breakdown parent takes no code; its context menu offers nothing.
    lines.setActiveCell(14, name);
    // The pick on row 14, the parent's second row, is refused with a warning titled 確認. Row 13,
    // the parent's head, stays without a code.
    script_.expect({QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"),
                    MessageAnswer::Ok, MessageIcon::Warning, std::nullopt, QStringLiteral("確認")});
    editor->applyPickedEntry(entry("C9"));
    EXPECT_EQ(lines.text(13, code), QString());
    auto* popup = control<QMenu>(*editor, "mnuPopup");
    // Right-clicking is simulated by emitting the signal; the popup it shows is hidden afterwards
    // so it does not stay over later steps.
    emit lines.rightClicked(13, partName, QPoint());
    EXPECT_FALSE(control<QAction>(*editor, "mnuPopupMaster")->isEnabled());
    EXPECT_FALSE(control<QAction>(*editor, "mnuPopupClearCode")->isEnabled());
    popup->hide();

    // Clicking the parent's icon cell swaps the level view (Frame1) for the breakdown view
    // (Frame2).
    clickCell(lines, 13, icon);
    EXPECT_TRUE(editor->showsBreakdown());
    EXPECT_FALSE(control<QFrame>(*editor, "Frame1")->isVisible());
    EXPECT_TRUE(control<QFrame>(*editor, "Frame2")->isVisible());
    // The band above the breakdown repeats the parent's 部位名 and 名称１, and its third column is as
    // wide as the grid's specification column.
    auto* band = control<ui::SpreadGrid>(*editor, "vaSpread3");
    EXPECT_EQ(band->text(1, 1), QStringLiteral("外部"));
    EXPECT_EQ(band->text(1, 2), QStringLiteral("タイル張り"));
    EXPECT_EQ(band->columnWidth(3), lines.columnWidth(specification));
    // Two breakdown records of three rows each give 6 rows; row 4 begins the second record, 仕上.
    ASSERT_EQ(lines.rowCount(), 6);
    EXPECT_EQ(lines.text(4, partName), QStringLiteral("仕上"));

    lines.setActiveCell(4, partName);
    editor->applyPickedEntry(entry("C9"));
    // Command1 returns to the level view and saves the breakdown's change, here C9 on the second B
    // record.
    control<QPushButton>(*editor, "Command1")->click();
    EXPECT_FALSE(editor->showsBreakdown());
    EXPECT_TRUE(control<QFrame>(*editor, "Frame1")->isVisible());
    EXPECT_EQ(lines.rowCount(), 15);
    EXPECT_EQ(data::workConnection()
                  .scalar(QStringLiteral("SELECT RIBCコード FROM 変換ワークTBL WHERE "
                                         "データ種別 = 'B' AND 第４階層１ = 2"))
                  .value_or(QVariant())
                  .toString(),
              QStringLiteral("C9"));

    // An empty grid offers both commands.
    choose(*editor, 0, QStringLiteral("建築工事"));
    // Re-choosing the 種目 empties the grid, since the 種目 has no lines of its own.
    ASSERT_EQ(lines.rowCount(), 0);
    emit lines.rightClicked(0, 0, QPoint());
    EXPECT_TRUE(control<QAction>(*editor, "mnuPopupMaster")->isEnabled());
    EXPECT_TRUE(control<QAction>(*editor, "mnuPopupClearCode")->isEnabled());
    popup->hide();
}

TEST_F(DataEditor, APickedCodeIsSavedAndRegisteredAndAClearedOneIsGone) {
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    // After the reference window opens, the editor's name master codes are 1 and 3, the fixture's
    // 分類設定TBL rows.
    control<QAction>(*editor, "mnuNameMaster")->trigger();
    ASSERT_NE(ZelborMstViewMei::openWindow(), nullptr);
    EXPECT_EQ(editor->nameMasterCodes(), (QList<qint32>{1, 3}));
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    ui::SpreadGrid& lines = *grid(*editor);
    // activeCellText reads the cell under the cursor: row 11 is the second name row of 外壁 / 型枠 and
    // row 10 is its first.
    lines.setActiveCell(11, name);
    EXPECT_EQ(editor->activeCellText(), QString()); // the second name line is empty
    lines.setActiveCell(10, name);
    EXPECT_EQ(editor->activeCellText(), QStringLiteral("型枠"));
    editor->applyPickedEntry(entry("C9"));
    // Once the line is coded, the head's code cell turns from green to yellow.
    EXPECT_EQ(lines.background(10, code), ui::colorFromBgr(ui::kLightYellowBgr));

    // "複合単価ｺｰﾄﾞｸﾘｱ" on the coded group: its head loses the code, the RIBC side the texts.
    lines.setActiveCell(5, partName);
    // Row 5 lies inside the coded group of rows 1–9, so the clear acts on that whole group.
    trigger(*editor, "mnuClearCode");
    EXPECT_EQ(lines.text(1, code), QString());
    EXPECT_EQ(lines.text(4, ribcSpecification), QStringLiteral("ポンプ打設"));
    // Closing the editor also closes the reference window and brings back the main menu.
    editor->close();
    deleteClosedWindows();
    EXPECT_EQ(ZelborMstViewMei::openWindow(), nullptr);
    EXPECT_TRUE(menu_.isVisible());

    // The work connection is opened again before the saved values are read.
    ASSERT_TRUE(data::OpenWorkConnection(database));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C9"));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 1), QString());
    EXPECT_EQ(stored(QStringLiteral("RIBC摘要名称１"), 2), QStringLiteral("ポンプ打設"));
    // Applying C9 to 型枠 also registered that pairing once in the master 変換TBL.
    EXPECT_EQ(data::masterConnection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM 変換TBL WHERE R3_RIBCコード = 'C9' "
                                         "AND R3_QUELMAR名称1 = '型枠'"))
                  .value_or(0)
                  .toInt(),
              1);

    // Reopening shows the saved code on row 10 and the cleared head back in green.
    editor = open();
    ASSERT_NE(editor, nullptr);
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C9"));
    EXPECT_EQ(grid(*editor)->background(1, code), ui::colorFromBgr(ui::kLightGreenBgr));
}

TEST_F(DataEditor, TheReferenceWindowsOkPutsItsEntryOnTheActiveLineButNotOnABreakdownParent) {
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    ui::SpreadGrid& lines = *grid(*editor);
    trigger(*editor, "mnuNameMaster");
    ZelborMstViewMei* reference = ZelborMstViewMei::openWindow();
    ASSERT_NE(reference, nullptr);
    // Searches the reference window's text tab for 鉄筋 and selects the first hit, the C9 row the
    // fixture inserted.
    control<QTabWidget>(*reference, "SSTab1")->setCurrentIndex(ZelborMstViewMei::TextTab);
    control<QLineEdit>(*reference, "imText1")->setText(QStringLiteral("鉄筋"));
    control<QPushButton>(*reference, "Command2")->click();
    clickCell(*control<ui::SpreadGrid>(*reference, "vaSpread4"), 1, 1);
    // OK on the reference window applies its selected entry to the editor's active line.
    const auto ok = [&] { control<QPushButton>(*reference, "Command1(0)")->click(); };

    lines.setActiveCell(11, partName); // the uncoded line's second row
    ok();
    // The entry goes onto row 10, the head of the line whose second row is active, together with
    // its RIBC name and edit flag 2.
    EXPECT_EQ(lines.text(10, code), QStringLiteral("C9"));
    EXPECT_EQ(lines.text(10, ribcName), QStringLiteral("鉄筋"));
    EXPECT_EQ(lines.text(10, editFlag), QStringLiteral("2"));

    // Row 13's code, RIBC name and edit flag are recorded before the refused OK, to show that none
    // of them changed.
    const QStringList parentBefore{lines.text(13, code), lines.text(13, ribcName),
                                   lines.text(13, editFlag)};
    lines.setActiveCell(13, name);
    script_.expect({QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"),
                    MessageAnswer::Ok, MessageIcon::Warning, std::nullopt, QStringLiteral("確認")});
    ok();
    EXPECT_EQ(
        (QStringList{lines.text(13, code), lines.text(13, ribcName), lines.text(13, editFlag)}),
        parentBefore);
    // The refusal leaves the reference window open.
    EXPECT_TRUE(reference->isVisible());

    editor->close();
    deleteClosedWindows();
    ASSERT_TRUE(data::OpenWorkConnection(database));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C9"));
}

TEST_F(DataEditor, OutputsSaveFirstCloseTheReferenceWindowAndGetTheLevelShown) {
    // The workbook output needs this template in place on the test drive.
    QFile::copy(fixturePath(QStringLiteral("内訳書交換書式.xls")),
                onDriveC(QStringLiteral("ZTK3/UN/SYSTEM/内訳書交換書式.xls")));
    ZelborDataEdit* editor = open();
    ASSERT_NE(editor, nullptr);

    // From an empty grid the list cannot be limited to a level.
    whenModalOpens([](QWidget& window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("ZelborDataListCSV"));
        EXPECT_FALSE(control<QRadioButton>(window, "optName(1)")->isEnabled());
        control<QPushButton>(window, "Command4")->click();
    });
    trigger(*editor, "mnuList");

    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    grid(*editor)->setActiveCell(10, partName);
    editor->applyPickedEntry(entry("C9"));
    trigger(*editor, "mnuNameMaster");
    const QString list = onDriveC(QStringLiteral("ZTK3/list.csv"));
    // By the time the list window opens, the reference window is already closed and the pending
    // pick on row 10 is already saved.
    whenModalOpens([](QWidget& window) {
        EXPECT_EQ(ZelborMstViewMei::openWindow(), nullptr);
        EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C9"));
        control<QRadioButton>(window, "optName(1)")->click();
        // optName(1) limits the list to the level shown, and Command3 writes it to the given path.
        control<QLineEdit>(window, "ImText1")->setText(QStringLiteral("C:\\ZTK3\\list.csv"));
        control<QPushButton>(window, "Command3")->click();
    });
    script_.expect({QStringLiteral("ＣＳＶファイル出力終了"), MessageAnswer::Ok});
    trigger(*editor, "mnuList");
    // The heading and the lines of 躯体, the level shown: four details (the one with a
    // breakdown makes none) and the two breakdown lines.
    const QStringList csv = csvLines(list);
    EXPECT_EQ(csv.size(), 7) << csv.join(u'\n').toStdString();
    // 内壁 belongs to 仕上, so the level limit leaves it out.
    EXPECT_FALSE(csv.join(u'\n').contains(QStringLiteral("内壁")));

    // The workbook waits while another user has the work database.
    addLock(2, database, 65, finishLevel);
    // The reference window is opened again to show that the refused workbook still closes it.
    trigger(*editor, "mnuNameMaster");
    script_.expect({work::messages::workDataInUse, MessageAnswer::Ok, MessageIcon::Information});
    trigger(*editor, "mnuWorkbook");
    EXPECT_EQ(ZelborMstViewMei::openWindow(), nullptr);
    data::ClearLocks(2);
    // With the other lock gone, the workbook window opens; Command4 leaves it, and the editor
    // stays shown.
    whenModalOpens([](QWidget& window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("ZelborDataConv"));
        control<QPushButton>(window, "Command4")->click();
    });
    trigger(*editor, "mnuWorkbook");
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(DataEditor, EveryWayOfClosingSavesGivesTheRecordBackAndShowsTheMainMenu) {
    struct Way {
        const char* what;
        std::function<void(ZelborDataEdit&)> prepare;
        std::function<void(ZelborDataEdit&)> close;
    };
    // The three ways are: the menu's exit in the level view, the close box in the breakdown view
    // after a pick on a breakdown row, and the close box with the reference window open.
    const Way ways[] = {
        {"終了 in the level view", [](ZelborDataEdit&) {},
         [](ZelborDataEdit& e) { trigger(e, "mnuExit"); }},
        {"close box in the breakdown view",
         [](ZelborDataEdit& e) {
             clickCell(*grid(e), 13, icon);
             // In the breakdown view row 1 is the first breakdown record, so that way's pick lands
             // on a B record.
             grid(e)->setActiveCell(1, partName);
         },
         [](ZelborDataEdit& e) { e.close(); }},
        {"close box with the reference window open",
         [](ZelborDataEdit& e) { trigger(e, "mnuNameMaster"); },
         [](ZelborDataEdit& e) { e.close(); }},
    };
    // A record of this user with no database and status 64 must survive every way of closing: the
    // editor gives back only the record it holds itself.
    addLock(1, QString(), 64);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Each round reopens the work connection and clears every code, so exactly one C9
        // afterwards proves that this round's save happened.
        ASSERT_TRUE(data::OpenWorkConnection(database));
        ASSERT_TRUE(data::workConnection().execute(
            QStringLiteral("UPDATE 変換ワークTBL SET RIBCコード = NULL")));
        // The QPointer turns null once the closed editor is deleted, which the check after
        // deleteClosedWindows relies on.
        QPointer<ZelborDataEdit> editor = open();
        ASSERT_TRUE(editor);
        choose(*editor, 0, QStringLiteral("建築工事"));
        choose(*editor, 1, QStringLiteral("躯体"));
        way.prepare(*editor);
        editor->applyPickedEntry(entry("C9"));
        way.close(*editor);
        deleteClosedWindows();
        EXPECT_TRUE(editor.isNull());
        EXPECT_EQ(ZelborMstViewMei::openWindow(), nullptr);
        EXPECT_TRUE(menu_.isVisible());
        EXPECT_EQ(locks(), (Locks{{1, QString(), 64}}));
        ASSERT_TRUE(data::OpenWorkConnection(database));
        EXPECT_EQ(data::workConnection()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM 変換ワークTBL "
                                             "WHERE RIBCコード = 'C9'"))
                      .value_or(0)
                      .toInt(),
                  1);
    }
}

TEST_F(DataEditor, ASaveThatFailsAtClosingAsksBeforeTheChangesGo) {
    QPointer<ZelborDataEdit> editor = open();
    ASSERT_TRUE(editor);
    choose(*editor, 0, QStringLiteral("建築工事"));
    choose(*editor, 1, QStringLiteral("躯体"));
    grid(*editor)->setActiveCell(10, partName);
    editor->applyPickedEntry(entry("C9"));
    // From here every update of the work table is refused, so the save at closing fails.
    ASSERT_TRUE(data::workConnection().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON 変換ワークTBL "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The step for the first message of the failed save, which comes before the question.
    const ScriptedPrompter::Step report{QString(),    MessageAnswer::Ok, std::nullopt,
                                        std::nullopt, std::nullopt,      true};
    const QString question =
        QStringLiteral("変更を保存できませんでした。保存しないで終了しますか？");
    script_.expect(report).expect(
        {question, MessageAnswer::No, MessageIcon::Question, MessageButtons::YesNo});
    // Answering No cancels the close: the editor stays, the unsaved edit flag 2 remains and the
    // record is still held.
    editor->close();
    deleteClosedWindows();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid(*editor)->text(10, editFlag), QStringLiteral("2"));
    EXPECT_EQ(ownRecords().size(), 1);

    // Answering Yes closes without saving and gives the record back.
    script_.expect(report).expect({question, MessageAnswer::Yes});
    editor->close();
    deleteClosedWindows();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(menu_.isVisible());
    EXPECT_TRUE(ownRecords().isEmpty());
}

// Code suggestions: a master entry close to the uncoded "外壁 / 型枠" line of 躯体.
class DataEditorSuggestions : public DataEditor {
protected:
    // Adds a classification and a C7 master name, 型枠 / 普通合板 / ｍ2, so that the uncoded 外壁 / 型枠 line
    // has a candidate.
    DataEditorSuggestions() {
        EXPECT_TRUE(data::masterConnection().execute(
            QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (1, "
                           "'建築', 1)")));
        EXPECT_TRUE(data::masterConnection().execute(QStringLiteral(
            "INSERT INTO 名称TBL (R2_RIBCコード, R2_細目名称1, R2_摘要名称1, R2_単位名称, "
            "R2_分類コード, R2_グループコード) VALUES ('C7', '型枠', '普通合板', 'ｍ2', 1, 5)")));
    }

    // Opens the editor on 躯体, or returns null when no editor appeared.
    ZelborDataEdit* openOnFrame() {
        ZelborDataEdit* editor = open();
        if (!editor)
            return nullptr;
        choose(*editor, 0, QStringLiteral("建築工事"));
        choose(*editor, 1, QStringLiteral("躯体"));
        return editor;
    }

    // The candidates the pop-up offers for the row, as their texts.
    static QList<QAction*> candidates(ZelborDataEdit& editor, int row) {
        grid(editor)->setActiveCell(row, name);
        auto* menu = control<QMenu>(editor, "mnuPopupCandidates");
        // Emitting aboutToShow lets the menu fill its actions without being shown.
        emit menu->aboutToShow();
        return menu->actions();
    }
};

TEST_F(DataEditorSuggestions, APopupCandidateIsAppliedAsAPickAndSavedForTheNextOpening) {
    ZelborDataEdit* editor = openOnFrame();
    ASSERT_NE(editor, nullptr);
    // A coded line and a breakdown parent are offered nothing.
    for (const int row : {1, 13}) {
        const QList<QAction*> offered = candidates(*editor, row);
        // Such rows get a single disabled entry.
        ASSERT_EQ(offered.size(), 1);
        EXPECT_FALSE(offered.first()->isEnabled()) << row;
    }
    const QList<QAction*> offered = candidates(*editor, 11); // the line's second row
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(offered.first()->text().contains(QStringLiteral("C7")));
    EXPECT_EQ(grid(*editor)->text(10, code), QString());
    // Triggering a candidate applies it to the line's head row 10 like a pick, including its 摘要
    // text.
    offered.first()->trigger();
    EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C7"));
    EXPECT_EQ(grid(*editor)->text(10, ribcSpecification), QStringLiteral("普通合板"));

    editor->close();
    deleteClosedWindows();
    ASSERT_TRUE(data::OpenWorkConnection(database));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C7"));
    editor = openOnFrame();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C7"));
    // Once coded, the line is offered nothing more.
    EXPECT_FALSE(candidates(*editor, 10).first()->isEnabled());
}

TEST_F(DataEditorSuggestions, CtrlSpaceOffersTheActiveLinesCandidatesAtItsCell) {
    ZelborDataEdit* editor = openOnFrame();
    ASSERT_NE(editor, nullptr);
    grid(*editor)->setActiveCell(10, name);
    QStringList shown;
    // Ctrl+Space shows the candidate menu in its own event loop, so this zero-delay timer runs
    // inside that loop. It reads the active popup, records its texts, applies the first entry and
    // closes the menu.
    QTimer::singleShot(0, qApp, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no popup, shown stays empty and the assertion below reports it.
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            shown.append(action->text());
        menu->actions().first()->trigger();
        menu->close();
    });
    QTest::keyClick(grid(*editor)->view(), Qt::Key_Space, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(shown.isEmpty()) << "no candidate menu";
    EXPECT_TRUE(shown.first().contains(QStringLiteral("C7")));
    EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C7"));
    editor->close();
    deleteClosedWindows();
    ASSERT_TRUE(data::OpenWorkConnection(database));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C7"));
}

TEST_F(DataEditorSuggestions, TheViewsCandidatesApplyOnlyWhatThePersonTicked) {
    ZelborDataEdit* editor = openOnFrame();
    ASSERT_NE(editor, nullptr);
    // runList arms the handler for the next modal window, then opens the all-candidates list so
    // that the handler can drive it.
    const auto runList = [&](std::function<void(work::dlgSuggestions&)> act) {
        whenModalOpens([act](QWidget& window) {
            auto* list = qobject_cast<work::dlgSuggestions*>(&window);
            ASSERT_NE(list, nullptr);
            act(*list);
        });
        control<QAction>(*editor, "mnuAllCandidates")->trigger();
    };

    // Nothing is ticked at first: 適用 applies nothing; a score above the candidate's ticks
    // nothing either.
    runList([](work::dlgSuggestions& list) {
        // There is one candidate row, for the 外壁 / 型枠 line.
        EXPECT_EQ(control<ui::SpreadGrid>(list, "vaSpread1")->rowCount(), 1);
        EXPECT_TRUE(list.accepted().isEmpty());
        control<QDoubleSpinBox>(list, "spnScore")->setValue(1.0);
        control<QPushButton>(list, "cmdSelectAbove")->click();
        control<QPushButton>(list, "cmdApply")->click();
    });
    EXPECT_EQ(grid(*editor)->text(10, code), QString());

    // Ticked and then cancelled: nothing changes.
    runList([](work::dlgSuggestions& list) {
        // Ticking row 0 gives one accepted entry, which Cancel then discards.
        list.tickFrom(0);
        EXPECT_EQ(list.accepted().size(), 1);
        control<QPushButton>(list, "cmdCancel")->click();
    });
    EXPECT_EQ(grid(*editor)->text(10, code), QString());

    runList([](work::dlgSuggestions& list) {
        // A score of 0 ticks every candidate, so 適用 applies C7, while the coded row 1 keeps C1.
        control<QDoubleSpinBox>(list, "spnScore")->setValue(0.0);
        control<QPushButton>(list, "cmdSelectAbove")->click();
        control<QPushButton>(list, "cmdApply")->click();
    });
    EXPECT_EQ(grid(*editor)->text(10, code), QStringLiteral("C7"));
    EXPECT_EQ(grid(*editor)->text(1, code), QStringLiteral("C1"));

    // Nothing left to suggest: said, and no list.
    script_.expect(QStringLiteral("ｺｰﾄﾞのない明細に候補はありません。"));
    // With row 10 now coded, no uncoded detail has a candidate, so only the message is shown and
    // no list opens.
    control<QAction>(*editor, "mnuAllCandidates")->trigger();

    // Closed here: the windows left to the fixture close in no fixed order, and the editor's
    // save at closing then failed now and then.
    editor->close();
    deleteClosedWindows();
    ASSERT_TRUE(data::OpenWorkConnection(database));
    EXPECT_EQ(stored(QStringLiteral("RIBCコード"), 4), QStringLiteral("C7"));
}
