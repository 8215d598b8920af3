/*
 * Tests ZelborMstGroupSet, the window that lists the name masters in one of three modes, and how
 * the main menu reacts to it. The fixture imports two masters and changes their output order so
 * that master 2 is listed first. grid and doubleClick reach the list by its control name and act
 * on cells by row and column counted from 1. In Classification mode a choice is refused while
 * another user holds that master. In Renaming mode the names are checked and written when the
 * window closes. From the main menu, the chooser's outcome decides whether the menu shows again or
 * the next window opens.
 */
#include "MasterWindowTest.h"
#include "Windows.h"
#include "masters/ui/ZelborMstGroupSet.h"
#include "masters/ui/ZelborMstGroupSettei.h"
#include "shell/ui/ZelborMain.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zelbor;
using namespace zelbor::masters;
using shell::MenuCommand;
using test::control;
using test::csvLine;
using test::ribcCode;

namespace {

const QString master = data::names::conversionMaster;

// Two name masters: 1 "基本", 2 "追加", listed 2 first (by output order).
class Chooser : public test::MasterWindows {
protected:
    Chooser() {
        // Both imports use the same one-code CSV, so the masters differ only by name and get codes
        // 1 and 2 in import order. The UPDATE then gives code 2 output order 0.
        for (const QString& name : {QStringLiteral("基本"), QStringLiteral("追加")})
            importNew(writeCsv({csvLine(ribcCode(QStringLiteral("01010100100001"), 1),
                                        {QStringLiteral("根切り")}, {}, QStringLiteral("ｍ3"))}),
                      name);
        data::masterConnection().execute(
            QStringLiteral("UPDATE 分類TBL SET R4_出力順 = 0 WHERE R4_コード = 2"));
    }

    static ui::SpreadGrid* grid(const QWidget& window) {
        return control<ui::SpreadGrid>(window, "vaSpread1");
    }

    static void doubleClick(ui::SpreadGrid* grid, int row, int column) {
        QTableView* view = grid->view();
        // Converts the grid position, counted from 1, to a model index counted from 0. A single
        // click comes before the double click at the same point.
        const QPoint point = view->visualRect(view->model()->index(row - 1, column - 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    }
};

} // namespace

TEST_F(Chooser, ChoosingTakesAMasterNobodyElseIsWorkingOn) {
    ZelborMstGroupSet chooser(ChooserMode::Classification);
    test::showActive(chooser);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ選択"));
    EXPECT_EQ(chooser.findChild<QMenuBar*>(), nullptr);
    ui::SpreadGrid* list = grid(chooser);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->text(1, 2), QStringLiteral("追加"));
    // In this mode column 1 is hidden and the name cell is locked with a pale yellow background.
    // Renaming mode has neither.
    EXPECT_TRUE(list->isColumnHidden(1));
    EXPECT_TRUE(list->isLocked(1, 2));
    EXPECT_EQ(list->background(1, 2), QColor(255, 255, 190));

    // Another user is deleting "追加": refused, the window stays without a choice.
    addLock(2, master, 68, QStringLiteral("2"));
    // Row 1 is master 2, the one that was just locked, so OK is refused with the in-use message
    // and the window stays open.
    list->setActiveCell(1, 2);
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."),
                  MessageIcon::Information);
    control<QPushButton>(chooser, "cmdOK")->click();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_FALSE(chooser.choice());

    // Row 2 is master 1. A double click alone chooses it, closes the window and records the code
    // in the session.
    doubleClick(list, 2, 2);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.choice(), std::optional<qint16>(1));
    EXPECT_EQ(data::session().chosenNameMasters, QList<qint16>{1});
    EXPECT_EQ(locks(), QStringList{lock(2, master, 68, QStringLiteral("2"))}); // takes none
}

TEST_F(Chooser, RenamingClosesOnlyAfterTheNamesPassAndWritesThemAll) {
    ZelborMstGroupSet chooser(ChooserMode::Renaming);
    test::showActive(chooser);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ名称変更"));
    EXPECT_EQ(chooser.findChild<QPushButton*>(), nullptr);
    ui::SpreadGrid* list = grid(chooser);
    EXPECT_FALSE(list->isLocked(1, 2));
    EXPECT_FALSE(list->background(1, 2).isValid());

    // A name padded with blanks still clashes with 基本 on row 2, so the exit is refused, the cursor
    // returns to row 1 and nothing is written.
    list->setText(1, 2, QStringLiteral(" 基本 "));
    list->setActiveCell(2, 2);
    expectMessage(QStringLiteral("1行目と2行目の名称が重複しています。"), MessageIcon::Error);
    control<QAction>(chooser, "mnuExit")->trigger();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(list->activeRow(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_名称 FROM 分類TBL ORDER BY R4_コード")),
              QStringList({QStringLiteral("基本"), QStringLiteral("追加")}));

    // Row 1 holds master 2, so after a valid edit a plain close writes "追加 改" to code 2. It gives
    // no choice and leaves no locks.
    list->setText(1, 2, QStringLiteral("追加 改"));
    chooser.close();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_FALSE(chooser.choice());
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_名称 FROM 分類TBL ORDER BY R4_コード")),
              QStringList({QStringLiteral("基本"), QStringLiteral("追加 改")}));
    EXPECT_TRUE(locks().isEmpty());
}

TEST_F(Chooser, TheMainMenuShowsAgainOnlyWhenNothingFollowsTheChooser) {
    shell::ZelborMain menu;
    app::registerWindows(menu);
    menu.show();
    EXPECT_TRUE(control<QAction>(menu, "mnuNameMasterEdit")->isEnabled()); // the editor is in

    // Mode 0, ｷｬﾝｾﾙ: back to the main menu.
    test::whenModalOpens(
        [](QWidget& chooser) { control<QPushButton>(chooser, "cmdCancel")->click(); });
    control<QAction>(menu, "mnuNameMasterClassify")->trigger();
    EXPECT_TRUE(menu.isVisible());

    // Mode 0 with a choice: the classification settings open, the main menu stays hidden.
    test::whenModalOpens([](QWidget& chooser) {
        // Row 2 is master 1. The classification settings open on it and hold a lock on it until
        // they close. The menu comes back only after the closed window has gone.
        grid(chooser)->setActiveCell(2, 2);
        control<QPushButton>(chooser, "cmdOK")->click();
    });
    control<QAction>(menu, "mnuNameMasterClassify")->trigger();
    EXPECT_FALSE(menu.isVisible());
    auto* settings = openWindow<ZelborMstGroupSettei>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->masterCode(), 1);
    EXPECT_EQ(locks(), QStringList{lock(1, master, 69, QStringLiteral("1"))});
    settings->close();
    letClosedWindowsGo();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(locks().isEmpty());

    // Mode 1 hands the choice to the editor's opener.
    QList<qint16> editorOpenedOn;
    QPointer<QWidget> editor;
    // Replaces the editor opener with one that records the code it was given and returns a window
    // deleted on close, so the test can see when the menu returns.
    app::plugNameMasterEditor(menu, [&](qint16 code) {
        editorOpenedOn.append(code);
        editor = new QWidget;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        return editor.data();
    });
    test::whenModalOpens([](QWidget& chooser) {
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("複合単価名称ﾏｽﾀｰ選択"));
        // Row 1 is master 2, which is the code the opener must receive.
        grid(chooser)->setActiveCell(1, 2);
        control<QPushButton>(chooser, "cmdOK")->click();
    });
    control<QAction>(menu, "mnuNameMasterEdit")->trigger();
    EXPECT_EQ(editorOpenedOn, QList<qint16>{2});
    EXPECT_FALSE(menu.isVisible());
    editor->close();
    letClosedWindowsGo();
    EXPECT_TRUE(menu.isVisible());

    // Mode 2: a close stopped by the check keeps the main menu hidden; the one that passes
    // shows it.
    bool hiddenWhileStopped = false;
    // The first close is stopped by the empty name, with the chooser still visible and the menu
    // still hidden. Putting the name back lets the second close pass, and only then does the menu
    // show.
    test::whenModalOpens([&](QWidget& chooser) {
        grid(chooser)->setText(1, 2, QString());
        expectMessage(QStringLiteral("1行目の複合単価名称が入力されていません。"),
                      MessageIcon::Error);
        chooser.close();
        hiddenWhileStopped = chooser.isVisible() && !menu.isVisible();
        grid(chooser)->setText(1, 2, QStringLiteral("追加"));
        chooser.close();
    });
    control<QAction>(menu, "mnuNameMasterRename")->trigger();
    EXPECT_TRUE(hiddenWhileStopped);
    EXPECT_TRUE(menu.isVisible());
}
