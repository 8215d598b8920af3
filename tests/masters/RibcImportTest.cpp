/*
 * Runs ImportRibcFile against the master database. A request for a new or an existing master is
 * checked first; then the code table is read from CSV or a workbook. Each record becomes a 変換TBL
 * row, and each distinct code a 名称TBL row, under the master's 分類TBL entry. A ScriptedPrompter
 * takes the messages, and each test states the ones it expects with their answer and icon.
 * namesOfMaster and conversionsOfMaster read a master back in a set order so that two imports
 * compare row for row, and most tests end by checking that no fillingNameMaster lock remains.
 */
#include "masters/RibcImport.h"

#include "MastersFixture.h"
#include "WorkbookFixtures.h"
#include "data/Users.h"
#include "masters/NameMasters.h"
#include "masters/RibcRecords.h"

using namespace zelbor;
using namespace zelbor::masters;
using test::csvLine;
using test::ribcCode;

namespace {

// Passed with a serial to ribcCode to build distinct record codes. The not-RIBC cases reach 68 and
// 70 characters by cutting or adding one, so each built code has 69.
const QString prefix = QStringLiteral("01010100100001");

// The rows one name master holds, in a fixed order.
const QString namesOfMaster =
    QStringLiteral("SELECT R2_RIBCコード, R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_摘要名称1, "
                   "R2_摘要名称2, R2_摘要名称3, R2_単位名称, R2_グループコード FROM 名称TBL "
                   "WHERE R2_分類コード = ? ORDER BY 1");
// ORDER BY 15, 2, 3 sorts by the RIBC code and then by both names, because one code can have
// several conversion rows.
const QString conversionsOfMaster = QStringLiteral(
    "SELECT R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
    "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, R3_QUELMAR部位名2, R3_QUELMAR名称12, "
    "R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, "
    "R3_RIBCコード, R3_グループコード FROM 変換TBL WHERE R3_分類コード = ? ORDER BY 15, 2, 3");

class RibcImport : public test::MastersTest {
protected:
    // Writes 単位TBL rows coded 1, 2 and so on in list order, each pairing a QUELMAR unit with a
    // RIBC unit.
    static void addUnitPairs(const QList<QPair<QString, QString>>& pairs) {
        int code = 1;
        for (const auto& [quelmar, ribc] : pairs)
            data::masterConnection().execute(
                QStringLiteral(
                    "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (?, ?, ?)"),
                {code++, quelmar, ribc});
    }

    // True when any lock record has the fillingNameMaster status; false also when ReadAllLocks
    // gives no value.
    static bool holdsFillingLock() {
        const auto locks = data::ReadAllLocks();
        return locks && std::any_of(locks->begin(), locks->end(), [](const data::LockRecord& l) {
                   return l.status == data::lockstatus::fillingNameMaster;
               });
    }
};

} // namespace

TEST_F(RibcImport, CsvFixtureMakesNewMastersNumberedFromOne) {
    int lastValue = 0;
    int maximum = 0;
    // The callback keeps only its latest call, so the checks below see the final position: 33 of
    // 33 for the file's 33 records.
    Progress progress;
    progress.bar = [&](int value, int max) {
        lastValue = value;
        maximum = max;
    };
    test::ScriptedPrompter quiet;
    const QString path = test::fixturePath(QStringLiteral("ribc-codes-small.csv"));
    const auto pageCache = [] {
        return data::masterConnection().scalar(QStringLiteral("PRAGMA cache_size"));
    };
    const auto cacheBefore = pageCache();
    // The spaces around ' 標準 ' stay in the stored name, as the 分類TBL row below shows. Masters get
    // codes and output orders 1 and 2 in creation order.
    const RibcImportResult first = ImportRibcFile(
        RibcImportRequest::intoNewMaster(path, QStringLiteral(" 標準 ")), quiet, progress);
    EXPECT_EQ(first.outcome, RibcImportOutcome::Completed);
    EXPECT_TRUE(first.closesWindow());
    EXPECT_EQ(first.records, 33);
    EXPECT_EQ(lastValue, 33);
    EXPECT_EQ(maximum, 33);
    EXPECT_EQ(importNew(path, QStringLiteral("標準2")).masterCode, 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_コード, R4_名称, R4_出力順 FROM 分類TBL ORDER BY 1")),
              QStringList({QStringLiteral("1| 標準 |1"), QStringLiteral("2|標準2|2")}));
    EXPECT_FALSE(holdsFillingLock());
    // The larger page cache of the writing is given back (SQLite's own setting).
    if (!test::TestServer::onPostgres()) {
        ASSERT_TRUE(cacheBefore);
        EXPECT_EQ(pageCache(), cacheBefore);
    }

    // The repeated code keeps the names of its first record; both records map texts to it.
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_分類コード = 1")), 32);
    EXPECT_EQ(count(QStringLiteral("変換TBL"), QStringLiteral("R3_分類コード = 1")), 33);
    // This code appears twice in the file. Its first record has only 普通型枠 as a name, so that is
    // what 名称TBL keeps, while 変換TBL holds both records' texts.
    const QString footing =
        QStringLiteral("03010100100001FOOTING000000000000000000000000000000000000000000000001");
    EXPECT_EQ(rows(QStringLiteral("SELECT R2_細目名称1, R2_細目名称2 FROM 名称TBL WHERE "
                                  "R2_RIBCコード = ? AND R2_分類コード = 1"),
                   {footing}),
              QStringList{QStringLiteral("普通型枠|")});
    EXPECT_EQ(
        rows(QStringLiteral("SELECT R3_QUELMAR名称1, R3_QUELMAR名称2 FROM 変換TBL WHERE "
                            "R3_RIBCコード = ? AND R3_分類コード = 1 ORDER BY 2"),
             {footing}),
        QStringList({QStringLiteral("普通型枠|"), QStringLiteral("普通型枠|基礎部・地中梁")}));
    // Every row in both tables gets group code 9999.
    EXPECT_EQ(count(QStringLiteral("名称TBL"), QStringLiteral("R2_グループコード <> 9999")), 0);
    EXPECT_EQ(count(QStringLiteral("変換TBL"), QStringLiteral("R3_グループコード <> 9999")), 0);
    // Two rows hold a text with one quote; the doubled quote in the SQL literal stands for it.
    EXPECT_EQ(count(QStringLiteral("変換TBL"), QStringLiteral("R3_QUELMAR摘要2 = 'H''=1100'")), 2);
}

TEST_F(RibcImport, NamesAreFittedIntoTwoLinesAndUnitsMappedAndCut) {
    // ㎡ is the RIBC unit of both ｍ2 and 後, and the expected ｍ2 for ㎡ is the pair with the lower
    // code.
    addUnitPairs({{QStringLiteral("ｍ2"), QStringLiteral("㎡")},
                  {QStringLiteral("掛ｍ2"), QStringLiteral("掛ｍ2")},
                  {QStringLiteral("a掛ｍ"), QStringLiteral("特殊")},
                  {QStringLiteral("後"), QStringLiteral("㎡")}});
    struct Case {
        QStringList details;
        QString unit;
        QString expected; // 名称1|名称2|名称12|名称22|単位|単位2|名称TBL unit
    };
    const Case cases[] = {
        {{QStringLiteral(" ＲＣ　壁 ")},
         QStringLiteral("㎡"),
         QStringLiteral("ＲＣ　壁||RC壁||ｍ2|M2|㎡")},
        {{QStringLiteral("基礎"), QStringLiteral("ｺﾝｸﾘｰﾄ")},
         QStringLiteral("掛ｍ2"),
         QStringLiteral("基礎|ｺﾝｸﾘｰﾄ|基礎|ｺﾝｸﾘｰﾄ|掛ｍ|掛M|掛ｍ2")},
        {{QStringLiteral("基礎"), QStringLiteral("地中梁"), QStringLiteral("型枠")},
         QStringLiteral("特殊"),
         QStringLiteral("基礎地中梁|型枠|基礎地中梁|型枠|a掛|A掛|特殊")},
        {{QString(), QStringLiteral("地中梁")},
         QStringLiteral("ｍｍｍ"),
         QStringLiteral("地中梁||地中梁||ｍｍ|MM|ｍｍｍ")},
    };
    QStringList lines;
    // One serial per case. The read-back orders by R3_RIBCコード and expects case order, so it relies
    // on codes sorting by serial.
    for (int i = 0; i < int(std::size(cases)); ++i)
        lines.append(csvLine(ribcCode(prefix, i), cases[i].details, {QStringLiteral("ｔ＝１２")},
                             cases[i].unit));
    ASSERT_EQ(
        importNew(writeCsv(lines, QStringLiteral("CODES.CSV")), QStringLiteral("名前")).outcome,
        RibcImportOutcome::Completed);
    const QStringList stored = rows(QStringLiteral(
        "SELECT R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR名称12, R3_QUELMAR名称22, "
        "R3_QUELMAR単位, R3_QUELMAR単位2, R2_単位名称 FROM 変換TBL JOIN 名称TBL "
        "ON R2_RIBCコード = R3_RIBCコード ORDER BY R3_RIBCコード"));
    ASSERT_EQ(stored.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(stored[i], cases[i].expected) << i;
    // Every row has empty 部位名 columns, and the specification ｔ＝１２ is stored as read in 摘要1 and as
    // T=12 in 摘要12.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT R3_QUELMAR部位名 || '/' || R3_QUELMAR部位名2 "
                                  "|| '/' || R3_QUELMAR摘要1 || '/' || R3_QUELMAR摘要12 FROM "
                                  "変換TBL")),
              QStringList{QStringLiteral("//ｔ＝１２/T=12")});
}

TEST_F(RibcImport, RequestChecksComeFirstAndChangeNothing) {
    // Leaves one master, 既存, so the duplicate-name case and the existing-master cases have a
    // master to find.
    ASSERT_EQ(importNew(writeCsv({csvLine(ribcCode(prefix, 1), {QStringLiteral("a")}, {},
                                          QStringLiteral("式"))}),
                        QStringLiteral("既存"))
                  .outcome,
              RibcImportOutcome::Completed);
    // This file is never written, so each case must be turned away on the request itself, before
    // the file is opened.
    const QString csv = server_.home().path() + QStringLiteral("/codes.csv");
    struct Case {
        RibcImportRequest request;
        QString message;
        // Invalid for faults in the request's own text; Refused where the named or chosen master
        // cannot be found.
        RibcImportOutcome outcome = RibcImportOutcome::Invalid;
    };
    const QString tooMany =
        QStringLiteral("複合単価名称に ! \" ' / \\ * ? . の文字が含まれています。\r"
                       "上記の文字を含まない名前に変更して下さい。");
    // ' 既存' counts as a duplicate, so the comparison with existing names ignores surrounding
    // spaces. The same message answers a blank existing name and one that does not exist.
    const Case cases[] = {
        {RibcImportRequest::intoNewMaster(QStringLiteral("  "), QStringLiteral("新")),
         QStringLiteral("RIBC複合単価名称ﾌｧｲﾙ名を入力して下さい。")},
        {RibcImportRequest::intoNewMaster(QStringLiteral("codes.xlsm"), QStringLiteral("新")),
         QStringLiteral("拡張子が.csvか.xlsのファイル名を入力して下さい。")},
        {RibcImportRequest::intoExistingMaster(csv, QStringLiteral(" "), false),
         QStringLiteral("既存の複合単価名称を選択して下さい。")},
        {RibcImportRequest::intoNewMaster(csv, QStringLiteral("  ")),
         QStringLiteral("複合単価名称を入力して下さい。")},
        {RibcImportRequest::intoNewMaster(csv, QStringLiteral("新.版")), tooMany},
        {RibcImportRequest::intoNewMaster(csv, QStringLiteral("新'版")), tooMany},
        {RibcImportRequest::intoNewMaster(csv, QStringLiteral("新\n版")),
         QStringLiteral("複合単価名称にﾀﾌﾞや改行などの制御文字が含まれています。\r"
                        "上記の文字を含まない名前に変更して下さい。")},
        {RibcImportRequest::intoNewMaster(csv, QStringLiteral(" 既存")),
         QStringLiteral("入力した複合単価名称は既に存在します。")},
        {RibcImportRequest::intoExistingMaster(csv, QStringLiteral("消えた"), false),
         QStringLiteral("既存の複合単価名称を選択して下さい。"), RibcImportOutcome::Refused},
        // Chosen from the list by code: a master deleted since is not found by its old name.
        {RibcImportRequest::intoChosenMaster(csv, 7, QStringLiteral("既存"), false),
         QStringLiteral("既存の複合単価名称を選択して下さい。"), RibcImportOutcome::Refused},
    };
    // A fresh prompter per case, each expecting one warning; none of these outcomes closes the
    // window.
    for (const Case& c : cases) {
        test::ScriptedPrompter prompter;
        prompter.expect({c.message, MessageAnswer::Ok, MessageIcon::Warning});
        const RibcImportResult result = ImportRibcFile(c.request, prompter);
        EXPECT_EQ(result.outcome, c.outcome) << c.message.toStdString();
        EXPECT_FALSE(result.closesWindow());
    }
    // Only the first import's master and its single name remain, so no refused request wrote a
    // row.
    EXPECT_EQ(count(QStringLiteral("分類TBL")), 1);
    EXPECT_EQ(count(QStringLiteral("名称TBL")), 1);
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, ARecordThatIsNotRibcEndsTheImportKeepingWhatWasWritten) {
    const QString good =
        csvLine(ribcCode(prefix, 1), {QStringLiteral("a")}, {}, QStringLiteral("式"));
    struct Case {
        const char* name;
        QStringList lines;
        int kept; // records written; with none the new master goes again
    };
    const Case cases[] = {
        {"header line",
         {QStringLiteral("No,複合単価ｺｰﾄﾞ,細目名称1,細目名称2,細目名称3,摘要名称1,摘要名称2,"
                         "摘要名称3,単位"),
          good},
         0},
        {"unterminated quote", {QStringLiteral("1,\"") + ribcCode(prefix, 1)}, 0},
        {"68 characters", {good, csvLine(ribcCode(prefix, 2).chopped(1), {}, {}, QString())}, 1},
        {"70 characters",
         {good, csvLine(ribcCode(prefix, 3) + QLatin1Char('0'), {}, {}, QString())},
         1},
        {"fewer than nine fields at the end",
         {good, ribcCode(prefix, 4) + QStringLiteral(",a,b")},
         1},
        {"a NUL in the code",
         {good, csvLine(ribcCode(prefix, 5).replace(20, 1, QChar(u'\0')), {}, {}, QString())},
         1},
        {"a line break in a name",
         {good, csvLine(ribcCode(prefix, 6), {QStringLiteral("\"基礎\r\n型枠\"")}, {}, QString())},
         1},
    };
    // Each case imports into a new master named after the case. A record that is not RIBC ends it
    // as Stopped, even on the first line, and the window closes whether or not anything was kept.
    for (const Case& c : cases) {
        test::ScriptedPrompter prompter;
        prompter.expect({notACodeTableMessage, MessageAnswer::Ok, MessageIcon::Warning});
        const QString name = QString::fromUtf8(c.name);
        const RibcImportResult result =
            ImportRibcFile(RibcImportRequest::intoNewMaster(writeCsv(c.lines), name), prompter);
        EXPECT_EQ(result.outcome, RibcImportOutcome::Stopped) << c.name;
        EXPECT_TRUE(result.closesWindow()) << c.name;
        EXPECT_EQ(result.records, c.kept) << c.name;
        // masterCode is the master this import created, and its name rows are exactly the kept
        // records.
        const QString where = QStringLiteral("R2_分類コード = %1").arg(result.masterCode);
        EXPECT_EQ(count(QStringLiteral("名称TBL"), where), c.kept) << c.name;
        // The 分類TBL row stays only when something was written. With nothing kept it is removed
        // again, so a header line leaves no empty master behind.
        EXPECT_EQ(count(QStringLiteral("分類TBL"), QStringLiteral("R4_名称 = '%1'").arg(name)),
                  c.kept > 0 ? 1 : 0)
            << c.name;
    }
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, AFileNotInTheJapaneseWindowsCodePageIsRefusedBeforeAnythingIsWritten) {
    const QString line =
        csvLine(ribcCode(prefix, 1), {QStringLiteral("普通ｺﾝｸﾘｰﾄ")}, {}, QStringLiteral("ｍ3")) +
        QStringLiteral("\r\n");
    const QByteArray utf8 = line.toUtf8();
    // Raw UTF-16 code units copied from the QString, two bytes each.
    QByteArray utf16(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    struct Case {
        const char* what;
        QByteArray contents;
    };
    // The ASCII-only case is refused too, so a byte-order mark alone is enough whatever text
    // follows.
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with a mark, ASCII only", "\xEF\xBB\xBF" + utf8.left(80)},
        {"UTF-16", "\xFF\xFE" + utf16},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\x80\xFD", 20)},
    };
    // Each case is refused before 分類TBL gets a row and leaves no lock.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = server_.home().path() + QStringLiteral("/codes.csv");
        test::writeFile(path, c.contents);
        test::ScriptedPrompter prompter;
        prompter.expect({notJapaneseWindowsTextMessage, MessageAnswer::Ok, MessageIcon::Warning});
        EXPECT_EQ(
            ImportRibcFile(RibcImportRequest::intoNewMaster(path, QStringLiteral("新")), prompter)
                .outcome,
            RibcImportOutcome::Refused);
        EXPECT_EQ(count(QStringLiteral("分類TBL")), 0);
        EXPECT_FALSE(holdsFillingLock());
    }
    // The same record written by writeCsv imports, so only the encoding made the cases above fail.
    EXPECT_EQ(importNew(writeCsv({line.trimmed()}), QStringLiteral("新")).outcome,
              RibcImportOutcome::Completed);
}

TEST_F(RibcImport, DatabaseErrorEndsTheImportKeepingEarlierRecords) {
    const QString refused = ribcCode(prefix, 3);
    // Has the database turn away the 変換TBL insert for the third code with the text 'disk full'.
    // Codes 1 and 2 are written first, so 2 records stay.
    ASSERT_TRUE(test::TestServer::refuseWrites(
        data::masterConnection(), QStringLiteral("INSERT"), QStringLiteral("変換TBL"),
        QStringLiteral("NEW.R3_RIBCコード = '") + refused + QLatin1Char('\''),
        QStringLiteral("disk full")));
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines.append(csvLine(ribcCode(prefix, i), {QStringLiteral("a")}, {}, QStringLiteral("式")));
    test::ScriptedPrompter prompter;
    prompter.expect(
        {QString(), MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true});
    const RibcImportResult result = ImportRibcFile(
        RibcImportRequest::intoNewMaster(writeCsv(lines), QStringLiteral("x")), prompter);
    // The error shown ends with the database's own text after a \r.
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral("\rdisk full")));
    EXPECT_EQ(result.outcome, RibcImportOutcome::Stopped);
    // Record 4, after the refused one, is not written: the import stops at the first failure.
    EXPECT_EQ(result.records, 2);
    EXPECT_EQ(count(QStringLiteral("変換TBL")), 2);
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, OverwritingReplacesOrKeepsNamesAndConversionRows) {
    const QString code = ribcCode(prefix, 1);
    const QString other = ribcCode(prefix, 2);
    const QString file =
        writeCsv({csvLine(code, {QStringLiteral("基礎")}, {}, QStringLiteral("ｍ2")),
                  csvLine(other, {QStringLiteral("新規")}, {}, QStringLiteral("ｍ"))});
    struct Case {
        bool keepNames;
        QString detailName; // of `code` in 名称TBL afterwards
        QString mapping;    // code and classification of the conversion row of 基礎
    };
    const Case cases[] = {
        {false, QStringLiteral("基礎"), code + QStringLiteral("|9999")},
        {true, QStringLiteral("旧名"), other + QStringLiteral("|5")},
    };
    // Each case starts from empty tables and a fresh first import, so the master 既存 has code 1
    // again.
    for (const Case& c : cases) {
        data::masterConnection().execute(QStringLiteral("DELETE FROM 分類TBL"));
        data::masterConnection().execute(QStringLiteral("DELETE FROM 名称TBL"));
        data::masterConnection().execute(QStringLiteral("DELETE FROM 変換TBL"));
        ASSERT_EQ(
            importNew(writeCsv({csvLine(code, {QStringLiteral("基礎")}, {}, QStringLiteral("ｍ2"))},
                               QStringLiteral("first.csv")),
                      QStringLiteral("既存"))
                .outcome,
            RibcImportOutcome::Completed);
        // Edited since: the name changed, the texts mapped to another code in classification 5.
        data::masterConnection().execute(
            QStringLiteral("UPDATE 名称TBL SET R2_細目名称1 = '旧名', R2_グループコード = 5"));
        data::masterConnection().execute(
            QStringLiteral("UPDATE 変換TBL SET R3_RIBCコード = ?, R3_グループコード = 5"), {other});

        test::ScriptedPrompter quiet;
        // '既存 ' with a trailing space still finds master 1.
        const RibcImportResult result = ImportRibcFile(
            RibcImportRequest::intoExistingMaster(file, QStringLiteral("既存 "), c.keepNames),
            quiet);
        EXPECT_EQ(result.outcome, RibcImportOutcome::Completed);
        EXPECT_EQ(result.masterCode, 1);
        // Either way the name row keeps the edited group code 5; only its first name depends on
        // keepNames.
        EXPECT_EQ(rows(QStringLiteral("SELECT R2_細目名称1, R2_グループコード FROM 名称TBL "
                                      "WHERE R2_RIBCコード = ?"),
                       {code}),
                  QStringList{c.detailName + QStringLiteral("|5")})
            << c.keepNames;
        // Without keepNames, 基礎 maps back to the file's code with group 9999. With it, the edited
        // mapping to the other code and group 5 stays.
        EXPECT_EQ(rows(QStringLiteral("SELECT R3_RIBCコード, R3_グループコード FROM 変換TBL "
                                      "WHERE R3_QUELMAR名称1 = '基礎'")),
                  QStringList{c.mapping})
            << c.keepNames;
        // Two rows in each table: 新規 is added in both cases and 基礎 is not duplicated.
        EXPECT_EQ(count(QStringLiteral("名称TBL")), 2);
        EXPECT_EQ(count(QStringLiteral("変換TBL")), 2);
    }
}

TEST_F(RibcImport, LocksKeepOtherUsersOut) {
    const QString file =
        writeCsv({csvLine(ribcCode(prefix, 1), {QStringLiteral("a")}, {}, QStringLiteral("式"))});
    const QString master = data::names::conversionMaster;
    // User 2 holds the conversion master in the editingConversions status, which turns user 1's
    // import away.
    actAs(2);
    ASSERT_TRUE(data::TakeLock(master, data::lockstatus::editingConversions, QStringLiteral("1")));
    actAs(1);
    test::ScriptedPrompter refused;
    refused.expect({QStringLiteral("複合単価名称ﾏｽﾀｰは他ﾕｰｻﾞｰが使用中です."), MessageAnswer::Ok,
                    MessageIcon::Information});
    EXPECT_EQ(ImportRibcFile(RibcImportRequest::intoNewMaster(file, QStringLiteral("新")), refused)
                  .outcome,
              RibcImportOutcome::Refused);
    EXPECT_EQ(count(QStringLiteral("分類TBL")), 0);

    // While the records are written the name master carries this user's status 67.
    actAs(2);
    ASSERT_TRUE(data::ReleaseLock(master, data::lockstatus::editingConversions));
    actAs(1);
    // The progress callback runs during the writing, so checking there sees the lock while it is
    // held; once seen, the flag stays true.
    bool lockedWhileWriting = false;
    Progress progress;
    progress.bar = [&](int, int) { lockedWhileWriting = lockedWhileWriting || holdsFillingLock(); };
    test::ScriptedPrompter quiet;
    EXPECT_EQ(ImportRibcFile(RibcImportRequest::intoNewMaster(file, QStringLiteral("新")), quiet,
                             progress)
                  .outcome,
              RibcImportOutcome::Completed);
    EXPECT_TRUE(lockedWhileWriting);
    // The lock is gone once the import ends.
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, NewMasterWhoseRowCannotBeWrittenFailsCleanly) {
    // Turns away inserts into 分類TBL, so the new master's own row cannot be written.
    ASSERT_TRUE(test::TestServer::refuseWrites(data::masterConnection(), QStringLiteral("INSERT"),
                                               QStringLiteral("分類TBL"), QString(),
                                               QStringLiteral("disk full")));
    test::ScriptedPrompter prompter;
    prompter.expect(
        {QString(), MessageAnswer::Ok, MessageIcon::Error, std::nullopt, std::nullopt, true});
    const RibcImportResult result = ImportRibcFile(
        RibcImportRequest::intoNewMaster(test::fixturePath(QStringLiteral("ribc-codes-small.csv")),
                                         QStringLiteral("新")),
        prompter);
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral("\rdisk full")));
    // Failing on the master row gives Refused rather than Stopped. No table holds a row afterwards
    // and the window stays open.
    EXPECT_EQ(result.outcome, RibcImportOutcome::Refused);
    EXPECT_FALSE(result.closesWindow());
    EXPECT_EQ(count(QStringLiteral("分類TBL")) + count(QStringLiteral("名称TBL")) +
                  count(QStringLiteral("変換TBL")),
              0);
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, UnreadableFileIsToldAndReleasesTheLock) {
    const QString missing = server_.home().path() + QStringLiteral("/missing.csv");
    test::ScriptedPrompter prompter;
    // The message is the path, a \r, then the not-found text, shown as an error.
    prompter.expect({missing + QStringLiteral("\rファイルが見つかりません。"), MessageAnswer::Ok,
                     MessageIcon::Error});
    EXPECT_EQ(
        ImportRibcFile(RibcImportRequest::intoNewMaster(missing, QStringLiteral("新")), prompter)
            .outcome,
        RibcImportOutcome::Refused);
    EXPECT_EQ(count(QStringLiteral("分類TBL")), 0);
    EXPECT_FALSE(holdsFillingLock());
}

TEST_F(RibcImport, WorkbookAndCsvFillTheSameRows) {
    // The same table as CSV and as .xls goes into masters 1 and 2; both must give 32 names and 33
    // conversions and match row for row.
    ASSERT_EQ(
        importNew(test::fixturePath(QStringLiteral("ribc-codes-small.csv")), QStringLiteral("CSV"))
            .outcome,
        RibcImportOutcome::Completed);
    ASSERT_EQ(
        importNew(test::fixturePath(QStringLiteral("ribc-codes-small.xls")), QStringLiteral("XLS"))
            .outcome,
        RibcImportOutcome::Completed);
    const QString names = namesOfMaster;
    const QString conversions = conversionsOfMaster;
    EXPECT_EQ(rows(names, {1}).size(), 32);
    EXPECT_EQ(rows(names, {1}), rows(names, {2}));
    EXPECT_EQ(rows(conversions, {1}).size(), 33);
    EXPECT_EQ(rows(conversions, {1}), rows(conversions, {2}));
}

// Code tables as spreadsheets save them (long names, rich text, formulas, dates, merged and
// hidden rows) import what the spreadsheet shows, whichever program wrote them and as .xlsx.
TEST_F(RibcImport, EverySpreadsheetsTableImportsTheSameRows) {
    // The table at index i goes into master code i + 1, named 表1, 表2 and on, and every later
    // master is compared with master 1.
    const QStringList tables = test::richCodeTables();
    for (int i = 0; i < tables.size(); ++i) {
        const RibcImportResult result =
            importNew(test::fixturePath(tables[i]), QStringLiteral("表%1").arg(i + 1));
        ASSERT_EQ(result.outcome, RibcImportOutcome::Completed) << tables[i].toStdString();
        EXPECT_EQ(result.records, 11) << tables[i].toStdString();
    }
    for (int code = 2; code <= tables.size(); ++code) {
        EXPECT_EQ(rows(namesOfMaster, {code}), rows(namesOfMaster, {1})) << code;
        EXPECT_EQ(rows(conversionsOfMaster, {code}), rows(conversionsOfMaster, {1})) << code;
    }
    // Reads master 1's row whose code contains the token, bound as the pattern %token%.
    const auto column = [&](const char* select, const char* token) {
        return rows(QString::fromUtf8(select) +
                        QStringLiteral(" FROM 名称TBL WHERE R2_分類コード = 1 AND "
                                       "R2_RIBCコード LIKE ?"),
                    {QStringLiteral("%") + QLatin1String(token) + u'%'});
    };
    EXPECT_EQ(column("SELECT LENGTH(R2_細目名称1), LENGTH(R2_摘要名称1)", "LONGWIDE"),
              QStringList{QStringLiteral("4440|9000")});
    EXPECT_EQ(column("SELECT R2_細目名称1", "RICH"), QStringList{QStringLiteral("異形鉄筋 SD345")});
    // Formula cells store their computed value, the fraction to the 15 significant digits the
    // spreadsheet shows.
    EXPECT_EQ(
        column("SELECT R2_細目名称1 || '|' || R2_摘要名称1 || '|' || R2_摘要名称2", "FORMULA"),
        QStringList{QStringLiteral("型枠|0.3|0.333333333333333")});
    // Date cells become text in the displayed format, with the time when the cell has one.
    EXPECT_EQ(column("SELECT R2_細目名称2 || '|' || R2_細目名称3", "DATES"),
              QStringList{QStringLiteral("2024/04/01|2024/04/01 09:30:15")});
    // Cells covered by a merge read as empty.
    EXPECT_EQ(column("SELECT R2_細目名称2 || '|' || R2_細目名称3", "MERGED"),
              QStringList{QStringLiteral("|")});
}

TEST_F(RibcImport, WorkbookWithoutRecordsOrNotAWorkbookEndsCleanly) {
    // The exchange template's first sheet has nothing in B2.
    const RibcImportResult empty =
        importNew(test::fixturePath(QStringLiteral("内訳書交換書式.xls")), QStringLiteral("空"));
    // An empty workbook completes with 0 records and keeps its new master 空, unlike a CSV whose
    // first line fails.
    EXPECT_EQ(empty.outcome, RibcImportOutcome::Completed);
    EXPECT_EQ(empty.records, 0);
    EXPECT_TRUE(empty.closesWindow());

    // CSV contents under an .Xls name. The extension check passes despite the capital, but the
    // workbook reader rejects the text, so the import is Refused before any master is written.
    const QString text = server_.home().path() + QStringLiteral("/codes.Xls");
    test::writeFile(text,
                    test::readFile(test::fixturePath(QStringLiteral("ribc-codes-small.csv"))));
    test::ScriptedPrompter prompter;
    prompter.expect({notACodeTableMessage, MessageAnswer::Ok, MessageIcon::Warning});
    const RibcImportResult result =
        ImportRibcFile(RibcImportRequest::intoNewMaster(text, QStringLiteral("文字")), prompter);
    EXPECT_EQ(result.outcome, RibcImportOutcome::Refused);
    EXPECT_FALSE(result.closesWindow());
    // Only 空 remains, since the refused import left no master.
    EXPECT_EQ(rows(QStringLiteral("SELECT R4_名称 FROM 分類TBL")),
              QStringList{QStringLiteral("空")});
    EXPECT_FALSE(holdsFillingLock());
}
