/*
 * Tests that an archive on C: is cut into numbered volumes on the removable drive A: and joined
 * back again. A ScriptedPrompter expects every message in order and gives each one its answer.
 * Each test builds a Disks fixture, writes a patterned archive, then calls File_Copy or
 * JoinVolumes and checks the names, sizes and bytes of the volume files. Volume endings come from
 * formatNumber with the "500" pattern. The tests also cover a cancel, the question before an
 * existing volume is overwritten, a disk with too little space, write-protect and not-ready
 * errors, and a full compress, split, join and extract round trip.
 */
#include "archive/Volumes.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "archive/LhaHelpers.h"
#include "platform/DriveMap.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::archive;
using platform::DriveMap;
using test::ScriptedPrompter;

namespace {

// Text of the prompt shown before each volume is written; diskPrompt puts the 1-based disk number
// in front of it.
const QString diskPromptSuffix =
    QStringLiteral(" 枚目のフロッピーディスクをＦＤＤに入れてください。");
// Expected once, after the last volume, on every run that completes.
const QString savedText = QStringLiteral("ＦＤＤへの保存が終了しました。");

QString diskPrompt(int n) {
    return QString::number(n) + diskPromptSuffix;
}

// The question JoinVolumes asks before each further volume, naming that volume's path; the
// embedded \r is part of the text the prompter must match exactly.
QString continueQuestion(const QString& next) {
    return QStringLiteral("継続する場合は、") + next +
           QStringLiteral(
               "の存在するフロッピーに入替えて’はい’を、\rそうでなければ､ 'いいえ’を選択し"
               "てください。");
}

// Each byte is a fixed function of its offset, so two calls of the same size compare equal and a
// volume's bytes show where in the archive they came from: byte 3 is 21, and byte 300 is (2100 +
// 1) & 0xFF = 53.
QByteArray archiveBytes(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// A work folder on C: and a removable drive A:.
struct Disks {
    // Must be declared first, because c and a are initialised from it and members are initialised
    // in declaration order.
    test::TempHome home;
    // mapDrive returns the local folder behind each drive letter; the helpers below reach the
    // files through these folders.
    QString c = home.mapDrive(QLatin1Char('C'));
    QString a = home.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    // The same file that writeArchive creates, written in the drive-letter form that File_Copy
    // takes.
    QString archive = QStringLiteral("C:\\TEMP\\C30R_X.lzh");

    void writeArchive(const QByteArray& data) const {
        test::writeFile(c + QStringLiteral("/TEMP/C30R_X.lzh"), data);
    }
    // ending is a formatted volume number such as "501"; the base name is fixed to the archive's.
    QByteArray volume(const QString& ending) const {
        return test::readFile(a + QStringLiteral("/C30R_X.") + ending);
    }
    bool hasVolume(const QString& ending) const {
        return QFileInfo::exists(a + QStringLiteral("/C30R_X.") + ending);
    }
};

// Uses an empty Progress and the lower-case target "a:". The tests expect 0 when the copy
// completes or the user cancels at a disk prompt, and -1 when the user gives up on a disk error.
int writeVolumes(Prompter& prompter, const Disks& disks, qint64 volumeSize) {
    return File_Copy(prompter, Progress{}, disks.archive, QStringLiteral("a:"), volumeSize);
}

} // namespace

// The table fixes how a number fills a pattern. With "500", 1 gives 501, 11 gives 511 and 100
// gives 5100. With seven zeros, 512 is padded to 0000512, while an eight-digit number comes out
// whole.
TEST(Volumes, NumbersFollowTheirPattern) {
    struct Case {
        qint64 number;
        QString pattern;
        QString expected;
    };
    const Case cases[] = {
        {1, QStringLiteral("500"), QStringLiteral("501")},
        {11, QStringLiteral("500"), QStringLiteral("511")},
        {99, QStringLiteral("500"), QStringLiteral("599")},
        {100, QStringLiteral("500"), QStringLiteral("5100")},
        {512, QStringLiteral("0000000"), QStringLiteral("0000512")},
        {12345678, QStringLiteral("0000000"), QStringLiteral("12345678")},
    };
    for (const Case& item : cases)
        EXPECT_EQ(formatNumber(item.number, item.pattern), item.expected) << item.number;
}

// Each case is split at 100 bytes per volume; for example, a 101-byte archive gives one full
// volume and one 1-byte volume.
TEST(Volumes, ArchiveIsCutIntoVolumesOfTheGivenSize) {
    struct Case {
        qsizetype archiveSize;
        QList<qsizetype> volumeSizes;
    };
    const Case cases[] = {
        {101, {100, 1}},   // one byte over
        {200, {100, 100}}, // an exact multiple
        {40, {40}},
    };
    for (const Case& item : cases) {
        // A fresh Disks per case, so that volumes left by an earlier case cannot be counted in
        // this one.
        Disks disks;
        const QByteArray data = archiveBytes(item.archiveSize);
        disks.writeArchive(data);
        ScriptedPrompter prompter;
        // One prompt per expected volume, each checked for its icon, buttons and caption, followed
        // by the single completion message.
        for (qsizetype n = 1; n <= item.volumeSizes.size(); ++n)
            prompter.expect({diskPrompt(static_cast<int>(n)), MessageAnswer::Ok,
                             MessageIcon::Information, MessageButtons::OkCancel,
                             QStringLiteral("ﾓﾙﾃｨｶ")});
        prompter.expect({savedText, MessageAnswer::Ok, MessageIcon::Information, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        EXPECT_EQ(writeVolumes(prompter, disks, 100), 0);
        QByteArray joined;
        for (qsizetype n = 1; n <= item.volumeSizes.size(); ++n) {
            const QByteArray volume = disks.volume(formatNumber(n, QStringLiteral("500")));
            EXPECT_EQ(volume.size(), item.volumeSizes[n - 1]) << item.archiveSize;
            joined += volume;
        }
        // Appending the volumes in number order must give back the archive exactly.
        EXPECT_EQ(joined, data);
        // Guards the exact-multiple case: 200 bytes at 100 per volume must stop at 502 and not
        // write an empty 503.
        EXPECT_FALSE(
            disks.hasVolume(formatNumber(item.volumeSizes.size() + 1, QStringLiteral("500"))));
    }
}

// A volume size of 1 turns 100 bytes into 100 volumes; the eleventh ends in 511, the ninety-ninth
// in 599 and the last in 5100, holding the final byte.
TEST(Volumes, TheHundredthVolumeEndsIn5100) {
    Disks disks;
    disks.writeArchive(archiveBytes(100));
    ScriptedPrompter prompter;
    for (int n = 1; n <= 100; ++n)
        prompter.expect(diskPrompt(n));
    prompter.expect(savedText);
    EXPECT_EQ(writeVolumes(prompter, disks, 1), 0);
    EXPECT_TRUE(disks.hasVolume(QStringLiteral("511")));
    EXPECT_TRUE(disks.hasVolume(QStringLiteral("599")));
    EXPECT_EQ(disks.volume(QStringLiteral("5100")), archiveBytes(100).right(1));
}

TEST(Volumes, CancelOnTheSecondDiskEndsWithoutError) {
    Disks disks;
    disks.writeArchive(archiveBytes(150));
    ScriptedPrompter prompter;
    prompter.expect(diskPrompt(1));
    // Cancelling when disk 2 is asked for still returns 0; only the out flag shows that the copy
    // stopped early.
    prompter.expect(diskPrompt(2), MessageAnswer::Cancel);
    bool stopped = false;
    // This overload also takes the volume pattern and a pointer to the stop flag.
    EXPECT_EQ(File_Copy(prompter, Progress{}, disks.archive, QStringLiteral("a:"), 100,
                        defaultVolumePattern(), &stopped),
              0);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(disks.hasVolume(QStringLiteral("501")));
    EXPECT_FALSE(disks.hasVolume(QStringLiteral("502")));
}

// Answering No to the overwrite question leads back to the prompt for disk 1, and the second try
// is answered Yes.
TEST(Volumes, AnExistingVolumeIsReplacedOnlyAfterYes) {
    Disks disks;
    disks.writeArchive(archiveBytes(50));
    const QString old = disks.a + QStringLiteral("/C30R_X.501");
    test::writeFile(old, "old volume");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file time is set to a fixed moment because the overwrite question quotes it, so the
        // expected text below must match it.
        file.setFileTime(QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)),
                         QFileDevice::FileModificationTime);
    }
    const QString question = QStringLiteral("a:\\C30R_X.501が既に存在しています。\r      作成日時 "
                                            "2024/04/01  9:05:07\r 上書きしてもよろしいですか？");
    ScriptedPrompter prompter;
    prompter.expect(diskPrompt(1));
    prompter.expect({question, MessageAnswer::No, MessageIcon::Question, MessageButtons::YesNo,
                     QStringLiteral("ﾓﾙﾃｨｶ")});
    prompter.expect(diskPrompt(1));
    prompter.expect(question, MessageAnswer::Yes);
    prompter.expect(savedText);
    EXPECT_EQ(writeVolumes(prompter, disks, 100), 0);
    // shown[1] is the first overwrite question; its default button must be No.
    EXPECT_EQ(prompter.shown[1].defaultAnswer, MessageAnswer::No);
    // After Yes, the new 50 bytes replace the old content completely.
    EXPECT_EQ(disks.volume(QStringLiteral("501")), archiveBytes(50));
}

TEST(Volumes, ADiskWithTooLittleSpaceIsRefusedWithTheShortfall) {
    Disks disks;
    disks.writeArchive(archiveBytes(1500));
    // Leaves 488 bytes free on A:. The first volume is 1000 bytes, so the refusal reports a
    // shortfall of 1000 - 488 = 512, formatted in the seven-digit pattern as 0000512.
    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, false, 488));
    ScriptedPrompter prompter;
    prompter.expect(diskPrompt(1));
    prompter.expect({QStringLiteral("0000512 バイト容量が不足しています。\rこのﾌﾛｯﾋﾟｰﾃﾞｨｽｸには保存"
                                    "できません。\r別のﾌﾛｯﾋﾟｰﾃﾞｨｽｸに交換して下さい。"),
                     MessageAnswer::Ok, MessageIcon::Information, MessageButtons::Ok,
                     QStringLiteral("ﾓﾙﾃｨｶ")});
    // After the refusal, disk 1 is asked for again; cancelling there returns 0 and leaves no
    // volume behind.
    prompter.expect(diskPrompt(1), MessageAnswer::Cancel);
    EXPECT_EQ(writeVolumes(prompter, disks, 1000), 0);
    EXPECT_FALSE(disks.hasVolume(QStringLiteral("501")));
}

TEST(Volumes, DiskErrorsOfferARetry) {
    Disks disks;
    disks.writeArchive(archiveBytes(50));
    // As this test uses the flags, the first makes A: write-protected and the second makes it not
    // ready.
    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), true, false, std::nullopt));
    ScriptedPrompter prompter;
    prompter.expect(diskPrompt(1));
    const QString protectedText = QStringLiteral(
        "フロッピーがライトプロテクト状態です。\r\n続ける時は､フロッピーをセットし<OK>(Enter)を選ん"
        "で下さい\r\n処理を中止する時は、<ｷｬﾝｾﾙ>(Esc)を選んで下さい");
    // Ok on the error message retries the write, so the same message comes a second time; Cancel
    // then ends the copy with -1.
    prompter.expect({protectedText, MessageAnswer::Ok, MessageIcon::Information,
                     MessageButtons::OkCancel, QStringLiteral("ﾓﾙﾃｨｶ")});
    prompter.expect(protectedText, MessageAnswer::Cancel);
    QStringList captions;
    // Progress takes a caption callback; the test records each caption it is given.
    const Progress progress{[&](const QString& caption) { captions.append(caption); }, nullptr};
    EXPECT_EQ(File_Copy(prompter, progress, disks.archive, QStringLiteral("a:"), 100), -1);
    // Only two captions are reported, an empty one and then the writing caption, although the
    // write is tried twice.
    EXPECT_EQ(captions, (QStringList{QString(), QStringLiteral("ＦＤＤ書込み中")}));

    ASSERT_TRUE(DriveMap::setDriveFlags(QLatin1Char('A'), false, true, std::nullopt));
    ScriptedPrompter notReady;
    notReady.expect(diskPrompt(1));
    notReady.expect(
        QStringLiteral("ディスクの準備ができていません フロッピーをセットして下さい\r\n続け"
                       "る時は､フロッピーをセットし<OK>(Enter)を選んで下さい\r\n処理を中"
                       "止する時は、<ｷｬﾝｾﾙ>(Esc)を選んで下さい"),
        MessageAnswer::Cancel);
    EXPECT_EQ(writeVolumes(notReady, disks, 100), -1);
}

// The three volumes (100, 100 and 50 bytes) are written once and then joined in four ways.
TEST(Volumes, JoiningStopsAtTheFirstNo) {
    Disks disks;
    const QByteArray data = archiveBytes(250);
    disks.writeArchive(data);
    {
        ScriptedPrompter writer;
        for (int n = 1; n <= 3; ++n)
            writer.expect(diskPrompt(n));
        writer.expect(savedText);
        ASSERT_EQ(writeVolumes(writer, disks, 100), 0);
    }
    // C: maps to drives/c, so this folder is C:\OUT\. The joined file takes the volume's base name
    // with .lzh.
    const QString out = disks.home.makeFolder(QStringLiteral("drives/c/OUT"));
    const QString first = QStringLiteral("A:\\C30R_X.501");
    {
        ScriptedPrompter prompter;
        prompter.expect({continueQuestion(QStringLiteral("A:\\C30R_X.502")), MessageAnswer::Yes,
                         MessageIcon::None, MessageButtons::YesNo, QStringLiteral("ﾓﾙﾃｨｶ")});
        prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_X.503")), MessageAnswer::Yes);
        prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_X.504")), MessageAnswer::No);
        EXPECT_EQ(JoinVolumes(prompter, Progress{}, first, QStringLiteral("C:\\OUT\\")), 0);
        // The continue question's default button is No.
        EXPECT_EQ(prompter.shown[0].defaultAnswer, MessageAnswer::No);
        EXPECT_EQ(test::readFile(out + QStringLiteral("/C30R_X.lzh")), data);
    }
    {
        ScriptedPrompter prompter;
        prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_X.502")), MessageAnswer::No);
        EXPECT_EQ(JoinVolumes(prompter, Progress{}, first, QStringLiteral("C:\\OUT\\")), 0);
        // Answering No at 502 keeps only the first volume, which is the first 100 bytes.
        EXPECT_EQ(test::readFile(out + QStringLiteral("/C30R_X.lzh")), data.left(100));
    }
    {
        QFile::remove(disks.a + QStringLiteral("/C30R_X.502"));
        ScriptedPrompter prompter;
        // With 502 deleted, Yes brings a missing-volume message and then the same question again.
        // No there still returns 0.
        prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_X.502")), MessageAnswer::Yes);
        prompter.expect({QStringLiteral("A:\\C30R_X.502が存在しませんＦＤＤを確認してください"),
                         MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_X.502")), MessageAnswer::No);
        // The caption passed here is the one the missing-volume message is expected to carry.
        EXPECT_EQ(JoinVolumes(prompter, Progress{}, first, QStringLiteral("C:\\OUT\\"),
                              defaultVolumePattern(), QStringLiteral("ﾓﾙﾃｨｶ")),
                  0);
    }
    {
        ScriptedPrompter prompter;
        prompter.expect(
            {QStringLiteral("対象ファイルがありません内容を確認して下さい\r\n続ける時は､フ"
                            "ロッピーをセットし<OK>(Enter)を選んで下さい\r\n処理を中止す"
                            "る時は、<ｷｬﾝｾﾙ>(Esc)を選んで下さい"),
             MessageAnswer::Cancel, MessageIcon::Information, MessageButtons::OkCancel,
             QStringLiteral("setup")});
        // A first volume that does not exist brings an OkCancel message under the given caption;
        // Cancel makes the join return -1.
        EXPECT_EQ(JoinVolumes(prompter, Progress{}, QStringLiteral("A:\\C30R_Y.501"),
                              QStringLiteral("C:\\OUT\\"), defaultVolumePattern(),
                              QStringLiteral("setup")),
                  -1);
    }
}

TEST(Volumes, ADatabaseSavedToDisksComesBackByteForByte) {
    Disks disks;
    const QString temp = disks.home.makeFolder(QStringLiteral("drives/c/TEMP"));
    const QByteArray mdf =
        test::readFile(test::fixturePath(QStringLiteral("lha/originals/sample.db")));
    const QByteArray ldf =
        test::readFile(test::fixturePath(QStringLiteral("lha/originals/C30R_SAMPLE.LDF")));
    test::writeFile(temp + QStringLiteral("/C30R_RIBC変換マスター.MDF"), mdf);
    test::writeFile(temp + QStringLiteral("/C30R_RIBC変換マスター.ldf"), ldf);
    ScriptedPrompter prompter;
    const ArchiveContext context{prompter};
    // Both files are added with "a -r" to one archive named after the MDF. Each call must return
    // false for the test to go on.
    ASSERT_FALSE(CompressToArchive(context, QStringLiteral("a -r"),
                                   QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.MDF"),
                                   QStringLiteral("C:\\TEMP\\")));
    ASSERT_FALSE(CompressToArchive(context, QStringLiteral("a -r"),
                                   QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.ldf"),
                                   QStringLiteral("C:\\TEMP\\")));
    const qint64 archiveSize =
        QFileInfo(temp + QStringLiteral("/C30R_RIBC変換マスター.lzh")).size();
    // For example, a 1000-byte archive gives 490-byte volumes: 490, 490 and 20 bytes, so three
    // disks.
    const qint64 volumeSize = archiveSize / 2 - 10; // a little over twice: three disks
    for (int n = 1; n <= 3; ++n)
        prompter.expect(diskPrompt(n));
    prompter.expect(savedText);
    ASSERT_EQ(File_Copy(prompter, Progress{}, QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.lzh"),
                        QStringLiteral("A:\\"), volumeSize),
              0);
    // The archive and both originals are removed, so anything found afterwards must have come back
    // through the volumes.
    QFile::remove(temp + QStringLiteral("/C30R_RIBC変換マスター.lzh"));
    QFile::remove(temp + QStringLiteral("/C30R_RIBC変換マスター.MDF"));
    QFile::remove(temp + QStringLiteral("/C30R_RIBC変換マスター.ldf"));

    // The same prompter goes on with the join: Yes for 502 and 503, and No when 504 is offered.
    prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_RIBC変換マスター.502")),
                    MessageAnswer::Yes);
    prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_RIBC変換マスター.503")),
                    MessageAnswer::Yes);
    prompter.expect(continueQuestion(QStringLiteral("A:\\C30R_RIBC変換マスター.504")),
                    MessageAnswer::No);
    ASSERT_EQ(JoinVolumes(prompter, Progress{}, QStringLiteral("A:\\C30R_RIBC変換マスター.501"),
                          QStringLiteral("C:\\TEMP\\")),
              0);
    const QString archive = QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.lzh");
    ASSERT_EQ(ExtractArchive(context, QStringLiteral("e"), archive, QStringLiteral("C:\\TEMP\\")),
              0);
    EXPECT_EQ(LHASrchArchiveFile(context, archive), QStringLiteral("C30R_RIBC変換マスター.MDF"));
    EXPECT_EQ(test::readFile(temp + QStringLiteral("/C30R_RIBC変換マスター.MDF")), mdf);
    EXPECT_EQ(test::readFile(temp + QStringLiteral("/C30R_RIBC変換マスター.ldf")), ldf);
}
