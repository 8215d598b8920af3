/*
 * Edits and saves the RIBC columns of work-grid records, each spanning rowsPerRecord rows. A
 * detail group runs from a row whose group-head number is 1 up to the row before the next head.
 * ClearCode and ApplyPickedEntry rewrite a whole group and mark its records changed.
 * CompareWithLoaded checks the RIBC columns against the loaded-value columns. SaveChanges writes
 * changed records to the work database and their conversions to the master database, both inside
 * transactions. After both commit, settle copies the saved values into the loaded columns.
 */
#include "work/CodeAssignment.h"

#include "data/Connections.h"
#include "data/UnitMap.h"
#include "masters/MasterSupport.h"
#include "text/TextUtil.h"
#include "work/WorkGrid.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace zelbor::work {

using namespace workcolumn;
using text::GetSrchKey;

namespace {

// The bind order must match updateRecord's appends: name master, code, the name lines, the
// specification lines and the unit. After those come the key's level and path numbers, which fill
// the eight 第n階層１ placeholders.
const QString updateWorkRecord = QStringLiteral(
    "UPDATE 変換ワークTBL SET RIBC分類コード = ?, RIBCコード = ?, RIBC細目名称１ = ?, "
    "RIBC細目名称２ = ?, RIBC細目名称３ = ?, RIBC摘要名称１ = ?, RIBC摘要名称２ = ?, "
    "RIBC摘要名称３ = ?, RIBC単位名称 = ? WHERE 階層コード１ = ? AND 第１階層１ = ? "
    "AND 第２階層１ = ? AND 第３階層１ = ? AND 第４階層１ = ? AND 第５階層１ = ? "
    "AND 第６階層１ = ? AND 第７階層１ = ? AND 第８階層１ = ?");

// Trailing blanks are trimmed on both sides before comparing, and the first matching RIBC unit is
// returned. A unit with no match comes back unchanged and untrimmed.
QString unitOf(const data::UnitMap& units, const QString& unit) {
    const QString wanted = text::trimTrailingBlanks(unit);
    for (const auto& [quelmar, ribc] : units.pairs()) {
        if (text::trimTrailingBlanks(quelmar) == wanted)
            return ribc;
    }
    return unit;
}

bool isGroupHead(const RecordSheet& sheet, int row) {
    return leadingNumber(sheet.text(row, groupHead)) == 1;
}

// Clamped to the qint16 range, so an oversized value such as 40000 becomes 32767 instead of
// wrapping around.
qint16 nameMasterOf(const RecordSheet& sheet, int row) {
    return static_cast<qint16>(
        std::clamp(leadingNumber(sheet.text(row, nameMaster)), -32768, 32767));
}

// The QUELMAR texts of a record as 変換TBL holds them: 部位名, 名称1, 名称2, 摘要1 to 3, 単位.
std::array<QString, 7> quelmarTextsOf(const RecordSheet& sheet, int r) {
    return {sheet.text(r, partName),
            sheet.text(r, name),
            sheet.text(r + 1, name),
            sheet.text(r, specification),
            sheet.text(r + 1, specification),
            sheet.text(r + 2, specification),
            sheet.text(r, unit)};
}

bool updateRecord(QSqlQuery& update, const RecordSheet& sheet, int r) {
    QVariantList values{nameMasterOf(sheet, r), sheet.text(r, code)};
    for (int line = 0; line < rowsPerRecord; ++line)
        values.append(sheet.text(r + line, ribcName));
    for (int line = 0; line < rowsPerRecord; ++line)
        values.append(sheet.text(r + line, ribcSpecification));
    values.append(sheet.text(r, ribcUnit));
    const data::HierarchyKey key = recordKey(sheet, r);
    values.append(key.level);
    for (const qint16 number : key.path)
        values.append(number);
    return data::workConnection().run(update, values);
}

// Once saved, a record is unchanged again and what was saved is what it was loaded with.
void settle(RecordSheet& sheet, int r) {
    for (int line = 0; line < rowsPerRecord; ++line) {
        sheet.setText(r + line, loadedName, sheet.text(r + line, ribcName));
        sheet.setText(r + line, loadedSpecification, sheet.text(r + line, ribcSpecification));
    }
    sheet.setText(r, loadedUnit, sheet.text(r, ribcUnit));
    sheet.setText(r, loadedNameMaster, sheet.text(r, nameMaster));
    sheet.setText(r, loadedCode, sheet.text(r, code));
    sheet.setText(r, editFlag, editflag::unchanged);
}

// Only a record's first line (row-in-record "1") qualifies, so each changed record is listed once.
bool isChangedRecord(const RecordSheet& sheet, int row) {
    return sheet.text(row, rowInRecord) == QLatin1String("1") &&
           sheet.text(row, editFlag) == editflag::changed;
}

// Shows the failing connection's errors after both transactions were rolled back.
bool giveUp(data::Connection& failing) {
    // The errors are taken before the rollbacks and put back after them. The report then shows the
    // failure that triggered the give-up, not whatever the rollbacks leave on the connection.
    const QList<data::DbError> errors = failing.errors();
    data::workConnection().rollback();
    data::masterConnection().rollback();
    failing.clearErrors();
    for (const data::DbError& error : errors)
        failing.addError(error);
    data::ReportDatabaseErrors(failing);
    return false;
}

} // namespace

// Walks up from row to the nearest head to find first; first stays 0 when no head exists down to
// row 1. It then walks down from the row (or the row after it, if it is a head) to the next head
// or past the last data row. Example: with heads at rows 1 and 7, row 4 gives first 1 and last 6.
DetailGroup FindDetailGroup(const RecordSheet& sheet, int row) {
    DetailGroup group;
    for (int r = row; r >= 1; --r) {
        if (isGroupHead(sheet, r)) {
            group.first = r;
            break;
        }
    }
    const int lastRow = sheet.lastDataRow();
    int r = isGroupHead(sheet, row) ? row + 1 : row;
    while (r <= lastRow && !isGroupHead(sheet, r))
        ++r;
    group.last = r - 1;
    return group;
}

// Name master, code and unit are compared on the first line only, while names and specifications
// are compared on every line. The loops stop at the first difference. A record is never unmarked
// here, so an earlier change survives.
void CompareWithLoaded(RecordSheet& sheet, int firstRow) {
    const auto differs = [&](int row, int column, int loadedColumn) {
        return sheet.text(row, column) != sheet.text(row, loadedColumn);
    };
    bool changed =
        differs(firstRow, nameMaster, loadedNameMaster) || differs(firstRow, code, loadedCode);
    for (int line = 0; line < rowsPerRecord && !changed; ++line)
        changed = differs(firstRow + line, ribcName, loadedName);
    for (int line = 0; line < rowsPerRecord && !changed; ++line)
        changed = differs(firstRow + line, ribcSpecification, loadedSpecification);
    if (changed || differs(firstRow, ribcUnit, loadedUnit))
        markChanged(sheet, firstRow);
}

// An empty sheet, or a row outside any group, changes nothing and still counts as success.
bool ClearCode(RecordSheet& sheet, int activeRow) {
    if (sheet.rowCount() == 0)
        return true;
    const DetailGroup group = FindDetailGroup(sheet, activeRow);
    if (group.first == 0)
        return true;
    // Loaded before any cell is touched, so a read failure leaves the sheet as it was.
    const auto units = data::UnitMap::load(data::masterConnection());
    if (!units) {
        data::ReportDatabaseErrors(data::masterConnection());
        return false;
    }
    sheet.setText(group.first, nameMaster, QString());
    sheet.setText(group.first, code, QString());
    // Every row of the group is reset, not only the first line of each record.
    for (int row = group.first; row <= group.last; ++row) {
        sheet.setText(row, ribcName, sheet.text(row, name));
        sheet.setText(row, ribcSpecification, sheet.text(row, specification));
        sheet.setText(row, ribcUnit, unitOf(*units, sheet.text(row, unit)));
    }
    // Compared only once the whole group is rewritten; a record changed before stays changed,
    // or its earlier change would never be saved.
    for (int row = group.first; row <= group.last; row += rowsPerRecord)
        CompareWithLoaded(sheet, row);
    workRecordStyle().paintRecords(sheet, group.first, group.last, false);
    return true;
}

bool ApplyPickedEntry(RecordSheet& sheet, int activeRow, const std::optional<PickedEntry>& entry,
                      Prompter& prompter) {
    const DetailGroup group = FindDetailGroup(sheet, activeRow);
    // This check runs before the entry is tested, so a group with a breakdown warns even when
    // nothing was picked.
    if (group.first > 0 && sheet.text(group.first, breakdownParent) == QLatin1String("1")) {
        prompter.inform(QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"),
                        MessageIcon::Warning, QStringLiteral("確認"));
        return false;
    }
    if (group.first == 0 || !entry)
        return false;
    writeRibcSide(sheet, group.first, *entry);
    // The head record keeps what writeRibcSide wrote. Every later row loses each column numbered
    // from ribcName through code.
    for (int row = group.first + rowsPerRecord; row <= group.last; ++row) {
        for (int column = ribcName; column <= code; ++column)
            sheet.setText(row, column, QString());
    }
    // Every record of the group is marked changed without comparing against loaded values.
    for (int row = group.first; row <= group.last; row += rowsPerRecord)
        markChanged(sheet, row);
    workRecordStyle().paintRecords(sheet, group.first, group.last, true);
    return true;
}

bool SaveChanges(RecordSheet& sheet, const Progress& progress) {
    const int lastRow = sheet.lastDataRow();
    QList<int> changed;
    // Changed records are gathered first, so no transaction is opened when nothing changed.
    for (int row = 1; row <= lastRow; ++row) {
        if (isChangedRecord(sheet, row))
            changed.append(row);
    }
    if (changed.isEmpty())
        return true;

    data::Connection& work = data::workConnection();
    data::Connection& master = data::masterConnection();
    // Both transactions are open before the first write. Any later failure therefore rolls back
    // both databases through giveUp.
    if (!work.transaction())
        return giveUp(work);
    if (!master.transaction())
        return giveUp(master);
    auto update = work.prepare(updateWorkRecord);
    if (!update)
        return giveUp(work);
    progress.setValue(0, lastRow);
    for (const int row : changed) {
        if (!updateRecord(*update, sheet, row))
            return giveUp(work);
        // Only records with a non-blank code are registered in 変換TBL. A blank code still updates
        // 変換ワークTBL.
        if (!text::isBlank(sheet.text(row, code)) && !RegisterConversion(sheet, row))
            return giveUp(master);
        progress.setValue(row, lastRow);
    }
    if (!work.commit())
        return giveUp(work);
    if (!master.commit())
        return giveUp(master);
    // settle runs only after both commits. A failure at any earlier step leaves every record
    // marked changed, ready for another save.
    for (const int row : changed)
        settle(sheet, row);
    progress.setValue(lastRow, lastRow);
    return true;
}

// A blank code registers nothing and counts as success.
bool RegisterConversion(const RecordSheet& sheet, int firstRow) {
    const QString codeText = sheet.text(firstRow, code);
    if (text::isBlank(codeText))
        return true;
    const std::array<QString, 7> texts = quelmarTextsOf(sheet, firstRow);
    std::array<QString, 7> keys;
    for (int i = 0; i < 7; ++i)
        keys[i] = GetSrchKey(texts[i]);
    const qint16 master = nameMasterOf(sheet, firstRow);
    // The seven search keys are folded into the values bound to masters::conversionKeysMatch: the
    // name master, part and name keys joined, the three specification keys joined, and the unit
    // key.
    const QVariantList match{master, keys[0] + keys[1] + keys[2], keys[3] + keys[4] + keys[5],
                             keys[6]};

    data::Connection& connection = data::masterConnection();
    auto found = connection.select(
        QStringLiteral("SELECT 変換TBL.R3_RIBCコード FROM 変換TBL INNER JOIN 名称TBL "
                       "ON 名称TBL.R2_RIBCコード = 変換TBL.R3_RIBCコード WHERE ") +
            masters::conversionKeysMatch,
        match);
    if (!found)
        return false;
    const std::optional<QVariant> foundCode =
        found->next() ? std::optional(found->value(0)) : std::nullopt;
    // Checked separately from next(), so a failed fetch is not mistaken for "no matching row".
    const bool readFailed = found->lastError().isValid();
    found->finish();
    if (readFailed)
        return false;
    // An existing row is updated where the match keys and the found code both agree. The values
    // are bound as name master, code, the seven texts, the four match values, then the found code.
    if (foundCode) {
        QVariantList values{master, codeText};
        for (const QString& text : texts)
            values.append(text);
        values << match << *foundCode;
        return connection.execute(
            QStringLiteral("UPDATE 変換TBL SET R3_分類コード = ?, R3_RIBCコード = ?, "
                           "R3_QUELMAR部位名 = ?, R3_QUELMAR名称1 = ?, R3_QUELMAR名称2 = ?, "
                           "R3_QUELMAR摘要1 = ?, R3_QUELMAR摘要2 = ?, R3_QUELMAR摘要3 = ?, "
                           "R3_QUELMAR単位 = ? WHERE ") +
                masters::conversionKeysMatch + QStringLiteral(" AND R3_RIBCコード = ?"),
            values);
    }
    auto classification = connection.select(
        QStringLiteral("SELECT R2_グループコード FROM 名称TBL WHERE R2_RIBCコード = ?"),
        {codeText});
    if (!classification)
        return false;
    // A code absent from 名称TBL adds no row, and the call succeeds unless the read itself failed.
    if (!classification->next())
        return !classification->lastError().isValid();
    const qint16 group = text::NullToInt(classification->value(0));
    classification->finish();
    // The values follow the INSERT column list: seven keys, name master, code, seven texts, the
    // group code, then output order 0.
    QVariantList values;
    for (const QString& key : keys)
        values.append(key);
    values << master << codeText;
    for (const QString& text : texts)
        values.append(text);
    values << group << 0;
    return connection.execute(
        QStringLiteral("INSERT INTO 変換TBL (R3_QUELMAR部位名2, R3_QUELMAR名称12, "
                       "R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, R3_QUELMAR摘要32, "
                       "R3_QUELMAR単位2, R3_分類コード, R3_RIBCコード, R3_QUELMAR部位名, "
                       "R3_QUELMAR名称1, R3_QUELMAR名称2, R3_QUELMAR摘要1, R3_QUELMAR摘要2, "
                       "R3_QUELMAR摘要3, R3_QUELMAR単位, R3_グループコード, R3_出力順) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values);
}

} // namespace zelbor::work
