/*
 * Drives the workbook and CSV list output windows directly on a seeded work database. Message
 * boxes are answered by a scripted prompter primed before each press of OK. The fixture copies the
 * workbook template onto the test drive, and data is inserted only partway through a test so the
 * empty-data paths run first. The tests check that a refusal leaves an existing file unchanged and
 * the window open, and that a successful write closes the window.
 */
#include "WindowTest.h"
#include "WorkFixture.h"
#include "ui/Messages.h"
#include "work/ui/ZelborDataConv.h"
#include "work/ui/ZelborDataListCSV.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zelbor;
using namespace zelbor::test;
using work::ZelborDataConv;
using work::ZelborDataListCSV;

namespace {

// Shown when the folder of the output path does not exist.
const QString noFolder =
    QStringLiteral("出力先のﾌｫﾙﾀﾞが存在しません。出力先のﾌｫﾙﾀﾞを確認して下さい。");

// Two 科目 with one three-row detail each, 基礎 and 内壁; no other columns are set.
QList<WorkRecord> workData() {
    const auto columns = [](const char* part) {
        return QVariantMap{{QStringLiteral("部位名"), QString::fromUtf8(part)},
                           {QStringLiteral("行数"), 3}};
    };
    return {
        {{1}, QStringLiteral("S"), QStringLiteral("S")},
        {{1, 1}, QStringLiteral("S"), QStringLiteral("M")},
        {{1, 1, 1}, QStringLiteral("M"), QString(), columns("基礎")},
        {{1, 2}, QStringLiteral("S"), QStringLiteral("M")},
        {{1, 2, 1}, QStringLiteral("M"), QString(), columns("内壁")},
    };
}

class OutputWindows : public WorkDatabaseTest {
protected:
    OutputWindows() {
        QFile::copy(fixturePath(QStringLiteral("内訳書交換書式.xls")),
                    onDriveC(QStringLiteral("ZTK3/UN/SYSTEM/内訳書交換書式.xls")));
    }

    // Both windows use ImText1 for the path and Command3 for OK.
    static QLineEdit* pathBox(QWidget& window) { return control<QLineEdit>(window, "ImText1"); }
    static void pressOk(QWidget& window) { control<QPushButton>(window, "Command3")->click(); }

    ScriptedPrompter script;
    ui::PrompterOverride use{script};
};

TEST_F(OutputWindows, TheWorkbookWindowRefusesWithoutLosingAnythingThenWrites) {
    ZelborDataConv window(database, nullptr);
    showActive(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力"));
    EXPECT_EQ(pathBox(window)->text(), QStringLiteral("C:\\ZTK3\\テスト工事.XLS"));

    // A path in a missing folder is refused with noFolder, and the window stays open.
    pathBox(window)->setText(QStringLiteral("C:\\nothere\\x.xls"));
    script.expect({noFolder, MessageAnswer::Ok, MessageIcon::Error});
    pressOk(window);
    EXPECT_TRUE(window.isVisible());

    // An existing file: Cancel keeps it; with no data to write it stays as it was too.
    const QString existing = onDriveC(QStringLiteral("ZTK3/テスト工事.XLS"));
    writeFile(existing, "old");
    pathBox(window)->setText(QStringLiteral("C:\\ZTK3\\テスト工事.XLS"));
    const QString question =
        QStringLiteral("既にC:\\ZTK3\\テスト工事.XLSは存在します。上書きしますか？");
    script.expect(
        {question, MessageAnswer::Cancel, MessageIcon::Information, MessageButtons::OkCancel});
    pressOk(window);
    script.expect({question, MessageAnswer::Ok})
        .expect(
            {QStringLiteral("出力ﾃﾞｰﾀがありません。"), MessageAnswer::Ok, MessageIcon::Warning});
    pressOk(window);
    EXPECT_EQ(readFile(existing), "old");
    EXPECT_TRUE(window.isVisible());

    insert(workData());
    script.expect({question, MessageAnswer::Ok})
        .expect({QStringLiteral("内訳書交換書式ﾌｧｲﾙ出力終了"), MessageAnswer::Ok,
                 MessageIcon::Information});
    // With data present, confirming the overwrite writes the file, accepts the dialog and hides
    // the progress bar again.
    pressOk(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_NE(readFile(existing), "old");
    EXPECT_FALSE(control<QProgressBar>(window, "PgBar")->isVisible());
}

TEST_F(OutputWindows, TheListWindowOffersTheEditorsLevelAndFiltersThePath) {
    {
        // Given no editor level, the list window defaults to all lines with the level option
        // disabled.
        ZelborDataListCSV window(database, {}, nullptr);
        EXPECT_EQ(pathBox(window)->text(), QStringLiteral("C:\\ZTK3\\テスト工事.csv"));
        EXPECT_TRUE(control<QRadioButton>(window, "optName(0)")->isChecked());
        EXPECT_FALSE(control<QRadioButton>(window, "optName(1)")->isEnabled());
    }
    ZelborDataListCSV window(database, {false, 2, {1, 2}}, nullptr);
    showActive(window);
    EXPECT_TRUE(control<QRadioButton>(window, "optName(1)")->isEnabled());

    QLineEdit* box = pathBox(window);
    box->clear();
    // The typed characters " * < > ? | ; / are dropped as they come, leaving C:\ZTK3\abcdefgh.
    QTest::keyClicks(box, QStringLiteral("C:\\ZTK3\\a\"b*c<d>e?f|g;h/"));
    EXPECT_EQ(box->text(), QStringLiteral("C:\\ZTK3\\abcdefgh"));
    QApplication::clipboard()->setText(QStringLiteral("x|y;z"));
    // Position 8 is just after C:\ZTK3\. The pasted x|y;z goes in filtered to xyz, and the cursor
    // ends at 8 + 3 = 11.
    box->setCursorPosition(8);
    QTest::keySequence(box, QKeySequence::Paste);
    EXPECT_EQ(box->text(), QStringLiteral("C:\\ZTK3\\xyzabcdefgh"));
    EXPECT_EQ(box->cursorPosition(), 11);
}

TEST_F(OutputWindows, TheListWindowWritesTheChosenLinesAndKeepsAnOldFileWhenThereAreNone) {
    const QString existing = onDriveC(QStringLiteral("ZTK3/list.csv"));
    writeFile(existing, "old");
    const QString question = QStringLiteral("このﾌｧｲﾙは存在します。上書きしますか");
    {
        ZelborDataListCSV window(database, {false, 2, {1, 2}}, nullptr);
        showActive(window);
        // Without an extension the path still triggers the question about list.csv, so .csv is
        // added.
        pathBox(window)->setText(QStringLiteral("C:\\ZTK3\\list"));
        script.expect({question, MessageAnswer::No});
        pressOk(window);
        script.expect({question, MessageAnswer::Yes})
            .expect({QStringLiteral("出力するデータがありません。"), MessageAnswer::Ok,
                     MessageIcon::Information});
        pressOk(window);
        EXPECT_EQ(readFile(existing), "old");
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isEnabled());
    }
    insert(workData());
    ZelborDataListCSV window(database, {false, 2, {1, 2}}, nullptr);
    showActive(window);
    pathBox(window)->setText(QStringLiteral("C:\\ZTK3\\list.csv"));
    // Limited to the level the window was given, the list holds a heading and the 内壁 detail only.
    control<QRadioButton>(window, "optName(1)")->click();
    script.expect({question, MessageAnswer::Yes})
        .expect({QStringLiteral("ＣＳＶファイル出力終了"), MessageAnswer::Ok,
                 MessageIcon::Information});
    pressOk(window);
    EXPECT_FALSE(window.isVisible());
    const QStringList lines = csvLines(existing);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"内壁\""))) << lines[1].toStdString();
}

} // namespace
