/*
 * Exercises saving the conversion master database onto a removable drive as a multi-volume
 * archive, and loading it back, against a test server whose master connections are open and whose
 * drive A: is mapped as removable. Each test builds a fresh Installation and drives
 * SaveMasterToDisk or LoadMasterFromDisk through a prompter that answers every dialog. It then
 * checks the outcome, the last message shown, the master folder listing, the emptied work folder
 * and the lock table. Archives come either from a real save or from archiveOf and databasePair, so
 * that damaged or foreign contents can be fed to a load. The last tests leave the files a killed
 * save or load would leave, and check that RecoverMasterWork restores the server's database, but
 * does nothing while a MasterWorkLock is held.
 */
#include "ScriptedPrompter.h"
#include "TestServer.h"
#include "archive/MasterLoad.h"
#include "archive/MasterSave.h"
#include "data/Connections.h"
#include "data/MasterWork.h"
#include "data/Provisioning.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/Cp932.h"
#include "platform/DriveMap.h"
#include "platform/lha/Archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::archive;
using platform::DriveMap;

namespace {

// The bare master name a save is given; the volumes and database files built from it carry the
// C30R_ prefix, as firstVolume shows.
const QString conversionName = QStringLiteral("RIBC変換マスター");
// The volume a load starts from; later volumes of the same archive differ only in the extension,
// .502 and so on.
const QString firstVolume = QStringLiteral("A:\\C30R_RIBC変換マスター.501");
// The closing messages of a finished load and save; tests compare the last text shown against them
// to tell a completed run from one that stopped early.
const QString loadedText = QStringLiteral("ＦＤＤ読み込みが終了しました。");
const QString savedText = QStringLiteral("ＦＤＤへの保存が終了しました。");

// Answers as a person feeding the disks would: OK and Yes, but No (or Cancel) to a question asked
// again right after it was answered, because the disk it wants is not there. A hook may answer
// first.
class DiskFeeder : public Prompter {
public:
    // Consulted before the default answers for every message; returning nullopt falls through to
    // them. Tests use it both to force an answer and to inspect server state while a dialog is up.
    std::function<std::optional<MessageAnswer>(const Message&)> hook;
    QList<Message> shown;

    // Every message is recorded before it is answered, so texts() and last() also include messages
    // the hook answered.
    MessageAnswer ask(const Message& message) override {
        shown.append(message);
        if (hook) {
            if (const auto answer = hook(message))
                return *answer;
        }
        // Ok-only messages are acknowledged without touching lastQuestion_, so an identical
        // question asked on either side of a notice still counts as asked again.
        if (message.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        // For example, the prompt for .502 gets Yes the first time; if the same text comes
        // straight back because no such volume exists, it gets No, which ends a multi-volume read
        // at the last disk present.
        const bool again = message.text == lastQuestion_;
        lastQuestion_ = message.text;
        if (message.buttons == MessageButtons::YesNo)
            return again ? MessageAnswer::No : MessageAnswer::Yes;
        // Any other button set gets Ok on the first asking and Cancel on a repeat, mirroring the
        // Yes/No rule.
        return again ? MessageAnswer::Cancel : MessageAnswer::Ok;
    }

    QStringList texts() const {
        QStringList all;
        for (const Message& message : shown)
            all.append(message.text);
        return all;
    }
    // Returns an empty QString when nothing was shown, so assertions on the last text fail by
    // comparison rather than by touching an empty list.
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

private:
    // Holds only questions answered by the default rules; questions the hook answered never update
    // it.
    QString lastQuestion_;
};

// A test server with its master connections open (as the main menu has them) and a floppy drive.
struct Installation {
    // Declared first because members are initialised in declaration order, and floppy, work and
    // master are all derived from the server.
    test::TestServer server;
    // Local folder that the code under test sees as the removable drive A:; files written here are
    // what a load finds on the disk.
    QString floppy = server.home().mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    // Work folder where saves and loads place temporary copies; every test expects it to be empty
    // once a run has ended, whether the run succeeded or failed.
    QString work = server.home().path() + QStringLiteral("/drives/c/ZTK3/UN/TEMP");
    // The server's master folder holding the .MDF and .LDF files; comparing its listing before and
    // after a run shows that no renamed or extra file was left behind.
    QString master = server.root() + QStringLiteral("/ZTK3SVUN/UN/RIBC/MST");

    Installation() { EXPECT_TRUE(data::OpenMasterConnections()); }

    // A 512-byte volume size forces even a small database across several volumes, so the per-disk
    // prompting is exercised; the single-disk test instead uses 1 << 20.
    static MasterArchiveContext context(Prompter& prompter) {
        MasterArchiveContext context{prompter};
        context.volumeSize = 512;
        return context;
    }

    // Always uses code 1, so each test adds at most one row this way; the interruption test adds
    // its second row with code 2 directly.
    static bool addUnit(const QString& name) {
        return data::masterConnection().execute(
            QStringLiteral(
                "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (1, ?, ?)"),
            {name, name});
    }
    static bool removeUnits() {
        return data::masterConnection().execute(QStringLiteral("DELETE FROM 単位TBL"));
    }
    static qint64 unitCount() {
        const auto count =
            data::masterConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM 単位TBL"));
        // Yields -1 when the query fails, so a broken connection can never pass as a real row
        // count.
        return count ? count->toLongLong() : -1;
    }

    QStringList workFiles() const {
        return QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QStringList masterFiles() const { return QDir(master).entryList(QDir::Files); }
    // Sorted by name, so the .501 volume comes before .502.
    QStringList volumes() const { return QDir(floppy).entryList(QDir::Files, QDir::Name); }

    // Saves the conversion master onto A: and checks that it went as a save goes.
    void save() const {
        DiskFeeder feeder;
        ASSERT_EQ(SaveMasterToDisk(context(feeder), conversionName, QStringLiteral("A:")),
                  ArchiveOutcome::Done)
            << feeder.texts().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(feeder.last(), savedText);
    }
};

// Also false when the lock table cannot be read, so a read failure does not pass as no locks.
bool noLocksLeft() {
    const auto locks = data::ReadAllLocks();
    return locks && locks->isEmpty();
}

// Whether another user (number 2) would find the master database in a save or a load.
bool otherUserSeesSaveOrLoad(const QString& database) {
    // IsLockedByOthers judges "others" relative to the session's user number, so the number is
    // switched to 2 for the check and restored afterwards; only a return of exactly 1 counts as
    // found.
    const qint32 me = data::session().userNumber;
    data::session().userNumber = 2;
    const bool found = data::IsLockedByOthers(database, data::lockstatus::saveOrLoadGroup, {}) == 1;
    data::session().userNumber = me;
    return found;
}

// An LHA archive of the given members, as the codec writes them.
QByteArray archiveOf(const QList<std::pair<QString, QByteArray>>& members) {
    QByteArray archive;
    for (const auto& [name, data] : members) {
        const std::vector<std::uint8_t> member =
            lha::buildMember({platform::cp932::encode(name).toStdString(), 1711962000,
                              reinterpret_cast<const std::uint8_t*>(data.constData()),
                              static_cast<std::size_t>(data.size())});
        archive.append(reinterpret_cast<const char*>(member.data()),
                       static_cast<qsizetype>(member.size()));
    }
    // The single zero byte that closes the archive; the extraction test chops this byte off so
    // that it can append another member.
    archive.append('\0');
    return archive;
}

// A data file of the kind and its manifest, as a detach writes them, in the test's home.
std::pair<QByteArray, QByteArray> databasePair(const test::TempHome& home, const QString& database,
                                               data::DatabaseKind kind,
                                               const std::function<void(QFile&)>& damage = {}) {
    // Builds the pair in a "made" folder of the test home, away from the server's master folder,
    // so the server never has these files attached.
    const QString folder = home.makeFolder(QStringLiteral("made"));
    const QString data = folder + QLatin1Char('/') + database + QStringLiteral(".MDF");
    const QString log = folder + QLatin1Char('/') + database + QStringLiteral(".LDF");
    // Cleared first so that no earlier file is left at that path.
    QFile::remove(data);
    EXPECT_TRUE(data::createDatabaseFile(data, kind));
    if (damage) {
        // The QFile closes when this block ends, so the damage is on disk before writeLogManifest
        // reads the data file. The manifest therefore describes the damaged file, and only a check
        // of the contents can reject it.
        QFile file(data);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        damage(file);
    }
    EXPECT_TRUE(data::writeLogManifest(database, data, log));
    return {test::readFile(data), test::readFile(log)};
}

} // namespace

TEST(MasterArchive, TheGridsListMasterFilesAndFirstVolumesNewestFirst) {
    // Modification times are set by hand so that the newest-first order is known: the 2024 file
    // must be listed before the 2023 one. Names are shown without prefix or extension, and dates
    // in yyyy/MM/dd form.
    Installation installation;
    const auto setDate = [](const QString& path, const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    setDate(installation.master + QStringLiteral("/C30R_RIBC変換マスター.MDF"),
            QDateTime(QDate(2023, 5, 1), QTime(9, 0)));
    setDate(installation.master + QStringLiteral("/C30R_RIBC管理情報マスター.MDF"),
            QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    const ArchiveFileListing masters = ListMasterFiles();
    ASSERT_EQ(masters.rows.size(), 2);
    EXPECT_EQ(masters.rows[0].name, QStringLiteral("RIBC管理情報マスター"));
    EXPECT_EQ(masters.rows[0].date, QStringLiteral("2024/04/01"));
    EXPECT_EQ(masters.rows[1].name, conversionName);

    // Only the .501 volume should be offered; the .502 volume and the unrelated text file are left
    // out.
    for (const char* name : {"C30R_RIBC変換マスター.501", "C30R_RIBC変換マスター.502", "memo.txt"})
        test::writeFile(installation.floppy + QLatin1Char('/') + QString::fromUtf8(name), "x");
    const ArchiveFileListing volumes = ListFirstVolumes(QStringLiteral("A:"));
    ASSERT_EQ(volumes.rows.size(), 1);
    EXPECT_EQ(volumes.rows[0].name, QStringLiteral("C30R_RIBC変換マスター.501"));
    EXPECT_EQ(FirstRemovableDrive(), QStringLiteral("A:"));

    // With A:'s flags changed this way, the listing reports DiskNotReady in its error field
    // instead of returning rows.
    DriveMap::setDriveFlags(QLatin1Char('A'), false, true, std::nullopt);
    EXPECT_EQ(ListFirstVolumes(QStringLiteral("A:")).error, platform::FileError::DiskNotReady);
}

TEST(MasterArchive, FindMasterDatabaseFileComparesInFullWidthUpperCase) {
    Installation installation;
    // The file on disk is lower-case with half-width katakana, while the path asked for is
    // full-width upper-case; the match must succeed and return the name as it is on disk.
    test::writeFile(installation.master + QStringLiteral("/c30r_ribcﾃｽﾄ.mdf"), "x");
    const QString folder = QStringLiteral("D:\\ZTK3SVUN\\UN\\RIBC\\MST\\");
    EXPECT_EQ(FindMasterDatabaseFile(folder + QStringLiteral("Ｃ３０Ｒ＿ＲＩＢＣテスト.MDF")),
              QStringLiteral("c30r_ribcﾃｽﾄ"));
    EXPECT_EQ(FindMasterDatabaseFile(folder + QStringLiteral("C30R_RIBC変換マスター.mdf")),
              QStringLiteral("C30R_RIBC変換マスター"));
    // A master-folder path whose file does not exist gives an empty string, as does a path outside
    // the RIBC master folder, even when it names a database file.
    EXPECT_EQ(FindMasterDatabaseFile(folder + QStringLiteral("C30R_ない.MDF")), QString());
    EXPECT_EQ(FindMasterDatabaseFile(QStringLiteral("D:\\ZTK3SVUN\\UN\\MST\\C30_QUEL_USER.MDF")),
              QString());
}

TEST(MasterArchive, SavedMastersLoadBackInPlaceOfTheServersDatabase) {
    Installation installation;
    ASSERT_TRUE(Installation::addUnit(QStringLiteral("掛ｍ2")));
    const QStringList masterFilesBefore = installation.masterFiles();

    DiskFeeder feeder;
    // While the save waits for the first disk, the conversion master must already be marked for
    // other users, the management master must not be, and the master connection must be closed.
    feeder.hook = [](const Message& message) -> std::optional<MessageAnswer> {
        if (message.text.endsWith(
                QStringLiteral("枚目のフロッピーディスクをＦＤＤに入れてください。"))) {
            EXPECT_TRUE(otherUserSeesSaveOrLoad(data::names::conversionMaster));
            EXPECT_FALSE(otherUserSeesSaveOrLoad(data::names::managementMaster));
            EXPECT_FALSE(data::masterConnection().isOpen());
        }
        return std::nullopt;
    };
    ASSERT_EQ(SaveMasterToDisk(Installation::context(feeder), conversionName, QStringLiteral("A:")),
              ArchiveOutcome::Done);
    EXPECT_EQ(feeder.shown.first().text,
              QStringLiteral("1 枚目のフロッピーディスクをＦＤＤに入れてください。"));
    EXPECT_EQ(feeder.last(), savedText);
    const QStringList volumes = installation.volumes();
    ASSERT_GE(volumes.size(), 2);
    EXPECT_EQ(volumes[0], QStringLiteral("C30R_RIBC変換マスター.501"));
    EXPECT_EQ(volumes[1], QStringLiteral("C30R_RIBC変換マスター.502"));
    EXPECT_TRUE(installation.workFiles().isEmpty());
    EXPECT_TRUE(noLocksLeft());
    ASSERT_TRUE(data::masterConnection().isOpen());

    // Emptying the table first means that the single row found after the load can only have come
    // from the disk.
    ASSERT_TRUE(Installation::removeUnits());
    DiskFeeder loader;
    // During the overwrite question both masters must be locked against other users, and the
    // default button must be No, so a stray Enter keeps the server's database.
    loader.hook = [](const Message& message) -> std::optional<MessageAnswer> {
        if (message.buttons == MessageButtons::YesNo &&
            message.text.contains(QStringLiteral("上書きしてもよろしいですか"))) {
            EXPECT_TRUE(otherUserSeesSaveOrLoad(data::names::conversionMaster));
            EXPECT_TRUE(otherUserSeesSaveOrLoad(data::names::managementMaster));
            EXPECT_EQ(message.defaultAnswer, MessageAnswer::No);
        }
        return std::nullopt;
    };
    ASSERT_EQ(LoadMasterFromDisk(Installation::context(loader), firstVolume), ArchiveOutcome::Done)
        << loader.texts().join(QLatin1Char('\n')).toStdString();
    const QStringList texts = loader.texts();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("継続する場合は、A:\\C30R_RIBC変換マスター.502の存在す"
                                      "るフロッピーに入替えて’はい’を、\rそうでなければ､ "
                                      "'いいえ’を選択してください。")));
    // The question is matched by prefix because the file dates follow it. Exactly one match shows
    // that the overwrite question was asked once, not once per volume.
    const QString question = QStringLiteral(
        "D:\\ZTK3SVUN\\UN\\RIBC\\MST\\C30R_RIBC変換マスター.MDFが既に存在しています。"
        "\r      コピー先ファイル  作成日時  ");
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const QString& text) { return text.startsWith(question); }),
              1);
    EXPECT_EQ(loader.last(), loadedText);
    EXPECT_EQ(Installation::unitCount(), 1);
    EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
    EXPECT_TRUE(installation.workFiles().isEmpty());
    // An unchanged listing shows that no .new or .old file outlived the swap.
    EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
    EXPECT_TRUE(noLocksLeft());
}

TEST(MasterArchive, NoToTheOverwriteQuestionLeavesEverythingAsItWas) {
    Installation installation;
    // The save happens before the row is added, so a load that went ahead would have dropped that
    // row.
    installation.save();
    ASSERT_TRUE(Installation::addUnit(QStringLiteral("本")));
    const QStringList masterFilesBefore = installation.masterFiles();

    DiskFeeder feeder;
    feeder.hook = [](const Message& message) -> std::optional<MessageAnswer> {
        if (message.text.contains(QStringLiteral("上書きしてもよろしいですか")))
            return MessageAnswer::No;
        return std::nullopt;
    };
    EXPECT_EQ(LoadMasterFromDisk(Installation::context(feeder), firstVolume),
              ArchiveOutcome::StoppedByUser);
    EXPECT_FALSE(feeder.texts().contains(loadedText));
    EXPECT_EQ(Installation::unitCount(), 1); // the row added after the save is still there
    EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
    EXPECT_TRUE(installation.workFiles().isEmpty());
    EXPECT_TRUE(noLocksLeft());
}

TEST(MasterArchive, AFailedLoadPutsTheOldDatabaseBackAndAttachesIt) {
    struct Case {
        const char* what;
        std::function<void(const Installation&)> arrange;
        QString message;
        MessageIcon icon;
    };
    // Each case makes the load fail only after the old database has been set aside, so the checks
    // below prove that it was put back and attached.
    const Case cases[] = {
        {"the new pair cannot be attached",
         [](const Installation& installation) {
             // A sound data file that does not match its log: the server refuses to attach it.
             const auto pair =
                 databasePair(installation.server.home(), data::names::conversionMaster,
                              data::DatabaseKind::ConversionMaster);
             // The log member is not the manifest written for this data file, so the server
             // refuses to attach the new pair.
             const QByteArray archive =
                 archiveOf({{QStringLiteral("C30R_RIBC変換マスター.MDF"), pair.first},
                            {QStringLiteral("C30R_RIBC変換マスター.ldf"), "ZTKLOG"}});
             test::writeFile(installation.floppy + QStringLiteral("/C30R_RIBC変換マスター.501"),
                             archive);
         },
         texts::invalidDatabase, MessageIcon::Warning},
        {"the server's drive is too full for the new pair",
         [](const Installation& installation) {
             installation.save();
             // Set after the save so that the archive is written normally, and only copying to D:
             // during the load runs out of room, as the case describes.
             DriveMap::setDriveFlags(QLatin1Char('D'), false, false, 1024);
         },
         texts::copyFailed, MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Installation per case, so one case's drive flags and files cannot reach the
        // next.
        Installation installation;
        c.arrange(installation);
        // Added after arrange, so it exists only in the server's current database; a count of 1
        // afterwards shows that this very database is attached again.
        ASSERT_TRUE(Installation::addUnit(QStringLiteral("式")));
        const QStringList masterFilesBefore = installation.masterFiles();

        DiskFeeder feeder;
        EXPECT_EQ(LoadMasterFromDisk(Installation::context(feeder), firstVolume),
                  ArchiveOutcome::Failed);
        ASSERT_FALSE(feeder.shown.isEmpty());
        EXPECT_EQ(feeder.shown.last().text, c.message);
        EXPECT_EQ(feeder.shown.last().icon, c.icon);
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        EXPECT_EQ(Installation::unitCount(), 1);
        EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
        EXPECT_TRUE(installation.workFiles().isEmpty());
        EXPECT_TRUE(noLocksLeft());
    }
}

TEST(MasterArchive, AFailedSaveAttachesTheDatabaseAgain) {
    struct Case {
        QChar protectedDrive;
        QString message;
    };
    // Protecting C: makes copying to the work folder fail; protecting A: makes writing the volume
    // fail. Each has its own closing message.
    const Case cases[] = {
        {QLatin1Char('C'), texts::copyFailed}, // the copies cannot go to the work folder
        {QLatin1Char('A'), texts::startAgain}, // the disk cannot be written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protectedDrive.toLatin1());
        Installation installation;
        ASSERT_TRUE(Installation::addUnit(QStringLiteral("台")));
        DriveMap::setDriveFlags(c.protectedDrive, true, false, std::nullopt);
        DiskFeeder feeder;
        EXPECT_EQ(
            SaveMasterToDisk(Installation::context(feeder), conversionName, QStringLiteral("A:")),
            ArchiveOutcome::Failed);
        EXPECT_EQ(feeder.last(), c.message);
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        // After a failed save, the connection must be open again and the lock taken for the save
        // released.
        ASSERT_TRUE(data::masterConnection().isOpen());
        EXPECT_EQ(Installation::unitCount(), 1);
        EXPECT_TRUE(installation.workFiles().isEmpty());
        // No partial volume may be left on the disk.
        EXPECT_TRUE(installation.volumes().isEmpty());
        EXPECT_TRUE(noLocksLeft());
    }
}

TEST(MasterArchive, ADatabaseNotOnTheServerIsLoadedWithoutAsking) {
    Installation installation;
    // A second master database, not the conversion master, so it can be deleted from the server
    // and loaded back as a database the server does not have.
    const QString name = QStringLiteral("RIBCテスト");
    const QString database = data::names::programPrefix + name;
    const QString folder = installation.master + QLatin1Char('/') + database;
    ASSERT_TRUE(data::createDatabasePair(database, folder + QStringLiteral(".MDF"),
                                         folder + QStringLiteral(".LDF"),
                                         data::DatabaseKind::ConversionMaster));
    ASSERT_EQ(AttachMasterDatabase(database), 0);
    DiskFeeder saver;
    MasterArchiveContext oneDisk{saver};
    // Large enough for the whole database to fit on one volume; the load still asks for .502, and
    // the No answer ends the read there.
    oneDisk.volumeSize = 1 << 20;
    ASSERT_EQ(SaveMasterToDisk(oneDisk, name, QStringLiteral("A:")), ArchiveOutcome::Done);
    ASSERT_TRUE(data::DetachDatabase(database));
    QFile::remove(folder + QStringLiteral(".MDF"));
    QFile::remove(folder + QStringLiteral(".LDF"));

    // The expected list has no overwrite question: with no database of that name on the server,
    // the load copies and attaches without asking.
    test::ScriptedPrompter prompter;
    prompter.expect(
        QStringLiteral("継続する場合は、A:\\C30R_RIBCテスト.502の存在するフロッピーに入"
                       "替えて’はい’を、\rそうでなければ､ 'いいえ’を選択してください。"),
        MessageAnswer::No);
    prompter.expect({loadedText, MessageAnswer::Ok, MessageIcon::Information});
    // A context built from the prompter alone keeps its default volume size, which only matters to
    // saves.
    EXPECT_EQ(LoadMasterFromDisk({prompter}, QStringLiteral("A:\\C30R_RIBCテスト.501")),
              ArchiveOutcome::Done);
    EXPECT_TRUE(data::DatabaseExists(database));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral(".MDF")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral(".LDF")));
    EXPECT_TRUE(installation.workFiles().isEmpty());
}

TEST(MasterArchive, LoadRefusesFilesThatAreNotSavedMastersAndDatabasesInUse) {
    struct Case {
        const char* what;
        QString volume;
        QByteArray contents;
        QString message;
        ArchiveOutcome outcome;
    };
    const QByteArray ldf = "ZTKLOG";
    // The first case fails on the name alone (no C30R_ prefix), before anything starts; the others
    // get past the name and fail on the volume number, on the contents, or on the other user's
    // lock.
    const Case cases[] = {
        {"not a master file", QStringLiteral("A:\\X.501"), "x",
         QStringLiteral("RIBCﾃﾞｰﾀ変換ｼｽﾃﾑのﾏｽﾀｰﾌｧｲﾙではありません．"), ArchiveOutcome::NotStarted},
        {"not a first volume", QStringLiteral("A:\\C30R_X.502"), "x",
         QStringLiteral("拡張子が<.501>>のファイルを選択してください"), ArchiveOutcome::Failed},
        {"no database file inside", QStringLiteral("A:\\C30R_X.501"),
         archiveOf({{QStringLiteral("readme.txt"), "x"}}),
         QStringLiteral("このﾌｧｲﾙはＶ３ﾃﾞｰﾀではありません。"), ArchiveOutcome::Failed},
        {"a database file in a folder", QStringLiteral("A:\\C30R_X.501"),
         archiveOf({{QStringLiteral("MST\\C30R_X.MDF"), "x"}, {QStringLiteral("C30R_X.LDF"), ldf}}),
         QStringLiteral("このﾌｧｲﾙはＶ３ﾃﾞｰﾀではありません。"), ArchiveOutcome::Failed},
        {"a database another user works in", QStringLiteral("A:\\C30R_RIBC変換マスター.501"),
         archiveOf({{QStringLiteral("C30R_RIBC変換マスター.MDF"), "x"},
                    {QStringLiteral("C30R_RIBC変換マスター.LDF"), ldf}}),
         QStringLiteral("指定したデータベースは使用中です."), ArchiveOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation installation;
        const QStringList masterFilesBefore = installation.masterFiles();
        // mid(3) strips the drive and backslash, for example A:\X.501 gives X.501 inside the
        // mapped folder.
        test::writeFile(installation.floppy + QLatin1Char('/') + c.volume.mid(3), c.contents);
        // User 2 started from parameters (no login records) and edits the conversion master;
        // a logged-in user would stop the load before it looks at the disks.
        data::session().userNumber = 2;
        ASSERT_TRUE(data::TakeLock(data::names::conversionMaster,
                                   data::lockstatus::editingConversions, QString()));
        data::session().userNumber = 1;

        DiskFeeder feeder;
        EXPECT_EQ(LoadMasterFromDisk(Installation::context(feeder), c.volume), c.outcome);
        EXPECT_EQ(feeder.last(), c.message);
        EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        const auto locks = data::ReadAllLocks();
        ASSERT_TRUE(locks);
        // The other user's lock still being the only one shows that the load released every lock
        // it took, even on refusal.
        EXPECT_EQ(locks->size(), 1); // only the other user's
        EXPECT_TRUE(installation.workFiles().isEmpty());
    }
}

TEST(MasterArchive, ALockThatCannotBeTakenStopsBeforeAnythingChanges) {
    Installation installation;
    // With the host user connection closed, no lock can be recorded, so both calls must stop
    // before detaching anything.
    data::hostUserConnection().close();
    test::ScriptedPrompter prompter;
    // The save's lock message is expected first and the load's second, matching the order of the
    // two calls below.
    prompter.expect({QStringLiteral("元データベース状況のロックに失敗しました."), MessageAnswer::Ok,
                     MessageIcon::Error});
    prompter.expect({QStringLiteral("データベース状況のロックに失敗しました."), MessageAnswer::Ok,
                     MessageIcon::Error});
    const MasterArchiveContext context{prompter};
    EXPECT_EQ(SaveMasterToDisk(context, conversionName, QStringLiteral("A:")),
              ArchiveOutcome::NotStarted);
    EXPECT_EQ(LoadMasterFromDisk(context, firstVolume), ArchiveOutcome::NotStarted);
    // Nothing was detached, so the master connection stayed open and the database stayed on the
    // server.
    EXPECT_TRUE(data::masterConnection().isOpen());
    EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
}

TEST(MasterArchive, ALoadLooksIntoTheNewDatabaseBeforeGivingUpTheOldOne) {
    struct Case {
        const char* what;
        data::DatabaseKind kind;
        std::function<void(QFile&)> damage;
        QString reason;
    };
    // The first case overwrites 64 bytes at offset 8192 with 0xFF and has an empty reason, so the
    // endsWith check accepts any reason; the second case is sound but of the wrong kind, and names
    // the missing table.
    const Case cases[] = {
        {"a page overwritten",
         data::DatabaseKind::ConversionMaster,
         [](QFile& file) {
             file.seek(2 * 4096);
             file.write(QByteArray(64, '\xFF'));
         },
         {}},
        {"another kind of database",
         data::DatabaseKind::Work,
         {},
         QStringLiteral("表 RIBC単位TBL がありません。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation installation;
        ASSERT_TRUE(Installation::addUnit(QStringLiteral("式")));
        const QStringList masterFilesBefore = installation.masterFiles();
        const auto pair = databasePair(installation.server.home(), data::names::conversionMaster,
                                       c.kind, c.damage);
        test::writeFile(installation.floppy + QStringLiteral("/C30R_RIBC変換マスター.501"),
                        archiveOf({{QStringLiteral("C30R_RIBC変換マスター.MDF"), pair.first},
                                   {QStringLiteral("C30R_RIBC変換マスター.LDF"), pair.second}}));

        DiskFeeder feeder;
        EXPECT_EQ(LoadMasterFromDisk(Installation::context(feeder), firstVolume),
                  ArchiveOutcome::Failed);
        // The message is the invalid-database text, then a carriage return, then the reason found
        // in the new database.
        EXPECT_TRUE(feeder.last().startsWith(texts::invalidDatabase + QLatin1Char('\r')))
            << feeder.last().toStdString();
        EXPECT_TRUE(feeder.last().endsWith(c.reason)) << feeder.last().toStdString();
        EXPECT_EQ(feeder.shown.last().icon, MessageIcon::Warning);
        // The overwrite question never being asked shows that the new database was examined before
        // the old one was given up.
        EXPECT_FALSE(feeder.texts()
                         .join(QLatin1Char('\n'))
                         .contains(QStringLiteral("上書きしてもよろしいですか")));
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        EXPECT_EQ(Installation::unitCount(), 1);
        EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
        EXPECT_TRUE(installation.workFiles().isEmpty());
    }
}

TEST(MasterArchive, ALoadExtractsIntoAFolderOfItsOwn) {
    Installation installation;
    installation.save();
    const QString mine = installation.work + QStringLiteral("/C30R_RIBC変換マスター.MDF");
    // A file of the user's own, with the same name as the archived data file, is placed in the
    // work folder; a load extracting straight into that folder would overwrite it.
    test::writeFile(mine, "the user's own file");
    // Concatenating all the volumes yields one whole archive, since the volumes are consecutive
    // slices of a single stream.
    QByteArray archive =
        test::readFile(installation.floppy + QStringLiteral("/C30R_RIBC変換マスター.501"));
    for (const QString& volume : installation.volumes().mid(1))
        archive += test::readFile(installation.floppy + QLatin1Char('/') + volume);
    archive.chop(1); // the end mark; one more member follows
    archive += archiveOf({{QStringLiteral("extra.txt"), "x"}});
    for (const QString& volume : installation.volumes())
        QFile::remove(installation.floppy + QLatin1Char('/') + volume);
    test::writeFile(installation.floppy + QStringLiteral("/C30R_RIBC変換マスター.501"), archive);

    DiskFeeder feeder;
    ASSERT_EQ(LoadMasterFromDisk(Installation::context(feeder), firstVolume), ArchiveOutcome::Done)
        << feeder.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::readFile(mine), "the user's own file");
    // Only the user's file remains at the top of the work folder: the load's own folder, along
    // with the extra member, is gone.
    EXPECT_EQ(installation.workFiles(), QStringList{QStringLiteral("C30R_RIBC変換マスター.MDF")});
}

namespace {

// States a save or load killed midway leaves, and what the next start must make of them.
struct Interruption {
    const char* what;
    // Leaves the files and attach state that an interrupted run would leave on the server.
    std::function<void(const Installation&)> leave;
    int units; // rows of 単位TBL once the server's database is back
};

void detachConversionMaster() {
    // Closes the master connections before the detach, as a save does before its own.
    data::CloseMasterConnections();
    // As in save(), a failed ASSERT here returns only from this helper.
    ASSERT_TRUE(data::DetachDatabase(data::names::conversionMaster));
}

} // namespace

TEST(MasterArchive, TheNextStartPutsBackWhatAKilledSaveOrLoadLeft) {
    const QString data = QStringLiteral("/C30R_RIBC変換マスター.MDF");
    const QString log = QStringLiteral("/C30R_RIBC変換マスター.LDF");
    // The state a load reaches with a newer pair (one unit row) beside the server's (two rows).
    const auto stageNewPair = [&](const Installation& installation) {
        const auto pair = databasePair(installation.server.home(), data::names::conversionMaster,
                                       data::DatabaseKind::ConversionMaster);
        detachConversionMaster();
        test::writeFile(installation.master + data + QStringLiteral(".new"), pair.first);
        test::writeFile(installation.master + log + QStringLiteral(".new"), pair.second);
    };
    const auto keep = [&](const Installation& installation, const QString& file) {
        ASSERT_TRUE(QFile::rename(installation.master + file,
                                  installation.master + file + QStringLiteral(".old")));
    };
    const auto place = [&](const Installation& installation, const QString& file) {
        ASSERT_TRUE(QFile::rename(installation.master + file + QStringLiteral(".new"),
                                  installation.master + file));
    };
    // All cases but the last expect the server's two rows back, meaning the old pair is restored;
    // once the new pair is attached, recovery keeps it, and the count is that of the fresh
    // database, 0.
    const Interruption cases[] = {
        {"a save, after the detach",
         [](const Installation& installation) {
             detachConversionMaster();
             // A copy left in the save's own work folder; recovery must remove it, as the empty
             // work folder check shows.
             test::writeFile(installation.work + QStringLiteral("/zelbor-save-999999999-1/") +
                                 QStringLiteral("C30R_RIBC変換マスター.MDF"),
                             "copy");
         },
         2},
        {"a load, with the new pair staged",
         [&](const Installation& installation) { stageNewPair(installation); }, 2},
        {"a load, with the old data file kept aside",
         [&](const Installation& installation) {
             stageNewPair(installation);
             keep(installation, data);
         },
         2},
        {"a load, with the new data file in place",
         [&](const Installation& installation) {
             stageNewPair(installation);
             keep(installation, data);
             keep(installation, log);
             place(installation, data);
         },
         2},
        {"a load, with the new pair attached",
         [&](const Installation& installation) {
             stageNewPair(installation);
             keep(installation, data);
             keep(installation, log);
             place(installation, data);
             place(installation, log);
             ASSERT_EQ(AttachMasterDatabase(data::names::conversionMaster), 0);
         },
         0},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.what);
        Installation installation;
        ASSERT_TRUE(Installation::addUnit(QStringLiteral("式")));
        ASSERT_TRUE(data::masterConnection().execute(QStringLiteral(
            "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (2, 'm', 'm')")));
        const QStringList masterFilesBefore = installation.masterFiles();
        c.leave(installation);
        // Closed so that recovery runs as it would at a start, with no master connection open.
        data::CloseMasterConnections();

        test::ScriptedPrompter prompter;
        prompter.expect({QStringLiteral("中断されたﾏｽﾀｰの保存・読込から C30R_RIBC変換マスター を元"
                                        "に戻しました。"),
                         MessageAnswer::Ok, MessageIcon::Information});
        EXPECT_TRUE(data::RecoverMasterWork(data::session().serverRoot, prompter));
        EXPECT_TRUE(data::DatabaseExists(data::names::conversionMaster));
        ASSERT_TRUE(data::OpenMasterConnections());
        EXPECT_EQ(Installation::unitCount(), c.units);
        // The same listing as before the interruption shows that every .new and .old file was
        // removed or renamed back.
        EXPECT_EQ(installation.masterFiles(), masterFilesBefore);
        EXPECT_TRUE(installation.workFiles().isEmpty());

        // A second run finds nothing to put back and must show no message.
        test::ScriptedPrompter silent; // nothing left to do
        EXPECT_TRUE(data::RecoverMasterWork(data::session().serverRoot, silent));
    }
}

TEST(MasterArchive, NothingIsPutBackWhileASaveOrLoadIsUnderWay) {
    Installation installation;
    // Holding the lock stands for a save or load still running, so recovery must leave the
    // detached database alone and still report success.
    data::MasterWorkLock running(data::session().serverRoot);
    ASSERT_TRUE(running.tryLock());
    detachConversionMaster();
    test::ScriptedPrompter silent;
    EXPECT_TRUE(data::RecoverMasterWork(data::session().serverRoot, silent));
    EXPECT_FALSE(data::DatabaseExists(data::names::conversionMaster));
    // Reattached by hand because recovery, rightly, did not.
    ASSERT_EQ(AttachMasterDatabase(data::names::conversionMaster), 0);
}
