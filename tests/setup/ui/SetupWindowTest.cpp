/*
 * Runs the setup dialog from start to end in a temporary home with mapped drives. The fixture
 * writes an old program on C: dated 15 April 2003, leaves E: empty, builds a two-disk update set
 * on the removable A:, and sends every message box to a scripted prompter. Each test opens the
 * dialog with open(), queues the prompts it expects in order with script.expect, and then presses
 * OK with clickOk. Deferred deletes are flushed so that a window that has closed shows as a null
 * QPointer. Afterwards the tests check the program file, its dated backup and the TEMP folder.
 */
#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "WindowTest.h"
#include "setup/UpdateInstaller.h"
#include "setup/UpdateSet.h"
#include "setup/ui/dlgSetupForm.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zelbor;
using namespace zelbor::setup;
using test::control;

namespace {

const QString chooseDriveText = QStringLiteral("ﾓﾙﾃｨｶのｾｯﾄｱｯﾌﾟされているﾄﾞﾗｲﾌﾞを選択して下さい。");
const QString notInstalledText = QStringLiteral("選択したﾄﾞﾗｲﾌﾞにはﾓﾙﾃｨｶがｾｯﾄｱｯﾌﾟされていません。");

// Builds the exact text the dialog shows when it asks for disk n; with a set of two disks the
// tests only ever expect n = 2.
QString diskPrompt(int n) {
    return QStringLiteral("修正ｼｰﾄ Disk") + QString::number(n) +
           QStringLiteral("をﾌﾛｯﾋﾟｰﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。");
}

// An installation on C: with its program file of 15 April 2003, an empty fixed drive E:, and an
// update set of two disks, made as `zelborctl update-set make` makes it, on the floppy A:.
class SetupWindow : public ::testing::Test {
protected:
    // The TEMP folder is made up front because the tests later require it to be empty, not
    // missing.
    void SetUp() override {
        QDir().mkpath(temp);
        test::writeFile(program, "old program");
        QFile file(program);
        // QFile::setFileTime works only on an open file, so the file is reopened after writeFile.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The backup of the replaced program is named from this date as yymmdd, which is how the
        // first test can expect the suffix "_030415".
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2003, 4, 15), QTime(10, 30)),
                                     QFileDevice::FileModificationTime));
        file.close();
        const QString sources = home.makeFolder(QStringLiteral("update"));
        test::writeFile(sources + QStringLiteral("/zelbor3"), newProgram);
        // The source holds 1500 random bytes and the third argument is 1000; together they give
        // the two disks that are asserted below, and every test depends on the prompt for disk 2.
        const UpdateSetResult set = MakeUpdateSet(
            {{sources + QStringLiteral("/zelbor3"), QStringLiteral("\\ZTK3\\UN\\SYSTEM")}},
            QStringLiteral("A:"), 1000);
        ASSERT_TRUE(set.ok) << set.error.toStdString();
        ASSERT_EQ(set.disks, 2);
    }

    // The source folder is given in drive notation, "A:", as SetupSourceFolder makes it.
    // WA_DeleteOnClose together with the QPointer lets a test see that the window has ended.
    QPointer<dlgSetupForm> open() {
        QPointer<dlgSetupForm> window = new dlgSetupForm(SetupSourceFolder(floppy));
        window->setAttribute(Qt::WA_DeleteOnClose);
        test::showActive(*window);
        return window;
    }
    static QComboBox* drives(QWidget& window) { return control<QComboBox>(window, "Drv"); }
    static void clickOk(QWidget& window) {
        control<QPushButton>(window, "ComOK")->click();
        // A delete-on-close is only posted; delivering the DeferredDelete events here makes the
        // QPointer null before the caller checks it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first because the mapDrive calls in the initializers below need the home to exist
    // already.
    test::TempHome home;
    QString c = home.mapDrive(QLatin1Char('C'));
    QString e = home.mapDrive(QLatin1Char('E'));
    // Mapped as "removable", which keeps A: out of the dialog's drive list.
    QString floppy = home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    QString program = c + QStringLiteral("/ZTK3/UN/SYSTEM/zelbor3");
    QString temp = c + QStringLiteral("/ZTK3/UN/TEMP");
    // Random content, so an equal read-back proves that the new file came through the update set.
    QByteArray newProgram = test::randomBytes(1500);
    test::ScriptedPrompter script;
    // Declared after script, so it is built after the script and torn down before it; while it
    // lives, message boxes go to the script.
    ui::PrompterOverride use{script};
};

} // namespace

TEST_F(SetupWindow, AppliesASetOfTwoDisksAndEnds) {
    QPointer<dlgSetupForm> window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ﾓﾙﾃｨｶ 修正情報"));
    EXPECT_EQ(control<QLabel>(*window, "lblmsg")->text(), chooseDriveText);
    ASSERT_EQ(drives(*window)->count(), 2); // the floppy is no candidate
    EXPECT_EQ(drives(*window)->itemText(0), QStringLiteral("C:"));
    EXPECT_EQ(drives(*window)->itemText(1), QStringLiteral("E:"));
    EXPECT_EQ(drives(*window)->currentText(), QStringLiteral("C:"));

    // The callback runs while the dialog is handling this prompt, in the middle of the setup, so
    // it sees the busy state, and close() must have no effect at that moment.
    script.expect({.text = diskPrompt(2),
                   .answer = MessageAnswer::Yes,
                   .buttons = MessageButtons::YesNo,
                   .title = QStringLiteral("確認"),
                   .then = [&window] {
                       // Working: disabled, saying so, and deaf to a close.
                       EXPECT_FALSE(window->isEnabled());
                       EXPECT_EQ(control<QLabel>(*window, "lblmsg")->text(),
                                 QStringLiteral("修正情報セットアップ中"));
                       window->close();
                       EXPECT_TRUE(window->isVisible());
                   }});
    // Once this last message is shown the dialog closes itself, which makes the pointer null after
    // clickOk.
    script.expect({.text = QStringLiteral("修正情報のセットアップが終了しました。"),
                   .title = QStringLiteral("ﾓﾙﾃｨｶ 修正情報")});
    clickOk(*window);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(test::readFile(program), newProgram);
    // The old program is kept beside the new one under the date suffix taken from its modification
    // time.
    EXPECT_EQ(test::readFile(program + QStringLiteral("_030415")), "old program");
    // The pieces joined in TEMP are cleared after a successful setup.
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
}

// XOR with 0x5A always changes the byte, so the first piece is surely corrupt. The expected error
// names the joined archive in TEMP and the span of disk pieces it was built from.
TEST_F(SetupWindow, ADamagedSetEndsTheProgramWithTheInstallationAsItWas) {
    const QString piece = floppy + QStringLiteral("/Data.001");
    QByteArray data = test::readFile(piece);
    data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x5A);
    test::writeFile(piece, data);

    QPointer<dlgSetupForm> window = open();
    script.expect({.text = diskPrompt(2), .answer = MessageAnswer::Yes});
    script.expect(
        {.text = QStringLiteral("修正情報のセットアップが失敗しました。\r"
                                "C:\\ZTK3\\UN\\TEMP\\Data.lzh (A:\\Data.001～Data.002) は "
                                "LHx形式で圧縮されたファイルでないか、壊れています。"),
         .icon = MessageIcon::Error,
         .title = QStringLiteral("ﾓﾙﾃｨｶ 修正情報")});
    clickOk(*window);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(test::readFile(program), "old program");
    // The SYSTEM folder holds only zelbor3 afterwards, so no backup is left behind by the failed
    // run.
    EXPECT_EQ(QDir(c + QStringLiteral("/ZTK3/UN/SYSTEM")).entryList(QDir::Files),
              QStringList(QStringLiteral("zelbor3")));
}

TEST_F(SetupWindow, RefusalsAndAGivenUpJoinLeaveTheWindowUsable) {
    QPointer<dlgSetupForm> window = open();
    // Index -1 clears the selection and index 1 is E:, which has no program. Both give the same
    // refusal, and the window stays open and enabled.
    for (const int index : {-1, 1}) { // no drive chosen, a drive without the program
        SCOPED_TRACE(index);
        drives(*window)->setCurrentIndex(index);
        script.expect({.text = notInstalledText,
                       .icon = MessageIcon::Error,
                       .title = QStringLiteral("ﾓﾙﾃｨｶ 修正情報")});
        clickOk(*window);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isEnabled());
    }
    // Refusals create no files in TEMP.
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());

    drives(*window)->setCurrentIndex(0);
    // Answering No to the disk prompt abandons the run. The dialog then shows its first label
    // again and the program is left unchanged.
    script.expect({.text = diskPrompt(2), .answer = MessageAnswer::No});
    script.expect({.text = QStringLiteral("処理に異常が発生しました。処理を中止します"),
                   .title = QStringLiteral("確認")});
    clickOk(*window);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(control<QLabel>(*window, "lblmsg")->text(), chooseDriveText);
    EXPECT_EQ(test::readFile(program), "old program");

    // Cancel closes the window the same way OK does at the end, so the same flush is needed.
    control<QPushButton>(*window, "ComCan")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// SetupSourceFolder turns a mapped folder back into drive notation, with backslashes for
// subfolders; a folder outside every mapped drive comes back unchanged.
TEST(SetupSource, TheProgramsFolderIsNamedByItsDrive) {
    test::TempHome home;
    const QString floppy = home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    QDir().mkpath(floppy + QStringLiteral("/SET/1"));
    EXPECT_EQ(SetupSourceFolder(floppy), QStringLiteral("A:"));
    EXPECT_EQ(SetupSourceFolder(floppy + QStringLiteral("/SET/1")), QStringLiteral("A:\\SET\\1"));
    const QString elsewhere = home.makeFolder(QStringLiteral("elsewhere"));
    EXPECT_EQ(SetupSourceFolder(elsewhere), elsewhere);
}
