/*
 * Tests that load one classification's conversion records into an in-memory grid, check them, save
 * them and take the locks around editing. The fixture loads classification {1, 1} into `sheet`
 * when it is built. Each test then edits the grid with the `work::` helpers and calls `check`
 * before `save`, as the editor does. Keys of removed records must be copied into `deleted` before
 * the rows go, because `loadedKeys` reads them from the grid. Results are read back from 変換TBL
 * with the fixture's query helpers.
 */
#include "masters/ConversionRecords.h"

#include "ConversionFixture.h"
#include "MemorySheet.h"
#include "data/Users.h"
#include "masters/MasterLocks.h"
#include "masters/NameMasters.h"
#include "work/RecordEditing.h"

using namespace zelbor;
using namespace zelbor::test;
using namespace zelbor::masters::convcolumn;
using masters::ConversionLock;
using masters::ConversionTexts;
using masters::EditedClassification;

namespace {

// The one classification every test loads, checks and saves; the load test also reads {2, 1} into
// a separate grid.
const EditedClassification framework{1, 1}; // 基本, 躯体

class ConversionRecords : public ConversionMasterTest {
protected:
    // EXPECT rather than ASSERT, since a fatal assertion cannot stop a constructor; a failed load
    // shows up as a failure and the test body still runs.
    ConversionRecords() { EXPECT_TRUE(masters::LoadConversionRecords(sheet, framework, {})); }

    // A new record at the end with the texts and, when given, the code of 名称TBL's entry.
    int addRecord(const ConversionTexts& texts, const QString& ribcCode = {}) {
        // Rows are numbered from 1 and a record spans three rows, so on the six-row grid the
        // fixture loads, the new record takes rows 7 to 9.
        const int first = sheet.rowCount() + 1;
        // Only the first line of a record takes a part name and a unit, while the names and
        // specifications are spread over the record's three lines.
        work::insertRecords(sheet, first, 1);
        work::setPartName(sheet, first, texts[0]);
        sheet.setText(first, name, texts[1]);
        sheet.setText(first + 1, name, texts[2]);
        for (int line = 0; line < 3; ++line)
            sheet.setText(first + line, specification, texts[3 + line]);
        sheet.setText(first, unit, texts[6]);
        // Without a code the RIBC side stays blank, which is the case the check reports as a
        // missing RIBC code.
        if (!ribcCode.isEmpty())
            work::writeRibcSide(sheet, first, {{}, {}, {}, QStringLiteral("1"), ribcCode});
        // Renumbering puts the new record's number in place; the load test shows record 2 starting
        // at row 4.
        work::renumberRecords(sheet, number);
        return first;
    }

    bool check(ScriptedPrompter& script) {
        // Reset so that a row left by an earlier check cannot satisfy a later expectation; the
        // callback stores the row the check shows.
        shownRow = 0;
        return masters::CheckConversionRecords(sheet, framework, script,
                                               [this](int row) { shownRow = row; }, {});
    }

    bool save(ScriptedPrompter& script) {
        // The keys in `deleted` tell the save which stored records to remove, since those rows are
        // no longer in the grid.
        return masters::SaveConversionRecords(sheet, framework, deleted, script, {});
    }

    MemorySheet sheet;
    QList<ConversionTexts> deleted;
    int shownRow = 0;
};

ConversionTexts texts(const char* part, const char* name1, const char* spec1 = "",
                      const char* unitText = "") {
    return {QString::fromUtf8(part),
            QString::fromUtf8(name1),
            QString(),
            QString::fromUtf8(spec1),
            QString(),
            QString(),
            QString::fromUtf8(unitText)};
}

} // namespace

TEST_F(ConversionRecords, LoadShowsTheClassificationsRowsWhoseCodeTheMasterHas) {
    // Six rows are two records of three lines each; the second record starts at row 4.
    ASSERT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.text(1, partName), QStringLiteral("基礎"));
    EXPECT_EQ(sheet.text(4, partName), longPartName); // whole on its first line
    // Row 5 is the second line of record 2, so its part name is empty while its name column holds
    // that record's second name line.
    EXPECT_EQ(sheet.text(5, partName), QString());
    EXPECT_EQ(sheet.text(5, name), QStringLiteral("合板"));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(sheet.text(row, rowInRecord), QString::number(row));
    EXPECT_EQ(sheet.text(4, number), QStringLiteral("2"));
    EXPECT_EQ(sheet.text(1, editFlag), QStringLiteral("1"));
    EXPECT_EQ(sheet.text(2, ribcName), QStringLiteral("ポンプ打設"));
    EXPECT_EQ(sheet.text(1, ribcUnit), QStringLiteral("m3"));
    EXPECT_EQ(sheet.text(1, nameMaster), QStringLiteral("1"));
    EXPECT_EQ(sheet.text(1, code), QStringLiteral("C1"));
    // The loaded keys are the record's texts as stored for matching, for example unit M3 and
    // specification FC21, where the grid shows the texts as typed.
    EXPECT_EQ(
        masters::loadedKeys(sheet, 1),
        (ConversionTexts{QStringLiteral("基礎"), QStringLiteral("ｺﾝｸﾘｰﾄ"), QString(),
                         QStringLiteral("FC21"), QString(), QString(), QStringLiteral("M3")}));
    // Row 3 is the last line of record 1, where the separator falls.
    EXPECT_TRUE(sheet.isSeparated(3));
    EXPECT_EQ(sheet.shadeAt(3, ribcName), work::CodeShade::Coded);
    // On lines after the first the part name is protected, and the code is protected on every
    // line, so it can only come from the RIBC side.
    EXPECT_TRUE(sheet.isProtected(2, partName));
    EXPECT_TRUE(sheet.isProtected(1, code));
    EXPECT_FALSE(sheet.isProtected(1, partName));
    EXPECT_FALSE(sheet.isProtected(2, name));

    MemorySheet other;
    // Another classification of the same master fills its own grid with one three-line record.
    ASSERT_TRUE(masters::LoadConversionRecords(other, {2, 1}, {}));
    EXPECT_EQ(other.rowCount(), 3);
    EXPECT_EQ(other.text(1, partName), QStringLiteral("別マスタ"));
}

TEST_F(ConversionRecords, EditsSavedComeBackAtTheNextLoad) {
    EXPECT_FALSE(masters::HasChanges(sheet, false, {}));
    sheet.setText(1, name, QStringLiteral("生ｺﾝｸﾘｰﾄ"));
    work::markChanged(sheet, 1);
    // Taken before the removal, because `loadedKeys` reads the keys from row 4 of the grid.
    deleted.append(masters::loadedKeys(sheet, 4));
    // Rows 4 to 6 are all of record 2.
    work::removeRecords(sheet, 4, 6);
    addRecord(texts("ＡＢＣＤＥＦＧＨＩＪＫＬ", "型枠", "", "ｍ２"), QStringLiteral("C2"));
    EXPECT_TRUE(masters::HasChanges(sheet, true, {}));

    ScriptedPrompter script;
    ASSERT_TRUE(check(script));
    ASSERT_TRUE(save(script));
    // Each line holds the group, the code, the seven texts and then their key forms. The keys fold
    // width and case, so ＡＢＣＤＥＦＧＨＩＪＫＬ becomes ABCDEFGHIJKL and ｍ２ becomes M2. The NONE row
    // survives the save although the load never shows it.
    EXPECT_EQ(conversions(),
              QStringList({
                  QStringLiteral("1|C1|基礎|生ｺﾝｸﾘｰﾄ||Fc21|||ｍ3|基礎|生ｺﾝｸﾘｰﾄ||FC21|||M3|0"),
                  QStringLiteral(
                      "1|C2|ＡＢＣＤＥＦＧＨＩＪＫＬ|型枠|||||ｍ２|ABCDEFGHIJKL|型枠|||||M2|0"),
                  QStringLiteral("1|NONE|幽霊|||||||幽霊|||||||0"),
                  QStringLiteral("2|C3|外構|タイル|||||ｍ2|外構|ﾀｲﾙ|||||M2|0"),
              }));

    // After reloading, the new record sits at rows 4 to 6 in place of the removed one, and nothing
    // is marked as changed.
    ASSERT_TRUE(masters::LoadConversionRecords(sheet, framework, {}));
    ASSERT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.text(1, name), QStringLiteral("生ｺﾝｸﾘｰﾄ"));
    EXPECT_EQ(sheet.text(4, partName), QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬ"));
    EXPECT_FALSE(masters::HasChanges(sheet, false, {}));
}

TEST_F(ConversionRecords, AFailedSaveWritesNothing) {
    // The server rejects only the INSERT of the new record's name 拒否; the removal and the edit of
    // record 1 would succeed on their own.
    ASSERT_TRUE(test::TestServer::refuseWrites(
        data::masterConnection(), QStringLiteral("INSERT"), QStringLiteral("変換TBL"),
        QStringLiteral("NEW.R3_QUELMAR名称1 = '拒否'"), QStringLiteral("refused")));
    const QStringList before = conversions();
    deleted.append(masters::loadedKeys(sheet, 4));
    work::removeRecords(sheet, 4, 6);
    sheet.setText(1, name, QStringLiteral("変更"));
    work::markChanged(sheet, 1);
    addRecord(texts("壁", "拒否"), QStringLiteral("C2"));

    ScriptedPrompter script;
    script.expect({QStringLiteral("-2147217900 "), MessageAnswer::Ok, MessageIcon::Error,
                   std::nullopt, std::nullopt, true});
    EXPECT_FALSE(save(script));
    // The table is unchanged, so the removal and the edit were not kept even though only the
    // insert failed.
    EXPECT_EQ(conversions(), before);
    // The change mark stays on row 1, so saving again still writes that record.
    EXPECT_EQ(sheet.text(1, editFlag), QStringLiteral("2"));
}

TEST_F(ConversionRecords, RecordsOfBlanksAreNeverWritten) {
    // A loaded record blanked to spaces goes; a new one of spaces with a code is not written.
    for (int line = 0; line < 3; ++line)
        sheet.setText(4 + line, name, QString());
    // With only spaces in every text, loaded record 2 counts as blank and is deleted at the save.
    sheet.setText(4, partName, QStringLiteral("  "));
    sheet.setText(4, unit, QStringLiteral(" "));
    work::markChanged(sheet, 4);
    addRecord(texts(" ", "  ", " "), QStringLiteral("C2"));

    ScriptedPrompter script;
    ASSERT_TRUE(check(script));
    ASSERT_TRUE(save(script));
    // Only C1 and NONE remain in classification {1, 1}: the blanked record is gone and the new C2
    // record of spaces was never inserted.
    EXPECT_EQ(rows(QStringLiteral("SELECT R3_RIBCコード FROM 変換TBL WHERE R3_分類コード = 1 "
                                  "AND R3_グループコード = 1 ORDER BY R3_RIBCコード")),
              QStringList({QStringLiteral("C1"), QStringLiteral("NONE")}));
}

TEST_F(ConversionRecords, TheCheckShowsTheFailingRecordBeforeItSaysWhy) {
    {
        SCOPED_TRACE("a text without a code");
        const int first = addRecord(texts("新規", "名称"));
        ScriptedPrompter script;
        // The message numbers records, not rows: the record added at row 7 is record 3.
        script.expect({QStringLiteral("'3' 行目のRIBCｺｰﾄﾞが未入力です"), MessageAnswer::Ok,
                       MessageIcon::Warning});
        EXPECT_FALSE(check(script));
        EXPECT_EQ(shownRow, first);
        work::removeRecords(sheet, first, first);
    }
    {
        SCOPED_TRACE("the same keys in another width, case and spacing");
        // Spaces, full-width letters and case are folded before comparing, so these texts match
        // record 1's keys of 基礎, ｺﾝｸﾘｰﾄ, FC21 and M3.
        const int first =
            addRecord(texts("基 礎", "ｺﾝｸﾘｰﾄ ", "ｆｃ２１", "Ｍ３"), QStringLiteral("C1"));
        ScriptedPrompter script;
        script.expect({QStringLiteral("'3' 行目と '1' 行目が重複しています"), MessageAnswer::Ok,
                       MessageIcon::Warning});
        EXPECT_FALSE(check(script));
        // For a duplicate, the row shown is that of the earlier record, row 1, not the new one.
        EXPECT_EQ(shownRow, 1);
        work::removeRecords(sheet, first, first);
    }
    // Keys another classification holds are asked about; Cancel says nothing more.
    addRecord(texts("外構", "ﾀｲﾙ", "", "ｍ2"), QStringLiteral("C3"));
    // These keys are already stored under group 2 (外構), so the check asks before replacing that
    // row.
    const QString question = QStringLiteral(
        "'3' 行目の明細は、分類 '外構' で登録済みですが、置換してもよろしいですか？");
    {
        ScriptedPrompter script;
        script.expect(
            {question, MessageAnswer::Cancel, MessageIcon::Warning, MessageButtons::OkCancel});
        EXPECT_FALSE(check(script));
        EXPECT_EQ(shownRow, 7);
        // Cancel is the default answer, so confirming the replacement takes an explicit Ok.
        EXPECT_EQ(script.shown.value(0).defaultAnswer, MessageAnswer::Cancel);
    }
    {
        SCOPED_TRACE("a classification that is gone is named by its code");
        // With the group row deleted, the question names the group by its code, 2.
        run(QStringLiteral("DELETE FROM グループTBL WHERE R1_コード = 2"));
        ScriptedPrompter script;
        script.expect(QString(question).replace(QStringLiteral("外構"), QStringLiteral("2")),
                      MessageAnswer::Ok);
        EXPECT_TRUE(check(script));
        ASSERT_TRUE(save(script));
    }
    // After the replacement, C3 has a single row in master 1, and it is in group 1 with the text
    // as typed.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT R3_グループコード, R3_RIBCコード, R3_QUELMAR名称1 FROM 変換TBL "
                            "WHERE R3_分類コード = 1 AND R3_RIBCコード = 'C3'")),
        QStringList{QStringLiteral("1|C3|ﾀｲﾙ")});

    // A short grid never scrolls above its first row.
    EXPECT_EQ(masters::checkTopRow(4, 30), 1);
    // Near the end of the grid the top row is held back: row 280 of 300 gives 268, while row 40
    // stays 40.
    EXPECT_EQ(masters::checkTopRow(40, 300), 40);
    EXPECT_EQ(masters::checkTopRow(280, 300), 268);
}

TEST_F(ConversionRecords, TwoUsersMayEditDifferentClassificationsOfOneMaster) {
    const QString master = data::names::conversionMaster;
    actAs(2);
    // User 2 holds the lock of master 1, group 1, so that group is refused to user 1.
    ASSERT_TRUE(data::TakeLock(master, 71, QStringLiteral("1,1")));
    actAs(1);
    ScriptedPrompter script;
    script.expect({QStringLiteral("「躯体」 は他ﾕｰｻﾞｰが編集中です."), MessageAnswer::Ok,
                   MessageIcon::Information});
    EXPECT_EQ(masters::TakeConversionLock(1, 1, QStringLiteral("躯体"), std::nullopt, script),
              ConversionLock::Refused);
    EXPECT_TRUE(masters::ChooseNameMasterForEditing(1, script));
    // Another group of the same master is still free to user 1.
    EXPECT_EQ(masters::TakeConversionLock(1, 2, QStringLiteral("外構"), std::nullopt, script),
              ConversionLock::Taken);

    // The other master windows see the editor's record.
    actAs(3);
    // User 3's windows see user 1's lock on master 1 and report the master in use.
    script.expect(masters::lockmessage::nameMasterInUse);
    EXPECT_FALSE(masters::NameMasterIsFree(1, script));
    ASSERT_TRUE(data::TakeLock(master, 68, QStringLiteral("2")));
    actAs(1);
    script.expect(masters::lockmessage::nameMasterInUse);
    EXPECT_EQ(masters::TakeConversionLock(2, 1, QStringLiteral("躯体"), 2, script),
              ConversionLock::Refused);

    run(QStringLiteral("DELETE FROM 分類TBL WHERE R4_コード = 1"));
    script.expect(masters::nameMasterGone);
    // With master 1 deleted from 分類TBL, the take is refused with the message for a master that no
    // longer exists.
    EXPECT_EQ(masters::TakeConversionLock(1, 9999, QStringLiteral("分類未設定"), 2, script),
              ConversionLock::Refused);

    EXPECT_TRUE(masters::ReleaseConversionLock(script));
    // The release removes only user 1's locks: user 1 still sees user 2's lock, and user 2 sees
    // none held by others.
    EXPECT_EQ(data::IsLockedByOthers(master, 71, QString()), 1); // user 2's stays
    actAs(2);
    EXPECT_EQ(data::IsLockedByOthers(master, 71, QString()), 0);
}
