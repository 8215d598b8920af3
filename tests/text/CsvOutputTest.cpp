/*
 * Tests how the CSV list output checks a typed file name, where it puts the file and how it writes
 * it. OutputCsvList validates the name against drives that TempHome maps to temporary folders, and
 * reports each problem through a ScriptedPrompter that expects exact messages. It asks before
 * replacing a file, calls the writer it is given, and turns the writer's result into an outcome.
 * WriteCsvList builds the file from a header and a filling callback. CsvListFile::encodeLine
 * produces one CP932 line.
 */
#include "text/CsvOutput.h"

#include "ScriptedPrompter.h"
#include "TempHome.h"
#include "platform/Cp932.h"
#include "platform/DriveMap.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelbor;
using namespace zelbor::text;
using test::ScriptedPrompter;

namespace {

// Drive C is mapped by the fixture. A bare name typed here ends up in C:\ZTK3, as the second test
// shows.
const QString programFolder = QStringLiteral("C:\\ZTK3\\UN\\SYSTEM");
const QString finished = QStringLiteral("ＣＳＶファイル出力終了");
const QString overwrite = QStringLiteral("このﾌｧｲﾙは存在します。上書きしますか");

class CsvOutputTest : public ::testing::Test {
protected:
    // The program folder must exist on the mapped drive for names to be resolved against it.
    CsvOutputTest() : driveC_(home_.mapDrive(QLatin1Char('C'))) {
        QDir().mkpath(driveC_ + QStringLiteral("/ZTK3/UN/SYSTEM"));
    }

    // Runs "OK" with a writer that records the path it gets and answers `result`.
    CsvOutputOutcome ok(const QString& typed, ScriptedPrompter& script,
                        CsvWriteResult result = CsvWriteResult::Written) {
        // Cleared before each run, so an empty path afterwards shows that the writer was never
        // called.
        written_.clear();
        return OutputCsvList(typed, programFolder, script, [&](const QString& path) {
            written_ = path;
            // Records whether the old file still existed when the writer ran. This shows whether
            // OutputCsvList deletes the old file itself or leaves it to the writer.
            existedWhenWriting_ = QFile::exists(driveC_ + QStringLiteral("/ZTK3/list.csv"));
            return result;
        });
    }

    test::TempHome home_;
    QString driveC_;
    QString written_;
    bool existedWhenWriting_ = false;
};

TEST_F(CsvOutputTest, RefusesWhatCannotBeWritten) {
    // Drive A is mapped as removable, and then its folder is deleted, so the drive cannot be read.
    home_.mapDrive(QLatin1Char('A'), QStringLiteral("removable"));
    QDir(home_.path() + QStringLiteral("/drives/a")).removeRecursively();
    struct Case {
        QString typed;
        QString message;
        MessageIcon icon;
    };
    // Blank input only gets a warning. A wrong extension, a wildcard, an existing folder, a
    // trailing backslash, and a folder given by its host path are all rejected as invalid names. A
    // missing folder is an error, and an unreadable drive has its own message.
    const Case cases[] = {
        {QStringLiteral("  "), QStringLiteral("ファイル名を入力してください。"),
         MessageIcon::Warning},
        {QStringLiteral("list.txt"), QStringLiteral("ﾌｧｲﾙ list.txt は正しくありません。"),
         MessageIcon::Information},
        {QStringLiteral("C:\\ZTK3\\*.csv"),
         QStringLiteral("ﾌｧｲﾙ C:\\ZTK3\\*.csv は正しくありません。"), MessageIcon::Information},
        {QStringLiteral("C:\\ZTK3\\UN"), QStringLiteral("ﾌｧｲﾙ C:\\ZTK3\\UN は正しくありません。"),
         MessageIcon::Information},
        {QStringLiteral("C:\\ZTK3\\"), QStringLiteral("ﾌｧｲﾙ C:\\ZTK3\\ は正しくありません。"),
         MessageIcon::Information},
        {driveC_ + QStringLiteral("/ZTK3"),
         QStringLiteral("ﾌｧｲﾙ ") + driveC_ + QStringLiteral("/ZTK3 は正しくありません。"),
         MessageIcon::Information},
        {QStringLiteral("C:\\nothere\\x.csv"),
         QStringLiteral("出力先のﾌｫﾙﾀﾞが存在しません。出力先のﾌｫﾙﾀﾞを確認して下さい。"),
         MessageIcon::Error},
        {QStringLiteral("A:\\x.csv"),
         QStringLiteral("ﾄﾞﾗｲﾌﾞを読み取れません。ﾃﾞﾊﾞｲｽが正しく動作しているか、ｲﾝｽﾄｰﾙされているか"
                        "などを確認してください。"),
         MessageIcon::Information},
    };
    for (const Case& c : cases) {
        ScriptedPrompter script;
        // Exactly one message, answered Ok, is expected per case. The name is printed on failure
        // to identify the case.
        script.expect({c.message, MessageAnswer::Ok, c.icon});
        EXPECT_EQ(ok(c.typed, script), CsvOutputOutcome::Stayed) << c.typed.toStdString();
        EXPECT_TRUE(written_.isEmpty()) << c.typed.toStdString();
    }
}

TEST_F(CsvOutputTest, BareNamesGoToTheProgramsDriveAndReplaceOnlyWhenAllowed) {
    const QString target = driveC_ + QStringLiteral("/ZTK3/list.csv");
    {
        ScriptedPrompter script;
        script.expect({finished, MessageAnswer::Ok, MessageIcon::Information});
        // "list" gets the .csv extension and is written under C:\ZTK3, then the finished message
        // is shown.
        EXPECT_EQ(ok(QStringLiteral("list"), script), CsvOutputOutcome::Written);
        EXPECT_EQ(written_, QStringLiteral("C:\\ZTK3\\list.csv"));
    }
    test::writeFile(target, "old");
    {
        ScriptedPrompter script;
        script.expect({overwrite, MessageAnswer::No, MessageIcon::Question, MessageButtons::YesNo});
        EXPECT_EQ(ok(QStringLiteral("list"), script), CsvOutputOutcome::Stayed);
        EXPECT_TRUE(written_.isEmpty());
        EXPECT_EQ(test::readFile(target), "old");
        // The overwrite question defaults to No, so pressing Enter keeps the old file.
        EXPECT_EQ(script.shown.value(0).defaultAnswer, MessageAnswer::No);
    }
    {
        // The old file stays for the writer to replace; one that writes nothing keeps the
        // window open without a message of its own, and the old file with it.
        ScriptedPrompter script;
        script.expect({overwrite, MessageAnswer::Yes});
        EXPECT_EQ(ok(QStringLiteral("LIST.CSV"), script, CsvWriteResult::NothingWritten),
                  CsvOutputOutcome::Stayed);
        // The typed case is kept in the path, yet the existing list.csv was still found, so the
        // existence check ignores case.
        EXPECT_EQ(written_, QStringLiteral("C:\\ZTK3\\LIST.CSV"));
        EXPECT_TRUE(existedWhenWriting_);
        EXPECT_EQ(test::readFile(target), "old");
    }
    ScriptedPrompter script;
    script.expect({overwrite, MessageAnswer::Yes})
        .expect({QStringLiteral("ＣＳＶ出力でエラー発生"), MessageAnswer::Ok, MessageIcon::Error});
    // A writer that fails leads to the error message and the Failed outcome, unlike
    // NothingWritten, which stays quietly.
    EXPECT_EQ(ok(QStringLiteral("C:\\ZTK3\\list.csv"), script, CsvWriteResult::Failed),
              CsvOutputOutcome::Failed);
}

TEST_F(CsvOutputTest, AFileThatCannotBeReplacedIsReportedAndKept) {
    const QString target = driveC_ + QStringLiteral("/ZTK3/list.csv");
    test::writeFile(target, "old");
    // A read-only target makes the real WriteCsvList unable to replace it. It reports an invalid
    // name, the window stays, and the old content survives.
    QFile::setPermissions(target, QFile::ReadOwner);
    ScriptedPrompter script;
    script.expect({overwrite, MessageAnswer::Yes})
        .expect({QStringLiteral("出力ファイル名不正"), MessageAnswer::Ok, MessageIcon::None});
    EXPECT_EQ(OutputCsvList(QStringLiteral("list"), programFolder, script,
                            [&](const QString& path) {
                                return WriteCsvList(path, {QStringLiteral("見出し")}, script,
                                                    [](CsvListFile&) { return true; });
                            }),
              CsvOutputOutcome::Stayed);
    EXPECT_EQ(test::readFile(target), "old");
}

TEST(CsvListFile, QuotesValuesAndDoublesQuotationMarks) {
    // Each value is quoted and inner quotes are doubled. CsvField::empty() writes nothing between
    // the commas, while a null QString still writes "". The line ends with CRLF, and a character
    // CP932 cannot hold becomes '?'.
    const QByteArray line = CsvListFile::encodeLine({{QStringLiteral("a")},
                                                     CsvField::empty(),
                                                     {QStringLiteral("12\"角")},
                                                     {QStringLiteral("柱,梁")},
                                                     {QString()},
                                                     {QStringLiteral("ｺﾝｸﾘｰﾄ\x263A")}});
    EXPECT_EQ(line, platform::cp932::encode(
                        QStringLiteral("\"a\",,\"12\"\"角\",\"柱,梁\",\"\",\"ｺﾝｸﾘｰﾄ?\"\r\n")));
}

TEST_F(CsvOutputTest, AListFileThatCannotBeMadeIsReported) {
    // A folder named like the file stops the list from being created, so nothing is written and
    // only the message appears.
    QDir().mkpath(driveC_ + QStringLiteral("/ZTK3/dir.csv"));
    ScriptedPrompter script;
    script.expect({QStringLiteral("出力ファイル名不正"), MessageAnswer::Ok, MessageIcon::None});
    EXPECT_EQ(WriteCsvList(QStringLiteral("C:\\ZTK3\\dir.csv"), {QStringLiteral("見出し")}, script,
                           [](CsvListFile&) { return true; }),
              CsvWriteResult::NothingWritten);
}

TEST_F(CsvOutputTest, AnOldListStaysUntilTheNewOneIsComplete) {
    const QString target = driveC_ + QStringLiteral("/ZTK3/part.csv");
    test::writeFile(target, "old");
    ScriptedPrompter quiet;
    EXPECT_EQ(WriteCsvList(QStringLiteral("C:\\ZTK3\\part.csv"), {QStringLiteral("見出し")}, quiet,
                           [](CsvListFile& file) {
                               file.addLine({{QStringLiteral("一行目")}});
                               return false;
                           }),
              CsvWriteResult::Failed);
    // The old list is untouched, and the folder holds no leftover file from the aborted attempt.
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(QDir(driveC_ + QStringLiteral("/ZTK3")).entryList(QDir::Files),
              QStringList{QStringLiteral("part.csv")});

    // Returning addLine's own result lets a failed line fail the write.
    EXPECT_EQ(
        WriteCsvList(QStringLiteral("C:\\ZTK3\\part.csv"), {QStringLiteral("見出し")}, quiet,
                     [](CsvListFile& file) { return file.addLine({{QStringLiteral("一行目")}}); }),
        CsvWriteResult::Written);
    // The header passed to WriteCsvList becomes the first line, before the lines the filler adds.
    EXPECT_EQ(test::readFile(target),
              platform::cp932::encode(QStringLiteral("\"見出し\"\r\n\"一行目\"\r\n")));
}

} // namespace
