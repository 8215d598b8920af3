/*
 * Tests the update installer end to end on a simulated workstation. TempHome maps drive letters to
 * folders, and MakeUpdateSet writes a set split into disk-sized pieces on A:. InstallUpdate joins
 * the pieces into Data.lzh in C:'s work folder, unpacks it, and copies each file named in Data.lst
 * into its folder on C:. Prompters stand in for the user: ScriptedPrompter checks each message
 * against an expected sequence, HookedPrompter can change the disk between prompts, and Recorder
 * keeps every message for later checks. Further tests cover the data list parser and formatter and
 * the choice of the installed drive.
 */
#include "setup/UpdateInstaller.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "platform/Cp932.h"
#include "platform/DriveMap.h"
#include "setup/UpdateSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::setup;
using test::ScriptedPrompter;

namespace {

const QString finishedText = QStringLiteral("修正情報のセットアップが終了しました。");
const QString failedText = QStringLiteral("修正情報のセットアップが失敗しました。");

// The installer's request for disk n; tests compare it exactly, half-width katakana included.
QString diskPrompt(int n) {
    return QStringLiteral("修正ｼｰﾄ Disk") + QString::number(n) +
           QStringLiteral("をﾌﾛｯﾋﾟｰﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。");
}

// Disk prompts come as Yes/No questions with no icon and the 確認 title, so only the answer varies
// between tests.
ScriptedPrompter::Step question(const QString& text, MessageAnswer answer) {
    return {text, answer, MessageIcon::None, MessageButtons::YesNo, QStringLiteral("確認")};
}

// Seeded noise gives the same bytes on every run and does not compress. The archive therefore
// stays larger than one 1100-byte volume, and the disk count is predictable.
QByteArray noise(qsizetype size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& byte : data)
        byte = static_cast<char>(generator.bounded(256));
    return data;
}

// A script that can also act when a message comes (put the missing disk in, say).
class HookedPrompter : public Prompter {
public:
    ScriptedPrompter script;
    std::function<void(const Message&)> onAsk;

    // The hook runs before the scripted answer is returned, so whatever it changes is in place
    // when the installer acts on that answer.
    MessageAnswer ask(const Message& message) override {
        if (onAsk)
            onAsk(message);
        return script.ask(message);
    }
};

// Answers OK to everything and keeps what it was shown.
class Recorder : public Prompter {
public:
    QList<Message> shown;

    // Nothing is checked as messages arrive, so a test can run to its end and inspect the last
    // message afterwards.
    MessageAnswer ask(const Message& message) override {
        shown.append(message);
        return MessageAnswer::Ok;
    }
};

// An installation on C: (the program file of 15 April 2003, a read-only file the set replaces)
// and an update set on the removable drive A:.
struct Workstation {
    test::TempHome home;
    // Members initialise in declaration order, so home exists before drives are mapped, and c
    // exists before the paths built from it.
    QString c = home.mapDrive(QLatin1Char('C'));
    QString a = home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    QString system = c + QStringLiteral("/ZTK3/UN/SYSTEM");
    QString temp = c + QStringLiteral("/ZTK3/UN/TEMP");
    QString sources = home.makeFolder(QStringLiteral("update"));
    QByteArray oldProgram = "old program";
    QByteArray newProgram = noise(1500, 1);
    QByteArray newMovie = noise(1500, 2);

    // The old movie is made read-only, so the installer must change its permissions to replace it.
    Workstation() {
        QDir().mkpath(temp);
        writeProgram();
        test::writeFile(system + QStringLiteral("/Filecopy.avi"), "old movie");
        QFile::setPermissions(system + QStringLiteral("/Filecopy.avi"), QFile::ReadOwner);
        test::writeFile(sources + QStringLiteral("/zelbor3"), newProgram);
        test::writeFile(sources + QStringLiteral("/Filecopy.avi"), newMovie);
    }

    // The modification time set here is what the backup name is formed from, and the execute bit
    // is checked to survive the update. The file is opened ReadWrite because setFileTime needs an
    // open file.
    void writeProgram() const {
        const QString path = system + QStringLiteral("/zelbor3");
        test::writeFile(path, oldProgram);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(2003, 4, 15), QTime(10, 30)),
                         QFileDevice::FileModificationTime);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // The set on A:; a volume size of 1100 bytes needs three disks.
    int makeSet(qint64 volumeSize = 1100) const {
        // The two targets differ only by a trailing backslash, and both must name the same folder.
        const UpdateSetResult result = MakeUpdateSet(
            {{sources + QStringLiteral("/zelbor3"), QStringLiteral("\\ZTK3\\UN\\SYSTEM")},
             {sources + QStringLiteral("/Filecopy.avi"), QStringLiteral("\\ZTK3\\UN\\SYSTEM\\")}},
            QStringLiteral("A:"), volumeSize);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        return result.disks;
    }

    // Installs onto C: from A:\. When captions is given, every caption the installer shows is
    // appended to it in order.
    InstallOutcome install(Prompter& prompter, QStringList* captions = nullptr) const {
        InstallContext context{prompter};
        if (captions)
            context.progress.caption = [captions](const QString& text) { captions->append(text); };
        return InstallUpdate(context, QStringLiteral("C:"), QStringLiteral("A:\\"));
    }

    // Requiring exactly two files also catches a backup copy or any other file left in the system
    // folder.
    bool untouched() const {
        return test::readFile(system + QStringLiteral("/zelbor3")) == oldProgram &&
               test::readFile(system + QStringLiteral("/Filecopy.avi")) == "old movie" &&
               QDir(system).entryList(QDir::Files).size() == 2;
    }
    QStringList tempFiles() const { return QDir(temp).entryList(QDir::Files); }
};

} // namespace

TEST(UpdateInstaller, ASetOfThreeDisksIsInstalledOverAReadOnlyFileKeepingTheDatedProgram) {
    Workstation station;
    ASSERT_EQ(station.makeSet(), 3);
    ScriptedPrompter prompter;
    prompter.expect(question(diskPrompt(2), MessageAnswer::Yes));
    prompter.expect(question(diskPrompt(3), MessageAnswer::Yes));
    prompter.expect(
        {finishedText, MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok, setupTitle});
    QStringList captions;
    EXPECT_EQ(station.install(prompter, &captions), InstallOutcome::Installed);

    // The old program survives under its own name plus a suffix formed from its modification date,
    // and the new one keeps the execute bit.
    EXPECT_EQ(test::readFile(station.system + QStringLiteral("/zelbor3")), station.newProgram);
    EXPECT_TRUE(QFileInfo(station.system + QStringLiteral("/zelbor3")).isExecutable());
    EXPECT_EQ(test::readFile(station.system + QStringLiteral("/zelbor3_030415")),
              station.oldProgram);
    const QString movie = station.system + QStringLiteral("/Filecopy.avi");
    EXPECT_EQ(test::readFile(movie), station.newMovie);
    // The replaced read-only file ends up writable.
    EXPECT_TRUE(QFileInfo(movie).isWritable());
    EXPECT_TRUE(station.tempFiles().isEmpty());
    // One caption while the setup runs, then an empty one that clears it.
    EXPECT_EQ(captions, QStringList({QStringLiteral("修正情報セットアップ中"), QString()}));
}

TEST(UpdateInstaller, ALinkInPlaceOfAnInstalledFileIsReplacedNotWrittenThrough) {
    Workstation station;
    ASSERT_EQ(station.makeSet(1 << 20), 1);
    // The link points to a read-only file outside the installation. Writing through the link would
    // change that file, so its contents and permissions are checked, and so is the link being
    // replaced by a regular file.
    const QString outside =
        station.home.makeFolder(QStringLiteral("outside")) + QStringLiteral("/precious");
    test::writeFile(outside, "not the program's");
    QFile::setPermissions(outside, QFile::ReadOwner);
    const QString movie = station.system + QStringLiteral("/Filecopy.avi");
    QFile::remove(movie);
    ASSERT_TRUE(QFile::link(outside, movie));
    ScriptedPrompter prompter;
    prompter.expect(finishedText);
    EXPECT_EQ(station.install(prompter), InstallOutcome::Installed);
    EXPECT_EQ(test::readFile(outside), "not the program's");
    EXPECT_FALSE(QFile::permissions(outside) & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo(movie).isSymLink());
    EXPECT_EQ(test::readFile(movie), station.newMovie);
}

TEST(UpdateInstaller, AOneDiskSetAsksForNoDisk) {
    Workstation station;
    ASSERT_EQ(station.makeSet(1 << 20), 1);
    ScriptedPrompter prompter;
    // With a single piece no disk prompt comes, only the closing message.
    prompter.expect(finishedText);
    EXPECT_EQ(station.install(prompter), InstallOutcome::Installed);
    EXPECT_EQ(test::readFile(station.system + QStringLiteral("/zelbor3")), station.newProgram);
}

TEST(UpdateInstaller, NoToADiskPromptGivesUpTheJoinAndInstallsNothing) {
    Workstation station;
    ASSERT_EQ(station.makeSet(), 3);
    ScriptedPrompter prompter;
    prompter.expect(question(diskPrompt(2), MessageAnswer::Yes));
    prompter.expect(question(diskPrompt(3), MessageAnswer::No));
    // Answering No to the third disk gives up with the abort message before anything is unpacked.
    prompter.expect({QStringLiteral("処理に異常が発生しました。処理を中止します"),
                     MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok,
                     QStringLiteral("確認")});
    EXPECT_EQ(station.install(prompter), InstallOutcome::GaveUp);
    EXPECT_TRUE(station.untouched());
    // The list and the two pieces joined so far stay in the work folder.
    EXPECT_EQ(station.tempFiles(),
              QStringList({QStringLiteral("Data.lst"), QStringLiteral("Data.lzh")}));
    // Two 1100-byte pieces were joined before giving up, so Data.lzh is 2200 bytes.
    EXPECT_EQ(QFileInfo(station.temp + QStringLiteral("/Data.lzh")).size(), 2200);
}

TEST(UpdateInstaller, AMissingPieceIsAskedForUntilItIsThere) {
    Workstation station;
    ASSERT_EQ(station.makeSet(), 3);
    const QString piece = station.a + QStringLiteral("/Data.002");
    const QByteArray second = test::readFile(piece);
    QFile::remove(piece);

    HookedPrompter prompter;
    // At the first prompt for disk 2 the piece is still missing, so the installer reports it and
    // asks again. By then script.shown is non-empty, so the hook puts the piece back before the
    // second Yes is returned.
    prompter.onAsk = [&](const Message& message) {
        if (message.buttons == MessageButtons::YesNo && message.text == diskPrompt(2) &&
            !prompter.script.shown.isEmpty())
            test::writeFile(piece, second); // the right disk goes in
    };
    prompter.script.expect(question(diskPrompt(2), MessageAnswer::Yes));
    prompter.script.expect(
        {QStringLiteral("A:\\Data.002が存在しません。ﾌﾛｯﾋﾟｰｼｰﾄを確認して下さい。"),
         MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok, QStringLiteral("確認")});
    prompter.script.expect(question(diskPrompt(2), MessageAnswer::Yes));
    prompter.script.expect(question(diskPrompt(3), MessageAnswer::Yes));
    prompter.script.expect(finishedText);
    EXPECT_EQ(station.install(prompter), InstallOutcome::Installed);
    EXPECT_EQ(test::readFile(station.system + QStringLiteral("/Filecopy.avi")), station.newMovie);
}

TEST(UpdateInstaller, ADriveWithoutTheProgramIsRefusedBeforeAnythingIsWritten) {
    Workstation station;
    ASSERT_EQ(station.makeSet(), 3);
    QFile::remove(station.system + QStringLiteral("/zelbor3"));
    ScriptedPrompter prompter;
    prompter.expect({QStringLiteral("選択したﾄﾞﾗｲﾌﾞにはﾓﾙﾃｨｶがｾｯﾄｱｯﾌﾟされていません。"),
                     MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok, setupTitle});
    QStringList captions;
    EXPECT_EQ(station.install(prompter, &captions), InstallOutcome::NotInstalled);
    // The refusal comes before any caption is shown or any work file is made.
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_TRUE(station.tempFiles().isEmpty());
}

TEST(UpdateInstaller, AFailureSaysWhichFileFailedAndWhy) {
    struct Case {
        const char* what;
        std::function<void(const Workstation&)> arrange;
        QString reason;
    };
    const Case cases[] = {
        {"a damaged archive",
         [](const Workstation& station) {
             QByteArray archive = test::readFile(station.a + QStringLiteral("/Data.001"));
             // XOR with 0x55 flips several bits of a middle byte in the only piece, which the LHx
             // check must detect. The message names both the joined file and the piece it came
             // from.
             archive[archive.size() / 2] = static_cast<char>(archive[archive.size() / 2] ^ 0x55);
             test::writeFile(station.a + QStringLiteral("/Data.001"), archive);
         },
         QStringLiteral("C:\\ZTK3\\UN\\TEMP\\Data.lzh (A:\\Data.001) は LHx形式で圧縮されたファイル"
                        "でないか、壊れています。")},
        {"a target folder that is not there",
         [](const Workstation& station) {
             // A list whose only record names a folder that does not exist on C:.
             test::writeFile(station.a + QStringLiteral("/Data.lst"),
                             R"("\ZTK3\UN\NOWHERE","Filecopy.avi")"
                             "\r\n");
         },
         QStringLiteral("C:\\ZTK3\\UN\\NOWHERE\\Filecopy.avi：ファイルが見つかりません。")},
        {"a disk count that is no number",
         [](const Workstation& station) {
             // The disk count file holds a word instead of a number.
             test::writeFile(station.a + QStringLiteral("/Fdd.lst"), "eins\r\n");
         },
         QStringLiteral("A:\\Fdd.lst の枚数が正しくありません。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workstation station;
        ASSERT_EQ(station.makeSet(1 << 20), 1);
        c.arrange(station);
        Recorder prompter;
        EXPECT_EQ(station.install(prompter), InstallOutcome::Failed);
        ASSERT_FALSE(prompter.shown.isEmpty());
        // Each failure message is the failed text, a CR, and a reason naming the file.
        EXPECT_EQ(prompter.shown.last().text, failedText + QLatin1Char('\r') + c.reason);
        EXPECT_EQ(prompter.shown.last().icon, MessageIcon::Error);
        EXPECT_EQ(prompter.shown.last().title, setupTitle);
    }
}

TEST(UpdateInstaller, RecordsThatWouldLeaveTheDriveRefuseTheWholeSet) {
    // Each record leaves the installed drive a different way: climbing with .., a drive letter or
    // UNC path in the folder, .. or a drive letter in the name, or slashes in the name.
    const char* const records[] = {
        R"("\ZTK3\UN\..\..\..\etc","zelbor3")", R"("C:\ZTK3\UN\SYSTEM","zelbor3")",
        R"("\\srv\share","zelbor3")",           R"("\ZTK3\UN\SYSTEM","..\zelbor3")",
        R"("\ZTK3\UN\SYSTEM","D:zelbor3")",     R"("\ZTK3","UN/SYSTEM/zelbor3")",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        Workstation station;
        ASSERT_EQ(station.makeSet(1 << 20), 1);
        // The valid record comes first, so the whole list must be rejected before any record is
        // installed, not just at the bad one.
        test::writeFile(station.a + QStringLiteral("/Data.lst"),
                        QByteArray(R"("\ZTK3\UN\SYSTEM","Filecopy.avi")"
                                   "\r\n") +
                            record + "\r\n");
        ScriptedPrompter prompter;
        prompter.expect({QStringLiteral("ﾄﾞﾗｲﾌﾞの外を指すｲﾝｽﾄｰﾙ先があるため、修正情報をｾｯﾄｱｯﾌﾟで"
                                        "きません。"),
                         MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok, setupTitle,
                         true});
        prompter.expect({failedText + QStringLiteral("\rA:\\Data.lst："), MessageAnswer::Ok,
                         MessageIcon::Error, MessageButtons::Ok, setupTitle, true});
        EXPECT_EQ(station.install(prompter), InstallOutcome::Failed);
        EXPECT_TRUE(station.untouched());
    }
}

TEST(UpdateInstaller, DataListFieldsFollowTheListFormat) {
    // The text is CP932 and covers the list format. Spaces around quoted fields and the comma are
    // trimmed, quotes are optional, and a blank line is skipped. LF and CRLF both end a record,
    // the last line needs no terminator, and a quoted field may contain a comma.
    const QByteArray text =
        platform::cp932::encode(QStringLiteral("  \"\\ZTK3\\UN\\SYSTEM\" , \"Zelbor3.exe\"\r\n"
                                               "\r\n"
                                               "\\ZTK3\\UN\\DATA,単位 一覧.csv\n"
                                               "\"\\ZTK3\\a,b\",  x.txt"));
    const auto records = ParseDataList(text);
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, (QList<DataListRecord>{
                            {QStringLiteral("\\ZTK3\\UN\\SYSTEM"), QStringLiteral("Zelbor3.exe")},
                            {QStringLiteral("\\ZTK3\\UN\\DATA"), QStringLiteral("単位 一覧.csv")},
                            {QStringLiteral("\\ZTK3\\a,b"), QStringLiteral("x.txt")},
                        }));
    // Formatting the records and parsing them again gives back the same records.
    EXPECT_EQ(ParseDataList(FormatDataList(*records)), records);
    // A record with only one field fails the whole list, not just that record.
    EXPECT_FALSE(ParseDataList("\"\\ZTK3\",\"a\"\r\n\"\\ZTK3\"\r\n"));
}

TEST(UpdateInstaller, TheDriveListOffersFixedDrivesInLetterOrder) {
    test::TempHome home;
    const QString d = home.mapDrive(QLatin1Char('D'));
    home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    home.mapDrive(QLatin1Char('C'));
    home.mapDrive(QLatin1Char('E'), QStringLiteral("network"));
    home.mapDrive(QLatin1Char('G'));
    // Only fixed drives are listed, leaving out the removable A: and the network E:. They are
    // sorted by letter even though D: was mapped first.
    const QStringList drives = ListFixedDrives();
    EXPECT_EQ(drives,
              QStringList({QStringLiteral("C:"), QStringLiteral("D:"), QStringLiteral("G:")}));
    // -1 when no listed drive holds the program; once D: has it, its index 1 is returned.
    EXPECT_EQ(SelectInstalledDrive(drives), -1);
    test::writeFile(d + QStringLiteral("/ZTK3/UN/SYSTEM/zelbor3"), "x");
    EXPECT_EQ(SelectInstalledDrive(drives), 1);
}
