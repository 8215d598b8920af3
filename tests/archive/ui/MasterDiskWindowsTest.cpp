/*
 * Drives the master save window (dlgFddWrite) and load window (dlgFddRead) end to end against a
 * test server. The fixture opens the master connections, maps A: as a removable drive backed by
 * one folder per disk label, and routes every message through a ScriptedPrompter installed by
 * PrompterOverride. To swap disks, A: is remapped from the prompter's then-callbacks, so answering
 * a disk prompt also changes the disk. After each run the tests check the volume files on every
 * disk, that no lock records remain and that the work folder is empty. They also cover a damaged
 * set, a user who logs in after a window opens, and a cancel, each of which must leave the master
 * attached and usable, and they check the lifetime of the small copy window.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "WindowTest.h"
#include "archive/ui/dlgFddRead.h"
#include "archive/ui/dlgFddWrite.h"
#include "archive/ui/dlgRepairMsg.h"
#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/DriveMap.h"
#include "shell/ui/ZelborMain.h"
#include "ui/FolderLists.h"
#include "ui/Messages.h"
#include "ui/SpreadGrid.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zelbor;
using namespace zelbor::archive;
using platform::DriveMap;
using test::control;
using Step = test::ScriptedPrompter::Step;

namespace {

// Expected after a save that completes.
const QString savedText = QStringLiteral("ＦＤＤへの保存が終了しました。");
// Expected after a load that completes.
const QString loadedText = QStringLiteral("ＦＤＤ読み込みが終了しました。");
// Shown last when a load fails, after the error that names the problem.
const QString startAgain = QStringLiteral("処理に異常が発生しました。最初からやり直してください");

// Disks a little over two volumes' worth of data in a master: each save needs three disks.
constexpr qint64 volumeSize = 60000;
// Random bytes, so compression cannot shrink the archive below two 60000-byte volumes.
constexpr qsizetype ballastSize = 150000;

struct Master {
    // Also forms the volume file names, "C30R_" + name + ".50n", that the tests expect on each
    // disk.
    QString name; // as the save window lists it
    // A function, not a reference, so each call reaches the connection as it stands at that
    // moment.
    data::Connection& (*connection)();
};

QString diskPrompt(int n) {
    return QString::number(n) +
           QStringLiteral(" 枚目のフロッピーディスクをＦＤＤに入れてください。");
}

QString nextDiskQuestion(const QString& volume) {
    return QStringLiteral("継続する場合は、") + volume +
           QStringLiteral("の存在するフロッピーに入替えて’はい’を、\rそうでなければ､ 'いいえ’を選"
                          "択してください。");
}

// Does nothing to a null window, but still flushes deferred deletes, so a window that deletes
// itself on close is gone before the next one is opened.
void closeNow(QWidget* window) {
    if (window)
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MasterDiskWindows : public ::testing::Test {
protected:
    // The master connections are open, as the main menu holds them; A: is a floppy drive.
    void SetUp() override {
        ASSERT_TRUE(data::OpenMasterConnections());
        // Every test starts with an empty disk labelled "blank" in A:.
        insertDisk(QStringLiteral("blank"));
    }

    // Puts a disk (a folder of its own) into drive A:.
    void insertDisk(const QString& label) const {
        // Each label gets its own folder, and remapping A: to it stands for changing the floppy.
        // Earlier folders stay, so files saved to a previous disk can still be checked.
        const QString disk = server.home().makeFolder(QStringLiteral("disks/") + label);
        ASSERT_TRUE(DriveMap::mapDrive(QLatin1Char('A'), disk, platform::DriveType::Removable));
    }
    QStringList filesOnDisk(const QString& label) const {
        return QDir(server.home().path() + QStringLiteral("/disks/") + label)
            .entryList(QDir::Files);
    }
    QStringList workFiles() const {
        // The temporary work folder; the tests expect it to be empty after every save or load,
        // whether it completed or failed.
        return QDir(server.home().path() + QStringLiteral("/drives/c/ZTK3/UN/TEMP"))
            .entryList(QDir::Files);
    }

    // A table of incompressible rows in the master, so its archive needs three disks.
    static void addBallast(const Master& master) {
        data::Connection& connection = master.connection();
        ASSERT_TRUE(connection.execute(QStringLiteral("CREATE TABLE ballast (data BLOB)")));
        ASSERT_TRUE(connection.execute(QStringLiteral("INSERT INTO ballast (data) VALUES (?)"),
                                       {test::randomBytes(ballastSize)}));
    }
    static qint64 ballastRows(const Master& master) {
        const auto count =
            master.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM ballast"));
        // -1 when the query gives no value, so a missing table shows up as a mismatch instead of a
        // crash.
        return count ? count->toLongLong() : -1;
    }

    // The conversion master's status-15 record, which keeps other users from logging in.
    static bool saveRecordHeld() {
        const auto locks = data::ReadAllLocks();
        // True only when exactly one lock row exists and it is that record; a failed read counts
        // as false.
        return locks && locks->size() == 1 &&
               locks->first().database == data::names::conversionMaster &&
               locks->first().status == data::lockstatus::savingToDisk;
    }

    static bool noLocks() {
        const auto locks = data::ReadAllLocks();
        return locks && locks->isEmpty();
    }

    template <typename Window> static QPointer<Window> open() {
        // Held in a QPointer, so tests can see the window delete itself once its work is done.
        QPointer<Window> window = new Window;
        test::showActive(*window);
        return window;
    }
    static ui::SpreadGrid* grid(QWidget& window) {
        return control<ui::SpreadGrid>(window, "vaSpread1");
    }
    static void chooseRow(QWidget& window, const QString& name) {
        ui::SpreadGrid* files = grid(window);
        // Grid rows and columns start at 1, and column 1 holds the names; the first matching row
        // becomes active.
        for (int row = 1; row <= files->rowCount(); ++row) {
            if (files->text(row, 1) == name)
                return files->setActiveCell(row, 1);
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    static void clickOk(QWidget& window) {
        control<QPushButton>(window, "cmdOK")->click();
        // Flushes deferred deletes, so a window that closes and deletes itself in response is
        // already null when the caller checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Saves the master onto the disks "<name> 1" to "<name> 3" through the save window.
    void saveToThreeDisks(const Master& master) {
        QPointer<dlgFddWrite> window = open<dlgFddWrite>();
        // Must be set before OK is clicked, because the save reads it when it starts.
        window->setVolumeSize(volumeSize);
        chooseRow(*window, master.name);
        for (int n = 1; n <= 3; ++n) {
            script.expect({.text = diskPrompt(n),
                           .icon = MessageIcon::Information,
                           .buttons = MessageButtons::OkCancel,
                           .then = [this, &master, n] {
                               insertDisk(master.name + QLatin1Char(' ') + QString::number(n));
                           }});
        }
        script.expect(savedText);
        clickOk(*window);
        EXPECT_TRUE(window.isNull());
    }

    // Feeds the disks of a three-disk set to the load's questions, then no fourth.
    void expectThreeDisksJoined(const Master& master) {
        const QString base = QStringLiteral("A:\\C30R_") + master.name;
        for (int n = 2; n <= 4; ++n) {
            // Volumes 502 and 503 are answered Yes, with their disks inserted first; 504 is
            // answered No without a swap. The caller must already have inserted disk 1. The ".50"
            // prefix holds only for single-digit numbers.
            script.expect(
                {.text = nextDiskQuestion(base + QStringLiteral(".50") + QString::number(n)),
                 .answer = n <= 3 ? MessageAnswer::Yes : MessageAnswer::No,
                 .buttons = MessageButtons::YesNo,
                 .then = [this, &master, n] {
                     if (n <= 3)
                         insertDisk(master.name + QLatin1Char(' ') + QString::number(n));
                 }});
        }
    }

    test::TestServer server;
    test::ScriptedPrompter script;
    // Declared after script because it installs that prompter for the fixture's lifetime; it must
    // be built after script and destroyed before it.
    ui::PrompterOverride use{script};
    const Master conversion{QStringLiteral("RIBC変換マスター"), &data::masterConnection};
    const Master management{QStringLiteral("RIBC管理情報マスター"), &data::managementConnection};
};

} // namespace

TEST_F(MasterDiskWindows, BothMastersGoOntoThreeDisksEachAndComeBack) {
    for (const Master* master : {&conversion, &management}) {
        SCOPED_TRACE(master->name.toStdString());
        addBallast(*master);
        saveToThreeDisks(*master);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(filesOnDisk(master->name + QLatin1Char(' ') + QString::number(n)),
                      QStringList(QStringLiteral("C30R_") + master->name + QStringLiteral(".50") +
                                  QString::number(n)));
        }
        EXPECT_TRUE(noLocks());
        EXPECT_TRUE(workFiles().isEmpty());
        // The save must leave the master's connection open, so the rows can be emptied before the
        // load.
        ASSERT_TRUE(master->connection().isOpen());
        ASSERT_TRUE(master->connection().execute(QStringLiteral("DELETE FROM ballast")));

        insertDisk(master->name + QStringLiteral(" 1"));
        QPointer<dlgFddRead> window = open<dlgFddRead>();
        EXPECT_EQ(control<ui::DriveList>(*window, "Drive1")->currentText(), QStringLiteral("a:"));
        // The load window lists only the first volume of the set.
        ASSERT_EQ(grid(*window)->rowCount(), 1);
        EXPECT_EQ(grid(*window)->text(1, 1),
                  QStringLiteral("C30R_") + master->name + QStringLiteral(".501"));
        expectThreeDisksJoined(*master);
        // The master file already exists on the server, so the load asks before replacing it. Only
        // the start of that question is matched.
        script.expect({.text = data::session().serverRoot +
                               QStringLiteral("ZTK3SVUN\\UN\\RIBC\\MST\\C30R_") + master->name +
                               QStringLiteral(".MDFが既に存在しています。"),
                       .answer = MessageAnswer::Yes,
                       .matchPrefix = true});
        script.expect(loadedText);
        clickOk(*window);
        EXPECT_TRUE(window.isNull());
        // One ballast row again means the saved copy replaced the emptied database.
        EXPECT_EQ(ballastRows(*master), 1);
        EXPECT_TRUE(noLocks());
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

TEST_F(MasterDiskWindows, ADamagedSetLeavesTheOldMasterAttachedAndUsable) {
    addBallast(conversion);
    saveToThreeDisks(conversion);
    const QString second = server.home().path() +
                           QStringLiteral("/disks/RIBC変換マスター 2/C30R_RIBC変換マスター.502");
    QByteArray volume = test::readFile(second);
    ASSERT_EQ(volume.size(), volumeSize);
    // XOR with a nonzero constant always changes the byte, so volume 2 is damaged in its middle.
    volume[volumeSize / 2] = static_cast<char>(volume[volumeSize / 2] ^ 0x5A);
    test::writeFile(second, volume);
    ASSERT_TRUE(data::masterConnection().execute(QStringLiteral("DELETE FROM ballast")));

    insertDisk(QStringLiteral("RIBC変換マスター 1"));
    QPointer<dlgFddRead> window = open<dlgFddRead>();
    expectThreeDisksJoined(conversion);
    // The first error is matched by its start only; the start-again message follows it.
    script.expect(
        {.text = QStringLiteral("ファイル "), .icon = MessageIcon::Error, .matchPrefix = true});
    script.expect({.text = startAgain, .icon = MessageIcon::Error});
    clickOk(*window);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
    // Zero rows shows that the old, emptied master is still the one attached, and the insert below
    // shows that it can still be written to.
    EXPECT_EQ(ballastRows(conversion), 0);
    EXPECT_TRUE(data::masterConnection().execute(
        QStringLiteral("INSERT INTO ballast (data) VALUES ('still usable')")));
    EXPECT_TRUE(noLocks());
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(MasterDiskWindows, AUserWhoLoggedInAfterTheWindowOpenedStopsTheSaveAndTheLoad) {
    struct Case {
        const char* action;
        shell::MenuCommand command;
        std::function<QWidget*()> window;
        QString refusal;
    };
    const Case cases[] = {
        {"mnuMasterSave", shell::MenuCommand::MasterSave, [] { return new dlgFddWrite; },
         QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ保存できません.")},
        {"mnuMasterLoad", shell::MenuCommand::MasterLoad, [] { return new dlgFddRead; },
         QStringLiteral("他ﾕｰｻﾞｰがRIBC変換ｼｽﾃﾑを使用している時はﾏｽﾀｰ読込できません.")},
    };
    // A dummy first volume on the blank disk, so the load window has something to start from.
    test::writeFile(server.home().path() + QStringLiteral("/disks/blank/C30R_RIBC変換マスター.501"),
                    "x");
    shell::ZelborMain menu;
    menu.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QPointer<QWidget> window;
        // Replaces how the menu creates the window, so the test holds a pointer to it; the menu
        // hides while the window is open.
        menu.setOpener(c.command, [&](shell::ZelborMain&) {
            window = c.window();
            window->show();
            return window.data();
        });
        control<QAction>(menu, c.action)->trigger();
        ASSERT_TRUE(window);
        EXPECT_FALSE(menu.isVisible());

        // Another user's lock row, added after the window opened, is what the OK click must detect
        // and refuse.
        ASSERT_TRUE(data::hostUserConnection().execute(QStringLiteral(
            "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (2, '', 64, '')")));
        script.expect({.text = c.refusal, .icon = MessageIcon::Information});
        clickOk(*window);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(menu.isVisible());
        EXPECT_TRUE(data::masterConnection().isOpen());
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        ASSERT_TRUE(data::hostUserConnection().execute(QStringLiteral("DELETE FROM LOCKTBL")));
    }
    // Only the dummy file is left, so the refused save wrote nothing to the disk.
    EXPECT_EQ(filesOnDisk(QStringLiteral("blank")),
              QStringList(QStringLiteral("C30R_RIBC変換マスター.501")));
}

TEST_F(MasterDiskWindows, CancelAtTheSecondDiskEndsTheSaveQuietlyAndCloseWaitsForIt) {
    addBallast(conversion);
    QPointer<dlgFddWrite> window = open<dlgFddWrite>();
    window->setVolumeSize(volumeSize);
    chooseRow(*window, conversion.name);
    script.expect(diskPrompt(1));
    // No disk is inserted in between, so volume 1 goes onto the blank disk and disk 2 is
    // cancelled.
    script.expect({.text = diskPrompt(2), .answer = MessageAnswer::Cancel, .then = [&window] {
                       // A close request while the save runs is ignored.
                       window->close();
                       EXPECT_TRUE(window && window->isVisible());
                       // The save's lock is still held at this point and must be gone once the
                       // window has closed.
                       EXPECT_TRUE(saveRecordHeld());
                   }});
    clickOk(*window);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(filesOnDisk(QStringLiteral("blank")),
              QStringList(QStringLiteral("C30R_RIBC変換マスター.501")));
    EXPECT_TRUE(noLocks());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(data::masterConnection().isOpen());
}

TEST_F(MasterDiskWindows, OpeningFindsTheFloppyAndItsDisk) {
    // No disk in the drive: the drive is chosen all the same, without a word.
    const QString disk = server.home().path() + QStringLiteral("/disks/blank");
    // Removing the folder leaves A: mapped to nothing, which stands for an empty drive.
    ASSERT_TRUE(QDir(disk).removeRecursively());
    QPointer<dlgFddRead> read = open<dlgFddRead>();
    EXPECT_EQ(control<ui::DriveList>(*read, "Drive1")->currentText(), QStringLiteral("a:"));
    EXPECT_EQ(grid(*read)->rowCount(), 0);

    // Choosing the drive again lists the disk's first volumes, or says why it cannot.
    ui::DriveList* drives = control<ui::DriveList>(*read, "Drive1");
    script.expect(
        {.text = QStringLiteral("デバイスが使用できません。"), .icon = MessageIcon::None});
    // Activating the drive again, first with no disk and then with ABC.501 on it, lists the first
    // volume only in the second case.
    Q_EMIT drives->activated(drives->currentIndex());
    test::writeFile(disk + QStringLiteral("/ABC.501"), "x");
    Q_EMIT drives->activated(drives->currentIndex());
    ASSERT_EQ(grid(*read)->rowCount(), 1);

    // A first volume that is no saved master is refused before anything is locked.
    script.expect({.text = QStringLiteral("RIBCﾃﾞｰﾀ変換ｼｽﾃﾑのﾏｽﾀｰﾌｧｲﾙではありません．"),
                   .icon = MessageIcon::Error});
    clickOk(*read);
    // The window stays open after the refusal, so another disk can be chosen.
    EXPECT_TRUE(read && read->isVisible());
    EXPECT_TRUE(noLocks());
    closeNow(read);

    // The save window lists the masters newest first; a disk that cannot be read stops its load.
    QPointer<dlgFddWrite> write = open<dlgFddWrite>();
    EXPECT_EQ(control<ui::DriveList>(*write, "Drive1")->currentText(), QStringLiteral("a:"));
    QStringList names;
    for (int row = 1; row <= grid(*write)->rowCount(); ++row)
        names.append(grid(*write)->text(row, 1));
    // Only the count and the two names are checked here, not their order.
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains(conversion.name) && names.contains(management.name));
    closeNow(write);

    // A drive that is not ready leads the save window to report an unformatted disk when it opens,
    // and to list nothing.
    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, true, std::nullopt));
    const Step unformatted{
        .text = QStringLiteral("ディスクをフォーマットし、実行し直してください。\rディスクが"
                               "フォーマットされていません。"),
        .icon = MessageIcon::Error};
    script.expect(unformatted);
    write = open<dlgFddWrite>();
    EXPECT_EQ(grid(*write)->rowCount(), 0);
    closeNow(write);
}

TEST_F(MasterDiskWindows, TheCopyWindowBelongsToItsCaller) {
    QPointer<QWidget> caller = new QWidget;
    const CopyWindow copy = dlgRepairMsg::over(*caller);
    copy.show(QStringLiteral("複写中・・・"), QStringLiteral("RIBC変換マスター 複写中"));
    // The copy window is created as a child of the caller, which is how the test finds it.
    QPointer<dlgRepairMsg> shown = caller->findChild<dlgRepairMsg*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("複写中・・・"));
    EXPECT_EQ(control<QLabel>(*shown, "lblMsg")->text(), QStringLiteral("RIBC変換マスター 複写中"));
    copy.hide();
    // hide deletes the window instead of only hiding it.
    EXPECT_TRUE(shown.isNull());

    copy.show(QStringLiteral("複写中・・・"), QStringLiteral("x"));
    shown = caller->findChild<dlgRepairMsg*>();
    // Deleting the caller also deletes its child copy window.
    delete caller;
    EXPECT_TRUE(shown.isNull());
    copy.hide(); // a caller that is gone takes nothing with it
}
