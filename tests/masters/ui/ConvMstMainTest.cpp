/*
 * Tests the window that imports a CSV file of codes into a new or an existing conversion master.
 * It checks the window's starting controls, its progress bar, its refusal messages, its file
 * dialog and the lock records it takes and gives back. Each test opens the window through open,
 * which keeps a guarded pointer, and the fixture's destructor closes whatever is still open and
 * lets closed windows go. threeRecords writes the CSV that several tests share, and chooseExisting
 * and pressOk work the controls by their object names.
 */
#include "MasterWindowTest.h"
#include "masters/ui/ZelborConvMstMain.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace zelbor;
using namespace zelbor::masters;
using test::control;
using test::csvLine;
using test::ribcCode;

namespace {

// Every code in these tests is built from this prefix by ribcCode.
const QString prefix = QStringLiteral("01010100100001");
const QString master = data::names::conversionMaster;

class ImportWindow : public test::MasterWindows {
protected:
    // The QPointer turns null once the window is deleted, which is how the tests check that it
    // closed.
    void open() {
        window = new ZelborConvMstMain;
        test::showActive(*window);
    }
    ~ImportWindow() override {
        // Tests that already closed the window leave a null pointer, so only a window still open
        // is closed here.
        if (window)
            window->close();
        letClosedWindowsGo();
    }

    // Three codes, 1 to 3, under the prefix, each with one name and a unit.
    QString threeRecords() {
        return writeCsv(
            {csvLine(ribcCode(prefix, 1), {QStringLiteral("根切り")}, {}, QStringLiteral("ｍ3")),
             csvLine(ribcCode(prefix, 2), {QStringLiteral("床付け")}, {}, QStringLiteral("ｍ2")),
             csvLine(ribcCode(prefix, 3), {QStringLiteral("埋戻し")}, {}, QStringLiteral("ｍ3"))});
    }

    // Switches to existing-master mode and picks the combo entry. keepNames selects optNorm1,
    // which the rename test shows keeps a detail name already stored for a code.
    void chooseExisting(int index, bool keepNames) {
        control<QRadioButton>(*window, "optName1")->click();
        control<QComboBox>(*window, "Combo1")->setCurrentIndex(index);
        control<QRadioButton>(*window, keepNames ? "optNorm1" : "optNorm0")->click();
    }

    // Command3 is the window's OK button.
    void pressOk() { control<QPushButton>(*window, "Command3")->click(); }

    QPointer<ZelborConvMstMain> window;
};

} // namespace

TEST_F(ImportWindow, ImportsIntoANewMasterShowingProgressAndClosesGivingItsRecordsBack) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RIBC複合単価ﾌｧｲﾙ取込"));
    EXPECT_EQ(locks(), QStringList{lock(1, master, 64)});
    EXPECT_TRUE(control<QRadioButton>(*window, "optName0")->isChecked());
    EXPECT_TRUE(control<QLineEdit>(*window, "Text1")->isEnabled());
    EXPECT_FALSE(control<QComboBox>(*window, "Combo1")->isEnabled());
    // The bar stays hidden until an import runs.
    EXPECT_FALSE(control<QProgressBar>(*window, "PgBar")->isVisible());

    auto* bar = control<QProgressBar>(*window, "PgBar");
    QList<int> values;
    bool overMaximum = false;
    // Records every value the bar takes and notes whether any went past its maximum.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        values.append(value);
        overMaximum = overMaximum || value > bar->maximum();
    });
    control<QLineEdit>(*window, "ImText1")->setText(threeRecords());
    control<QLineEdit>(*window, "Text1")->setText(QStringLiteral("新規ﾏｽﾀｰ"));
    pressOk();
    // Lets the window's deletion go through, so the QPointer reads null.
    letClosedWindowsGo();

    EXPECT_FALSE(window);
    // QList::value returns 0 when nothing was recorded, so an import that never moved the bar
    // fails here instead of indexing out of range; the last value is 3, one per record.
    EXPECT_EQ(values.value(values.size() - 1), 3);
    EXPECT_FALSE(overMaximum);
    // The new master is stored under code 1 with the typed name, and all three records go under
    // it.
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_コード, R4_名称 FROM 分類TBL")),
              QStringList{QStringLiteral("1|新規ﾏｽﾀｰ")});
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 3);
    EXPECT_TRUE(locks().isEmpty());
}

TEST_F(ImportWindow, OverwritesTheMasterChosenByItsCodeEvenWhenRenamedMeanwhile) {
    importNew(writeCsv({csvLine(ribcCode(prefix, 1), {QStringLiteral("旧名称")}, {},
                                QStringLiteral("ｍ3"))}),
              QStringLiteral("既存"));
    open();
    ASSERT_EQ(control<QComboBox>(*window, "Combo1")->count(), 1);
    // The list holds the one existing master but nothing is chosen at first.
    EXPECT_EQ(control<QComboBox>(*window, "Combo1")->currentIndex(), -1);

    // Another user renames it after the list was filled.
    ASSERT_TRUE(data::masterConnection().execute(
        QStringLiteral("UPDATE 分類TBL SET R4_名称 = '改名' WHERE R4_コード = 1")));
    control<QLineEdit>(*window, "ImText1")->setText(threeRecords());
    chooseExisting(0, true);
    // Choosing an existing master disables the name box for a new one.
    EXPECT_FALSE(control<QLineEdit>(*window, "Text1")->isEnabled());
    pressOk();
    letClosedWindowsGo();

    EXPECT_FALSE(window);
    // The master is found by its code, so the rename does not lead to a second master.
    EXPECT_EQ(count(QStringLiteral("分類TBL")), 1);
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 3);
    // Names kept: the code already there keeps its detail name.
    EXPECT_EQ(rows(QStringLiteral("SELECT R2_細目名称1 FROM 名称TBL WHERE R2_RIBCコード = ?"),
                   {ribcCode(prefix, 1)}),
              QStringList{QStringLiteral("旧名称")});
}

TEST_F(ImportWindow, RefusalsKeepTheWindowOpenAndWriteNothing) {
    importNew(
        writeCsv({csvLine(ribcCode(prefix, 9), {QStringLiteral("a")}, {}, QStringLiteral("式"))},
                 QStringLiteral("first.csv")),
        QStringLiteral("既存"));
    open();
    const QString file = threeRecords();
    // One refused input: file path, typed name, mode and the expected message; the icon defaults
    // to Warning.
    struct Case {
        QString path;
        QString name; // typed, for a new master
        bool existing;
        QString message;
        MessageIcon icon = MessageIcon::Warning;
    };
    // In order: no file, a wrong extension, existing mode with nothing chosen, a blank name,
    // forbidden characters, and a name the fixture already created.
    const Case cases[] = {
        {QString(), QStringLiteral("新"), false,
         QStringLiteral("RIBC複合単価名称ﾌｧｲﾙ名を入力して下さい。")},
        {QStringLiteral("codes.txt"), QStringLiteral("新"), false,
         QStringLiteral("拡張子が.csvか.xlsのファイル名を入力して下さい。")},
        {file, QString(), true, QStringLiteral("既存の複合単価名称を選択して下さい。")},
        {file, QStringLiteral(" "), false, QStringLiteral("複合単価名称を入力して下さい。")},
        {file, QStringLiteral("A/B"), false,
         QStringLiteral("複合単価名称に ! \" ' / \\ * ? . の文字が含まれています。\r"
                        "上記の文字を含まない名前に変更して下さい。")},
        {file, QStringLiteral("既存"), false,
         QStringLiteral("入力した複合単価名称は既に存在します。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        control<QLineEdit>(*window, "ImText1")->setText(c.path);
        control<QRadioButton>(*window, c.existing ? "optName1" : "optName0")->click();
        // Reset to no choice each time, so the existing-mode case really has nothing selected.
        control<QComboBox>(*window, "Combo1")->setCurrentIndex(-1);
        control<QLineEdit>(*window, "Text1")->setText(c.name);
        // Queued before the press, so the scripted answer is ready when the window asks.
        expectMessage(c.message, c.icon);
        pressOk();
        letClosedWindowsGo();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }

    // The master is in another user's conversion editor (a classification of it).
    addLock(2, master, 71, QStringLiteral("1,5"));
    chooseExisting(0, false);
    control<QLineEdit>(*window, "ImText1")->setText(file);
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."),
                  MessageIcon::Information);
    pressOk();
    letClosedWindowsGo();
    ASSERT_TRUE(window);
    // Only the record from first.csv is stored; the refused import wrote nothing.
    EXPECT_EQ(count(QStringLiteral("名称TBL")), 1);
    // The window keeps its own lock because it is still open, and the other user's lock is
    // untouched.
    EXPECT_EQ(locks(),
              QStringList({lock(1, master, 64), lock(2, master, 71, QStringLiteral("1,5"))}));
}

TEST_F(ImportWindow, TheFileDialogOffersCodeTablesAndFillsTheFileBox) {
    open();
    const QString file = threeRecords();
    // Checks the single filter offered, selects the file, then accepts so the dialog returns it.
    test::whenModalOpens([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList{QStringLiteral("CSVﾌｧｲﾙ､EXCELﾌｧｲﾙ(*.csv *.xls *.xlsx)")});
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    control<QPushButton>(*window, "Command1")->click();
    // Compared as QFileInfo, so a path that differs only in form still matches.
    EXPECT_EQ(QFileInfo(control<QLineEdit>(*window, "ImText1")->text()), QFileInfo(file));
}

TEST_F(ImportWindow, AFailedReleaseKeepsTheWindowOpenAndItsCloseReleasesEverything) {
    open();
    data::Connection& users = data::hostUserConnection();
    // A temporary trigger on the users connection makes deleting any lock row with 使用状況 = 67 fail,
    // so the release after the import fails.
    ASSERT_TRUE(users.execute(QStringLiteral(
        "CREATE TEMP TRIGGER keep_67 BEFORE DELETE ON LOCKTBL WHEN OLD.使用状況 = 67 "
        "BEGIN SELECT RAISE(FAIL, 'locked'); END")));
    control<QLineEdit>(*window, "ImText1")->setText(threeRecords());
    control<QLineEdit>(*window, "Text1")->setText(QStringLiteral("新"));
    expectMessage(QStringLiteral("複合単価名称ﾏｽﾀｰのﾛｯｸ解除に失敗しました."), MessageIcon::Error);
    pressOk();
    letClosedWindowsGo();
    ASSERT_TRUE(window);
    // After the failure both the window's lock and the one the import took remain.
    EXPECT_EQ(locks(),
              QStringList({lock(1, master, 64), lock(1, master, 67, QStringLiteral("1"))}));

    // With the trigger gone, the Command4 button closes the window and releases both locks.
    ASSERT_TRUE(users.execute(QStringLiteral("DROP TRIGGER keep_67")));
    control<QPushButton>(*window, "Command4")->click();
    letClosedWindowsGo();
    EXPECT_FALSE(window);
    EXPECT_TRUE(locks().isEmpty());
}
