/*
 * Loads one group's conversion rows of the master database into the editor's sheet, checks the
 * edited records and saves them back in one transaction. Each database row becomes a record: its
 * texts fill the typed cells, its RIBC names and codes fill the RIBC side, and its stored key
 * columns are kept in the record's loaded-key cells next to an edit flag. The flag is empty for a
 * new record and unchanged or changed for a loaded one. Together with the record's texts it
 * decides what HasChanges reports, which records the check looks at, and what the save deletes and
 * inserts. Saving deletes rows by search keys built from the texts with searchKeys, then inserts
 * them again.
 */
#include "masters/ConversionRecords.h"

#include "data/Connections.h"
#include "masters/MasterSupport.h"
#include "text/TextUtil.h"
#include "work/RecordEditing.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace zelbor::masters {

using namespace convcolumn;
using work::EditableSheet;
using work::RecordSheet;
using work::rowsPerRecord;

namespace {

// The seven texts of a record, in recordTexts' order: part name, two names, three specifications
// and the unit. The key and text columns of all three statements follow the same order.
constexpr int textCount = 7;

// The first 7 columns are the stored search keys, the next 7 the texts, then 3 RIBC names, 3
// specifications, the unit, the RIBC code and the classification code; readRows reads them by
// position in that order. The first parameter is the group code, the second the classification
// code, and COALESCE makes missing texts sort as empty.
const QString selectRecords = QStringLiteral(
    "SELECT 変換TBL.R3_QUELMAR部位名2, 変換TBL.R3_QUELMAR名称12, 変換TBL.R3_QUELMAR名称22, "
    "変換TBL.R3_QUELMAR摘要12, 変換TBL.R3_QUELMAR摘要22, 変換TBL.R3_QUELMAR摘要32, "
    "変換TBL.R3_QUELMAR単位2, 変換TBL.R3_QUELMAR部位名, 変換TBL.R3_QUELMAR名称1, "
    "変換TBL.R3_QUELMAR名称2, 変換TBL.R3_QUELMAR摘要1, 変換TBL.R3_QUELMAR摘要2, "
    "変換TBL.R3_QUELMAR摘要3, 変換TBL.R3_QUELMAR単位, 名称TBL.R2_細目名称1, "
    "名称TBL.R2_細目名称2, 名称TBL.R2_細目名称3, 名称TBL.R2_摘要名称1, 名称TBL.R2_摘要名称2, "
    "名称TBL.R2_摘要名称3, 名称TBL.R2_単位名称, 名称TBL.R2_RIBCコード, 名称TBL.R2_分類コード "
    "FROM グループTBL INNER JOIN 変換TBL ON グループTBL.R1_コード = 変換TBL.R3_グループコード "
    "INNER JOIN 名称TBL ON 変換TBL.R3_分類コード = 名称TBL.R2_分類コード "
    "AND 変換TBL.R3_RIBCコード = 名称TBL.R2_RIBCコード "
    "WHERE グループTBL.R1_コード = ? AND 名称TBL.R2_分類コード = ? "
    "ORDER BY COALESCE(変換TBL.R3_QUELMAR部位名, ''), COALESCE(変換TBL.R3_QUELMAR名称1, ''), "
    "COALESCE(変換TBL.R3_QUELMAR名称2, ''), COALESCE(変換TBL.R3_QUELMAR摘要1, ''), "
    "COALESCE(変換TBL.R3_QUELMAR摘要2, ''), COALESCE(変換TBL.R3_QUELMAR摘要3, ''), "
    "COALESCE(変換TBL.R3_QUELMAR単位, '')");

// Matches the seven key columns and R3_分類コード only; the group code is not in the condition, so a
// matching row is deleted whichever group it is in.
const QString deleteByKeys =
    QStringLiteral("DELETE FROM 変換TBL WHERE R3_QUELMAR部位名2 = ? AND R3_QUELMAR名称12 = ? "
                   "AND R3_QUELMAR名称22 = ? AND R3_QUELMAR摘要12 = ? AND R3_QUELMAR摘要22 = ? "
                   "AND R3_QUELMAR摘要32 = ? AND R3_QUELMAR単位2 = ? AND R3_分類コード = ?");

// Eighteen values in this order: 7 keys, classification code, RIBC code, 7 texts, group code and
// output order; SaveConversionRecords builds its list to match.
const QString insertRecord = QStringLiteral(
    "INSERT INTO 変換TBL (R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, "
    "R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, R3_分類コード, "
    "R3_RIBCコード, R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, "
    "R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, R3_グループコード, R3_出力順) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// One conversion row as the statement gives it: the keys, the texts, the RIBC side.
struct Row {
    // The stored search-key columns, kept so the save can delete this row by them later.
    ConversionTexts keys;
    ConversionTexts texts;
    std::array<QString, 3> ribcNames;
    std::array<QString, 3> ribcSpecifications;
    QString ribcUnit;
    QString code;
    qint16 nameMaster = 0;
};

// Binds edited.classification to the group code and edited.master to the classification code.
// Returns nullopt when the query cannot run or fails partway, so a half-read list is never loaded.
std::optional<QList<Row>> readRows(const EditedClassification& edited) {
    auto query =
        data::masterConnection().select(selectRecords, {edited.classification, edited.master});
    if (!query)
        return std::nullopt;
    QList<Row> rows;
    while (query->next()) {
        Row row;
        int field = 0;
        for (QString& key : row.keys)
            key = query->value(field++).toString();
        for (QString& text : row.texts)
            text = query->value(field++).toString();
        for (QString& name : row.ribcNames)
            name = query->value(field++).toString();
        for (QString& specification : row.ribcSpecifications)
            specification = query->value(field++).toString();
        row.ribcUnit = query->value(field++).toString();
        row.code = query->value(field++).toString();
        row.nameMaster = text::NullToInt(query->value(field));
        rows.append(row);
    }
    if (query->lastError().isValid())
        return std::nullopt;
    return rows;
}

// 部位 stands whole on the first line after a load; 名称 on lines 1 and 2, 摘要 on 1 to 3.
void fillRecord(EditableSheet& sheet, int first, const Row& row) {
    const ConversionTexts& t = row.texts;
    sheet.setText(first, partName, t[0]);
    sheet.setText(first, name, t[1]);
    sheet.setText(first + 1, name, t[2]);
    for (int line = 0; line < rowsPerRecord; ++line) {
        sheet.setText(first + line, specification, t[3 + line]);
        sheet.setText(first + line, ribcName, row.ribcNames[line]);
        sheet.setText(first + line, ribcSpecification, row.ribcSpecifications[line]);
        // Numbers the lines from 1, which is the form the editing commands read back from this
        // column.
        sheet.setText(first + line, rowInRecord, QString::number(line + 1));
    }
    sheet.setText(first, unit, t[6]);
    sheet.setText(first, ribcUnit, row.ribcUnit);
    sheet.setText(first, nameMaster, QString::number(row.nameMaster));
    sheet.setText(first, code, row.code);
    // The keys are kept as the database gave them, so the save can still find and delete this row
    // after its texts are edited.
    for (int i = 0; i < textCount; ++i)
        sheet.setText(first, firstLoadedKey + i, row.keys[i]);
    // A row whose keys are all blank is taken as new, with an empty flag, like a record added in
    // the editor; any other row is unchanged until it is edited.
    sheet.setText(first, editFlag, allBlank(row.keys) ? QString() : work::editflag::unchanged);
}

QString joined(const ConversionTexts& texts) {
    QString all;
    for (const QString& text : texts)
        all += text;
    return all;
}

QString flagOf(const RecordSheet& sheet, int first) {
    return text::TrimSpaces(sheet.text(first, editFlag));
}

bool isLoaded(const RecordSheet& sheet, int first) {
    // Unchanged and changed flags both mean the record came from the database.
    return !flagOf(sheet, first).isEmpty();
}

// A record the save writes: new or changed, with a text.
bool isToBeWritten(const RecordSheet& sheet, int first) {
    // Changed records and new ones with text are written. A loaded record emptied of text is
    // deleted by the save instead, and a blank new record is skipped.
    return flagOf(sheet, first) != work::editflag::unchanged &&
           !allBlank(recordTexts(sheet, first));
}

// The joined name keys, specification keys and unit key, as the code assignment meets them.
QString matchKey(const ConversionTexts& keys) {
    // The newlines keep the three groups apart, so text moving from one group to another makes a
    // different key. Within a group only the joined text counts, as in matchValues: part "A" with
    // name "B" matches part "AB" with an empty name.
    return keys[0] + keys[1] + keys[2] + QLatin1Char('\n') + keys[3] + keys[4] + keys[5] +
           QLatin1Char('\n') + keys[6];
}

QVariantList matchValues(const ConversionTexts& keys) {
    // The three values conversionKeysMatch is bound with, after the classification code.
    return {keys[0] + keys[1] + keys[2], keys[3] + keys[4] + keys[5], keys[6]};
}

// The classification of another row of the name master with the same keys: its name, else its
// code; nullopt when there is none. An error leaves the answer empty and is told by the caller.
struct OtherClassification {
    bool failed = false;
    std::optional<QString> name;
};

OtherClassification findOtherClassification(const ConversionTexts& keys,
                                            const EditedClassification& edited) {
    // Binds the classification code, the three matched values, and then the group to leave out. A
    // row with no group counts as another group.
    QVariantList values{edited.master};
    values << matchValues(keys) << edited.classification;
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT 変換TBL.R3_グループコード, グループTBL.R1_名称 FROM 変換TBL "
                       "LEFT JOIN グループTBL ON グループTBL.R1_コード = 変換TBL.R3_グループコード "
                       "WHERE ") +
            conversionKeysMatch +
            QStringLiteral(" AND (R3_グループコード IS NULL OR R3_グループコード <> ?) "
                           "ORDER BY R3_グループコード"),
        values);
    if (!query)
        return {true, std::nullopt};
    // With no row the answer is "none", unless stepping through the rows failed, which sets
    // failed.
    if (!query->next())
        return {query->lastError().isValid(), std::nullopt};
    const QVariant group = query->value(0);
    const QVariant name = query->value(1);
    // Prefers the joined group's name, then the bare group code, then an empty text. Each of these
    // still makes a found answer, so the caller asks.
    if (!name.isNull())
        return {false, name.toString()};
    return {false, group.isNull() ? QString() : group.toString()};
}

QString recordNumber(const RecordSheet& sheet, int first) {
    return sheet.text(first, number);
}

struct Checked {
    int first = 0;
    ConversionTexts texts;
    QString key;
};

bool failCheck(int row, const QString& message, Prompter& prompter,
               const std::function<void(int)>& showRecord) {
    // Shows the record before any message. With an empty message it only shows the record, which
    // is how a declined question ends. Always returns false so callers can return its result
    // directly.
    if (showRecord)
        showRecord(row);
    if (!message.isEmpty())
        prompter.inform(message, MessageIcon::Warning);
    return false;
}

} // namespace

ConversionTexts recordTexts(const RecordSheet& sheet, int firstRow) {
    // The part name comes whole from partNameOf, over both of its lines.
    return {work::partNameOf(sheet, firstRow),
            sheet.text(firstRow, name),
            sheet.text(firstRow + 1, name),
            sheet.text(firstRow, specification),
            sheet.text(firstRow + 1, specification),
            sheet.text(firstRow + 2, specification),
            sheet.text(firstRow, unit)};
}

ConversionTexts searchKeys(const ConversionTexts& texts) {
    ConversionTexts keys;
    // Turns each text into its search key; these keys are what the save stores, deletes by and
    // compares.
    for (int i = 0; i < textCount; ++i)
        keys[i] = text::GetSrchKey(texts[i]);
    return keys;
}

ConversionTexts loadedKeys(const RecordSheet& sheet, int firstRow) {
    ConversionTexts keys;
    for (int i = 0; i < textCount; ++i)
        keys[i] = sheet.text(firstRow, firstLoadedKey + i);
    return keys;
}

bool allBlank(const ConversionTexts& texts) {
    return text::isBlank(joined(texts));
}

std::optional<int> typedBytes(int line, int column) {
    switch (column) {
    case partName:
        return line == 0 ? std::optional(partNameBytes) : std::nullopt;
    case name:
        return line < 2 ? std::optional(nameBytes) : std::nullopt;
    case specification:
        return specificationBytes;
    case unit:
        return line == 0 ? std::optional(unitBytes) : std::nullopt;
    default:
        return std::nullopt;
    }
}

const work::RecordStyle& conversionRecordStyle() {
    // Built once, on the first call, and shared by load, paste and insert.
    static const work::RecordStyle style({{0, 2, number, number},
                                          {1, 2, partName, partName},
                                          {2, 2, name, name},
                                          {1, 2, unit, unit},
                                          {0, 2, ribcName, code}},
                                         {{0, 2, number, number},
                                          {1, 2, partName, partName},
                                          {2, 2, name, name},
                                          {1, 2, unit, unit},
                                          {0, 2, ribcName, count}});
    return style;
}

bool LoadConversionRecords(EditableSheet& sheet, const EditedClassification& edited,
                           const Progress& progress) {
    // The sheet is emptied first, so a failed read leaves it empty rather than showing the
    // previous group.
    sheet.setRowCount(0);
    const auto rows = readRows(edited);
    if (!rows)
        return false;
    const int count = static_cast<int>(rows->size());
    // Sized before filling; record i starts at row i * rowsPerRecord + 1, so with 3 rows per
    // record, record 0 starts at row 1 and record 1 at row 4.
    sheet.setRowCount(count * rowsPerRecord);
    progress.setValue(0, count);
    for (int i = 0; i < count; ++i) {
        fillRecord(sheet, i * rowsPerRecord + 1, (*rows)[i]);
        progress.setValue(i + 1, count);
    }
    conversionRecordStyle().dress(sheet, 1, sheet.rowCount());
    work::renumberRecords(sheet, number);
    return true;
}

bool HasChanges(const RecordSheet& sheet, bool recordsDeleted, const Progress& progress) {
    // Deletions count even when no records are left in the sheet.
    if (recordsDeleted)
        return true;
    const QList<int> records = work::recordStartsIn(sheet, 1, sheet.rowCount());
    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i) {
        progress.setValue(i + 1, count);
        const int first = records[i];
        const QString flag = flagOf(sheet, first);
        // Changed records and new records with text count as changes; unchanged loaded records and
        // blank new ones do not.
        if (flag == work::editflag::changed)
            return true;
        if (flag.isEmpty() && !allBlank(recordTexts(sheet, first)))
            return true;
    }
    return false;
}

bool CheckConversionRecords(const RecordSheet& sheet, const EditedClassification& edited,
                            Prompter& prompter, const std::function<void(int)>& showRecord,
                            const Progress& progress) {
    // Every record is indexed by its match key before any check, so a duplicate is found whether
    // it lies before or after the record checked.
    QList<Checked> records;
    QHash<QString, QList<int>> byKey; // indices into records, in grid order
    for (const int first : work::recordStartsIn(sheet, 1, sheet.rowCount())) {
        const ConversionTexts texts = recordTexts(sheet, first);
        const QString key = matchKey(searchKeys(texts));
        byKey[key].append(static_cast<int>(records.size()));
        records.append({first, texts, key});
    }
    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i) {
        progress.setValue(i + 1, count);
        const Checked& record = records[i];
        const QString n = recordNumber(sheet, record.first);
        const bool blank = allBlank(record.texts);
        // Any record with text needs a RIBC code, loaded or not; the message names the record by
        // its number.
        if (!blank && text::isBlank(sheet.text(record.first, code)))
            return failCheck(record.first,
                             QStringLiteral("'") + n +
                                 QStringLiteral("' 行目のRIBCｺｰﾄﾞが未入力です"),
                             prompter, showRecord);
        // Blank and unchanged records are not checked further, because the save does not write
        // them.
        if (blank || flagOf(sheet, record.first) == work::editflag::unchanged)
            continue;
        // Fails on the first other record with the same key, in grid order, and shows that one.
        for (const int other : byKey.value(record.key)) {
            if (other == i)
                continue;
            const int m = records[other].first;
            return failCheck(m,
                             QStringLiteral("'") + n + QStringLiteral("' 行目と '") +
                                 recordNumber(sheet, m) + QStringLiteral("' 行目が重複しています"),
                             prompter, showRecord);
        }
        // Asks the database whether the same keys are already stored under another group.
        const OtherClassification other = findOtherClassification(searchKeys(record.texts), edited);
        if (other.failed) {
            prompter.inform(databaseErrorText(data::masterConnection(), QStringLiteral(" ")),
                            MessageIcon::Error);
            return false;
        }
        if (!other.name)
            continue;
        const Message question{
            QStringLiteral("'") + n + QStringLiteral("' 行目の明細は、分類 '") + *other.name +
                QStringLiteral("' で登録済みですが、置換してもよろしいですか？"),
            MessageIcon::Warning, MessageButtons::OkCancel, MessageAnswer::Cancel};
        // Declining stops the check at this record, showing it with no further message.
        if (prompter.ask(question) != MessageAnswer::Ok)
            return failCheck(record.first, QString(), prompter, showRecord);
    }
    return true;
}

int checkTopRow(int row, int rowCount) {
    // Traced: with 100 rows, row 90 gives 68 and row 50 gives 50; with 20 rows, any row gives 1.
    return std::max(row > rowCount - 33 ? rowCount - 32 : row, 1);
}

bool SaveConversionRecords(const RecordSheet& sheet, const EditedClassification& edited,
                           const QList<ConversionTexts>& deleted, Prompter& prompter,
                           const Progress& progress) {
    data::Connection& connection = data::masterConnection();
    const auto fail = [&] {
        // Reads the error text before the rollback, which could replace it.
        const QString message = databaseErrorText(connection, QStringLiteral(" "));
        connection.rollback();
        prompter.inform(message, MessageIcon::Error);
        return false;
    };
    const QList<int> records = work::recordStartsIn(sheet, 1, sheet.rowCount());
    QList<ConversionTexts> gone = deleted;
    // Loaded records whose texts were all cleared are deleted as well, by their loaded keys.
    for (const int first : records) {
        if (isLoaded(sheet, first) && allBlank(recordTexts(sheet, first)))
            gone.append(loadedKeys(sheet, first));
    }

    if (!connection.transaction())
        return fail();
    // The classification code must still exist. When it is gone without a database error, nothing
    // is written and the person is shown nameMasterGone.
    if (!connection.scalar(QStringLiteral("SELECT 1 FROM 分類TBL WHERE R4_コード = ?"),
                           {edited.master})) {
        if (!connection.errors().isEmpty())
            return fail();
        connection.rollback();
        prompter.inform(nameMasterGone, MessageIcon::Information);
        return false;
    }
    // Both statements are prepared once and run for each row.
    auto remove = connection.prepare(deleteByKeys);
    auto insert = connection.prepare(insertRecord);
    if (!remove || !insert)
        return fail();
    const auto removeRows = [&](const ConversionTexts& keys) {
        // The keys, then edited.master: the eight placeholders of deleteByKeys.
        QVariantList values(keys.begin(), keys.end());
        values.append(edited.master);
        return connection.run(*remove, values);
    };
    // Deletions run first, and they stand or fall with the inserts in this one transaction.
    for (const ConversionTexts& keys : gone) {
        if (!removeRows(keys))
            return fail();
    }
    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; ++i) {
        progress.setValue(i + 1, count);
        const int first = records[i];
        if (!isToBeWritten(sheet, first))
            continue;
        const ConversionTexts texts = recordTexts(sheet, first);
        const ConversionTexts keys = searchKeys(texts);
        // Removes the row as it was loaded, and any row already holding the new keys in any group,
        // which is the replacement the check asked about, so the insert does not duplicate a row.
        if (!removeRows(searchKeys(loadedKeys(sheet, first))) || !removeRows(keys))
            return fail();
        QVariantList values(keys.begin(), keys.end());
        // Same order as insertRecord: keys, classification code, RIBC code, texts, group code,
        // then 0 for the output order.
        values << edited.master << sheet.text(first, code);
        values.append(QVariantList(texts.begin(), texts.end()));
        values << edited.classification << 0;
        if (!connection.run(*insert, values))
            return fail();
    }
    // Nothing is kept unless the commit succeeds; a failure rolls back every delete and insert.
    if (!connection.commit())
        return fail();
    return true;
}

} // namespace zelbor::masters
