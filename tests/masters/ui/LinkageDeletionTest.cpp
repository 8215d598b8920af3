/*
 * Tests the window that links one conversion master into another and the window that deletes a
 * whole master, plus refusals from those and from the unit master window when another user holds a
 * lock. The fixture imports three masters, 元 with codes 1 to 3, 先 with code 1 under another name,
 * and 共通 with code 4, then sets R4_区分 = 1 on master 3, which the windows then treat as a common
 * master. open creates and shows a window of the given type and keeps it in a guarded pointer that
 * the destructor closes if it is still alive. pressOk clicks cmdOK and lets closed windows go, so
 * callers can test the pointer right away.
 */
#include "MasterWindowTest.h"
#include "masters/ui/ZelborMstGroupDelete.h"
#include "masters/ui/ZelborTaniMstEdit.h"
#include "masters/ui/ZelborTankaMstRendo.h"
#include "ui/SpreadGrid.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

using namespace zelbor;
using namespace zelbor::masters;
using test::control;
using test::csvLine;
using test::ribcCode;

namespace {

const QString master = data::names::conversionMaster;
const QString prefix = QStringLiteral("05010100100001");

// 1 "元" with codes 1, 2 and 3; 2 "先" with code 1 under another name; 3 "共通", delivered.
class WholeMasters : public test::MasterWindows {
protected:
    WholeMasters() {
        importNew(
            writeCsv(
                {csvLine(ribcCode(prefix, 1), {QStringLiteral("基礎")}, {}, QStringLiteral("式")),
                 csvLine(ribcCode(prefix, 2), {QStringLiteral("型枠")}, {}, QStringLiteral("ｍ2")),
                 csvLine(ribcCode(prefix, 3), {QStringLiteral("鉄筋")}, {}, QStringLiteral("ｔ"))},
                QStringLiteral("source.csv")),
            QStringLiteral("元"));
        importNew(writeCsv({csvLine(ribcCode(prefix, 1), {QStringLiteral("基礎２")}, {},
                                    QStringLiteral("式"))},
                           QStringLiteral("target.csv")),
                  QStringLiteral("先"));
        importNew(writeCsv({csvLine(ribcCode(prefix, 4), {QStringLiteral("杭")}, {},
                                    QStringLiteral("本"))},
                           QStringLiteral("common.csv")),
                  QStringLiteral("共通"));
        // Masters take codes 1 to 3 in import order, which every test's indexes and counts rely
        // on.
        data::masterConnection().execute(
            QStringLiteral("UPDATE 分類TBL SET R4_区分 = 1 WHERE R4_コード = 3"));
    }
    ~WholeMasters() override {
        if (window)
            window->close();
        letClosedWindowsGo();
    }

    // The window is kept as a QDialog pointer, so Window must derive from QDialog.
    template <typename Window> Window* open() {
        auto* opened = new Window;
        window = opened;
        test::showActive(*opened);
        return opened;
    }

    // Combo indexes, where -1 leaves nothing chosen; index 0 is master 1, index 1 master 2 and
    // index 2 master 3.
    void choose(int source, int target) {
        control<QComboBox>(*window, "Combo1")->setCurrentIndex(source);
        control<QComboBox>(*window, "Combo2")->setCurrentIndex(target);
    }

    void pressOk() {
        control<QPushButton>(*window, "cmdOK")->click();
        letClosedWindowsGo();
    }

    int conversions(qint16 code) {
        return count(QStringLiteral("変換TBL"), QStringLiteral("R3_分類コード = %1").arg(code));
    }

    QPointer<QDialog> window;
};

} // namespace

TEST_F(WholeMasters, LinkageRefusesWhatCannotBeLinkedAndKeepsTheWindow) {
    open<ZelborTankaMstRendo>();
    // Opening the linkage window takes one lock with state 64 for user 1.
    EXPECT_EQ(locks(), QStringList{lock(1, master, 64)});
    EXPECT_EQ(control<QComboBox>(*window, "Combo1")->count(), 3);
    struct Case {
        int source;
        int target;
        QString message;
        MessageIcon icon;
        MessageAnswer answer = MessageAnswer::Ok;
    };
    // Missing source, missing target, the same master twice, and a common target answered No; each
    // leaves the window open.
    const Case cases[] = {
        {-1, 1, QStringLiteral("連動元複合単価名称ﾏｽﾀｰを選択して下さい。"), MessageIcon::Warning},
        {0, -1, QStringLiteral("連動先複合単価名称ﾏｽﾀｰを選択して下さい。"), MessageIcon::Warning},
        {1, 1,
         QStringLiteral("選択された連動元複合単価名称ﾏｽﾀｰと連動先複合単価名称ﾏｽﾀｰは同じﾏｽﾀｰです。"),
         MessageIcon::Warning},
        {0, 2, QStringLiteral("連動先の「共通」は共通の複合単価名称マスターですがよろしいですか？"),
         MessageIcon::Question, MessageAnswer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        choose(c.source, c.target);
        expectMessage(c.message, c.icon, c.answer);
        pressOk();
        ASSERT_TRUE(window);
    }

    // The target is in another user's classification settings.
    addLock(2, master, 69, QStringLiteral("2"));
    choose(0, 1);
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."),
                  MessageIcon::Information);
    pressOk();
    ASSERT_TRUE(window);
    // The target still has only its own row, so nothing was copied.
    EXPECT_EQ(conversions(2), 1);
    EXPECT_EQ(locks(),
              QStringList({lock(1, master, 64), lock(2, master, 69, QStringLiteral("2"))}));
}

TEST_F(WholeMasters, WholeMasterWindowsRefuseWhenAnotherUserCameInAfterTheMenusTest) {
    const QString management = data::names::managementMaster;
    // The locks are added before Display runs, so each Display shows its message and returns
    // nullptr without opening a window.
    addLock(2, master, 67, QStringLiteral("1"));
    addLock(2, management, 64);
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."),
                  MessageIcon::Information);
    EXPECT_EQ(ZelborTankaMstRendo::Display(), nullptr);
    expectMessage(QStringLiteral("単位ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."), MessageIcon::Information);
    EXPECT_EQ(ZelborTaniMstEdit::Display(), nullptr);
    letClosedWindowsGo();
    // Only the other user's locks remain; the refusals took none.
    EXPECT_EQ(locks(),
              QStringList({lock(2, management, 64), lock(2, master, 67, QStringLiteral("1"))}));
}

TEST_F(WholeMasters, LinkageCopiesTheFittingRowsWithProgressAndCloses) {
    open<ZelborTankaMstRendo>();
    auto* bar = control<QProgressBar>(*window, "ProgressBar1");
    EXPECT_FALSE(bar->isVisible());
    int last = 0;
    QObject::connect(bar, &QProgressBar::valueChanged, [&last](int value) { last = value; });
    choose(0, 1);
    pressOk();
    EXPECT_FALSE(window);
    // Progress ends at 100.
    EXPECT_EQ(last, 100);
    // Code 1 has other names in the target: only codes 2 and 3 came over.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT R3_QUELMAR名称1 FROM 変換TBL WHERE R3_分類コード = 2 "
                            "ORDER BY R3_RIBCコード")),
        QStringList({QStringLiteral("基礎２"), QStringLiteral("型枠"), QStringLiteral("鉄筋")}));
    EXPECT_TRUE(locks().isEmpty());
}

TEST_F(WholeMasters, DeletionAsksRemovesTheMasterAndStaysOpenForMore) {
    auto* deletion = open<ZelborMstGroupDelete>();
    // The deletion window holds no lock while it is open.
    EXPECT_TRUE(locks().isEmpty());
    auto* list = control<ui::SpreadGrid>(*deletion, "vaSpread1");
    ASSERT_EQ(list->rowCount(), 3);
    // The grid has a second column, but it is hidden.
    EXPECT_TRUE(list->isColumnHidden(2));

    list->setActiveCell(1, 1);
    // Answering Cancel leaves all three of 元's conversion rows.
    expectMessage(QStringLiteral("元 を削除してよろしいですか？"), MessageIcon::Information,
                  MessageAnswer::Cancel);
    pressOk();
    EXPECT_EQ(conversions(1), 3);

    // "元" is in another user's conversion editor.
    addLock(2, master, 71, QStringLiteral("1,9999"));
    // The confirmation comes first, and only then is the lock found and the deletion refused.
    expectMessage(QStringLiteral("元 を削除してよろしいですか？"), MessageIcon::Information);
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."),
                  MessageIcon::Information);
    pressOk();
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(conversions(1), 3);
    // Locks are cleared directly, so the next part starts with none held.
    data::hostUserConnection().execute(QStringLiteral("DELETE FROM LOCKTBL"));

    // A common master asks twice.
    list->setActiveCell(3, 1);
    expectMessage(QStringLiteral("共通 を削除してよろしいですか？"), MessageIcon::Information);
    expectMessage(QStringLiteral("共通 は共通の複合単価名称マスターです。削除してよろしいですか？"),
                  MessageIcon::Information);
    // The second confirmation is followed by a message that the deletion is done.
    expectMessage(QStringLiteral("共通を削除しました。"), MessageIcon::Information);
    pressOk();
    ASSERT_TRUE(window);
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->text(2, 1), QStringLiteral("先"));
    // A total of zero means master 3 is gone from all three tables.
    EXPECT_EQ(count(QStringLiteral("分類TBL"), QStringLiteral("R4_コード = 3")) +
                  count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 3")) +
                  conversions(3),
              0);
    EXPECT_EQ(count(QStringLiteral("グループTBL")), 1);
    // Deleting also clears the session's chosen name masters.
    EXPECT_TRUE(data::session().chosenNameMasters.isEmpty());
    EXPECT_TRUE(locks().isEmpty());
    // The window stays open and ready for another deletion.
    EXPECT_TRUE(control<QPushButton>(*deletion, "cmdOK")->isEnabled());
}

TEST_F(WholeMasters, AFailedDeletionKeepsTheMasterEverywhere) {
    // This trigger aborts any delete on 変換TBL, so deleting 先 fails.
    data::masterConnection().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON 変換TBL BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"));
    auto* deletion = open<ZelborMstGroupDelete>();
    auto* list = control<ui::SpreadGrid>(*deletion, "vaSpread1");
    list->setActiveCell(2, 1);
    expectMessage(QStringLiteral("先 を削除してよろしいですか？"), MessageIcon::Information);
    // An error message with an Error icon is expected for the failed delete.
    script.expect({QStringLiteral("-2147217900 "), MessageAnswer::Ok, MessageIcon::Error,
                   std::nullopt, std::nullopt, true});
    pressOk();
    // Nothing is removed: the list, the master and its name row all remain, and no lock is left
    // behind.
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(count(QStringLiteral("分類TBL"), QStringLiteral("R4_コード = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 2")), 1);
    EXPECT_TRUE(locks().isEmpty());
    EXPECT_TRUE(control<QPushButton>(*deletion, "cmdCancel")->isEnabled());
}
