/*
 * Exercises the LHA archive helpers inside a temporary home where drive C maps onto a folder, so
 * that Windows-style paths resolve to real files. Most tests use the default library and check
 * files on disk byte for byte. UnavailableLibrary replaces the library to provoke the busy and
 * missing cases. Each ScriptedPrompter lists the exact messages, icons, buttons and titles a
 * helper may show, so an unexpected or different prompt makes the test fail.
 */
#include "archive/LhaHelpers.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"

#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::archive;
using test::ScriptedPrompter;

namespace {

// A library that is busy, or whose every call fails as a missing library would.
class UnavailableLibrary : public lha::ArchiveLibrary {
public:
    // With callsFail false, the library answers normally and running() reports true, as a busy
    // library would; with it true, each answering call throws.
    explicit UnavailableLibrary(bool callsFail) : callsFail_(callsFail) {}
    int version() override { return answer(100); }
    bool running() override { return answer(true); }
    bool checkArchive(const QString&, lha::CheckMode) override { return answer(true); }
    int execute(const QString&, QString&) override { return answer(0); }
    // openArchive returns nullptr without going through answer, so it never throws, even when
    // callsFail_ is set.
    std::unique_ptr<lha::ArchiveFinder> openArchive(const QString&) override { return nullptr; }

private:
    // The thrown error carries number 53, a source and a description; the missing-library test
    // expects the standard message built from these three.
    template <class T> T answer(T value) {
        if (callsFail_)
            throw lha::LibraryCallError{53, QStringLiteral("Zelbor3"),
                                        QStringLiteral("ファイルが見つかりません。")};
        return value;
    }
    bool callsFail_;
};

// The exact damaged-archive message the prompter must see for C:\TEMP\C30R_X.lzh, including its
// \r\n and leading full-width space.
const QString badArchiveText = QStringLiteral(
    "ファイル C:\\TEMP\\C30R_X.lzh は LHx形式で圧縮されたファイルでないか、壊れている"
    "可能性があります。\r\n　ファイルの解凍は行われませんでした。");

struct WorkFolder {
    test::TempHome home;
    // Mapping drive C onto the temporary home makes paths such as C:\TEMP\x resolve into the
    // folder held by temp.
    QString c = home.mapDrive(QLatin1Char('C'));
    QString temp = home.makeFolder(QStringLiteral("drives/c/TEMP"));

    void write(const QString& name, const QByteArray& data) const {
        test::writeFile(temp + QLatin1Char('/') + name, data);
    }
    QByteArray read(const QString& name) const {
        return test::readFile(temp + QLatin1Char('/') + name);
    }
};

QByteArray databaseBytes() {
    return test::readFile(test::fixturePath(QStringLiteral("lha/originals/C30R_SAMPLE.MDF")));
}

} // namespace

TEST(LhaHelpers, PathHelpers) {
    // A backslash is added only when one is not already at the end.
    EXPECT_EQ(AddBackslash(QStringLiteral("C:\\TEMP")), QStringLiteral("C:\\TEMP\\"));
    EXPECT_EQ(AddBackslash(QStringLiteral("C:\\TEMP\\")), QStringLiteral("C:\\TEMP\\"));
    EXPECT_EQ(MinusPathFile(QStringLiteral("C:\\TEMP\\C30R_X.MDF")), QStringLiteral("C30R_X.MDF"));
    EXPECT_EQ(MinusPathFile(QStringLiteral("C30R_X.MDF")), QStringLiteral("C30R_X.MDF"));
    // A path that ends in a backslash has no file part, so the result is empty.
    EXPECT_EQ(MinusPathFile(QStringLiteral("C:\\TEMP\\")), QString());
}

TEST(LhaHelpers, PacksBothDatabaseFilesIntoOneArchiveAndExtractsThem) {
    WorkFolder work;
    const QByteArray mdf = databaseBytes();
    const QByteArray ldf(65536, '\0');
    work.write(QStringLiteral("C30R_RIBC変換マスター.MDF"), mdf);
    work.write(QStringLiteral("C30R_RIBC変換マスター.ldf"), ldf);
    ScriptedPrompter prompter;
    const ArchiveContext context{prompter};
    // CompressToArchive returns false when it succeeds and true after reporting an error. Both
    // calls pack into the same .lzh archive, and the folder is accepted with or without a trailing
    // backslash.
    EXPECT_FALSE(CompressToArchive(context, QStringLiteral("a -r"),
                                   QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.MDF"),
                                   QStringLiteral("C:\\TEMP")));
    EXPECT_FALSE(CompressToArchive(context, QStringLiteral("a -r"),
                                   QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.ldf"),
                                   QStringLiteral("C:\\TEMP\\")));
    const QString archive = QStringLiteral("C:\\TEMP\\C30R_RIBC変換マスター.lzh");
    // Of the two members, LHASrchArchiveFile returns the .MDF name.
    EXPECT_EQ(LHASrchArchiveFile(context, archive), QStringLiteral("C30R_RIBC変換マスター.MDF"));

    const QString out = work.home.makeFolder(QStringLiteral("drives/c/OUT"));
    // ExtractArchive returns 0 on success and -1 on failure; both members must come back byte for
    // byte.
    EXPECT_EQ(ExtractArchive(context, QStringLiteral("e"), archive, QStringLiteral("C:\\OUT\\")),
              0);
    EXPECT_EQ(test::readFile(out + QStringLiteral("/C30R_RIBC変換マスター.MDF")), mdf);
    EXPECT_EQ(test::readFile(out + QStringLiteral("/C30R_RIBC変換マスター.ldf")), ldf);
}

TEST(LhaHelpers, FindsTheLastDatabaseMember) {
    WorkFolder work;
    ScriptedPrompter prompter;
    const ArchiveContext context{prompter};
    // The members are added one at a time through execute. The result, C30R_B.mdf, is the last
    // database member, and it matches despite its lower-case extension.
    for (const QString& name : {QStringLiteral("C30R_A.MDF"), QStringLiteral("C30R_A.LDF"),
                                QStringLiteral("C30R_B.mdf")}) {
        work.write(name, "data of " + name.toUtf8());
        QString output;
        ASSERT_EQ(context.library.execute(
                      QStringLiteral("a -r C:\\TEMP\\two.lzh C:\\TEMP\\") + name, output),
                  0);
    }
    EXPECT_EQ(LHASrchArchiveFile(context, QStringLiteral("C:\\TEMP\\two.lzh")),
              QStringLiteral("C30R_B.mdf"));
    // A missing archive gives an empty name, and so does the fixture whose name says it holds only
    // an .ldf file.
    EXPECT_EQ(LHASrchArchiveFile(context, QStringLiteral("C:\\TEMP\\missing.lzh")), QString());
    work.write(QStringLiteral("ldf-only.lzh"),
               test::readFile(test::fixturePath(QStringLiteral("lha/lh0-level1.lzh"))));
    EXPECT_EQ(LHASrchArchiveFile(context, QStringLiteral("C:\\TEMP\\ldf-only.lzh")), QString());
}

TEST(LhaHelpers, DamagedOrTruncatedArchivesAreNotExtracted) {
    WorkFolder work;
    const QByteArray good =
        test::readFile(test::fixturePath(QStringLiteral("lha/lh5-mdf-ldf.lzh")));
    QByteArray flipped = good;
    // Three bad inputs: the good archive cut short by 5000 bytes, the same archive with bit 0x40
    // of byte 300 flipped, and plain text.
    flipped[300] = static_cast<char>(flipped[300] ^ 0x40);
    const QByteArray cases[] = {good.left(good.size() - 5000), flipped, QByteArray("plain text")};
    for (const QByteArray& archive : cases) {
        work.write(QStringLiteral("C30R_X.lzh"), archive);
        // A fresh prompter is used for each case, so each case must show the damaged-archive
        // message itself.
        ScriptedPrompter prompter;
        prompter.expect({badArchiveText, MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        EXPECT_EQ(ExtractArchive({prompter}, QStringLiteral("e"),
                                 QStringLiteral("C:\\TEMP\\C30R_X.lzh"),
                                 QStringLiteral("C:\\TEMP\\")),
                  -1);
        // No member may be left behind by a failed extraction.
        EXPECT_FALSE(QFileInfo::exists(work.temp + QStringLiteral("/C30R_SAMPLE.MDF")));
    }
    work.write(QStringLiteral("C30R_X.lzh"), good);
    ScriptedPrompter prompter;
    // The unaltered archive passes the check without any prompt.
    EXPECT_TRUE(CheckLhaArchive({prompter}, QStringLiteral("C:\\TEMP\\C30R_X.lzh")));
}

TEST(LhaHelpers, ReportsFailuresWithTheirMessages) {
    WorkFolder work;
    {
        ScriptedPrompter prompter;
        prompter.expect({QStringLiteral("ファイルの圧縮中にエラーが発生しました。"),
                         MessageAnswer::Ok, MessageIcon::None, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        // Compressing a file that does not exist reports the compression error without an icon and
        // returns true.
        EXPECT_TRUE(CompressToArchive({prompter}, QStringLiteral("a -r"),
                                      QStringLiteral("C:\\TEMP\\missing.MDF"),
                                      QStringLiteral("C:\\TEMP")));
    }
    {
        // Here running() answers true, so extraction stops with the "busy" message and returns -1.
        UnavailableLibrary busy(false);
        ScriptedPrompter prompter;
        prompter.expect({QStringLiteral("＜unlha32.dll＞は現在作動中です。"), MessageAnswer::Ok,
                         MessageIcon::Error, MessageButtons::Ok,
                         QStringLiteral("Running Check Error")});
        EXPECT_EQ(ExtractArchive({prompter, busy}, QStringLiteral("e"),
                                 QStringLiteral("C:\\TEMP\\x.lzh"), QStringLiteral("C:\\TEMP\\")),
                  -1);
    }
    {
        UnavailableLibrary missing(true);
        ScriptedPrompter prompter;
        const QString standard = QStringLiteral(
            "エラー番号 53Zelbor3 でエラーが発生しました。 \rファイルが見つかりません。");
        prompter.expect({standard, MessageAnswer::Ok, MessageIcon::Error, MessageButtons::Ok,
                         QStringLiteral("ﾓﾙﾃｨｶ")});
        EXPECT_FALSE(CheckUnlhaAvailable({prompter, missing}));
        // The same message is expected once more for the compression call, which then returns
        // true.
        prompter.expect(standard);
        EXPECT_TRUE(CompressToArchive({prompter, missing}, QStringLiteral("a -r"),
                                      QStringLiteral("C:\\TEMP\\x.MDF"),
                                      QStringLiteral("C:\\TEMP")));
    }
}
