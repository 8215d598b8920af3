/*
 * Copies one name master's conversion rows into another and deletes a name master with all its
 * rows, on masterConnection. LinkNameMasters checks the chosen pair, asks about common masters and
 * takes the linking lock on both codes. copyBetween then reads the target's 名称TBL texts by code
 * and the source's conversion rows joined with their texts, and copyRows inserts the fitting ones
 * in one transaction. DeleteNameMaster confirms, takes the deleting lock, removes the master's
 * rows from three tables in one transaction and releases the lock. Progress runs to 30 for the
 * reads and from 30 to 100 across the source rows.
 */
#include "masters/MasterLinkage.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/MasterLocks.h"
#include "masters/MasterSupport.h"
#include "text/TextUtil.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>

namespace zelbor::masters {
namespace {

constexpr int nameTextCount = 7; // three detail names, three specification names, the unit
using NameTexts = std::array<QString, nameTextCount>;

// A conversion row of the source with the 名称TBL texts of its code.
struct SourceRow {
    // The source code's seven 名称TBL texts; fits compares them with the target's texts for the same
    // code.
    NameTexts names;
    std::array<QString, 7> keys; // 部位名2, 名称12, 名称22, 摘要12, 摘要22, 摘要32, 単位2
    QString code;                // R3_RIBCコード
    std::array<QString, 7> texts; // 部位名, 名称1, 名称2, 摘要1, 摘要2, 摘要3, 単位
    // Kept as a QVariant so a NULL can be told apart; copyRows skips rows whose classification is
    // NULL.
    QVariant classification;      // R3_グループコード, may be NULL
};

const QString nameTextColumns =
    QStringLiteral("R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_摘要名称1, R2_摘要名称2, "
                   "R2_摘要名称3, R2_単位名称");

// Maps each RIBC code of the target master to its seven name texts; if one code appears twice, the
// later row replaces the earlier in the hash. nullopt only when the select fails.
std::optional<QHash<QString, NameTexts>> readTargetEntries(qint16 target) {
    auto query =
        data::masterConnection().select(QStringLiteral("SELECT R2_RIBCコード, ") + nameTextColumns +
                                            QStringLiteral(" FROM 名称TBL WHERE "
                                                           "R2_分類コード = ?"),
                                        {target});
    if (!query)
        return std::nullopt;
    QHash<QString, NameTexts> entries;
    while (query->next()) {
        NameTexts texts;
        for (int i = 0; i < nameTextCount; ++i)
            texts[i] = query->value(1 + i).toString();
        entries.insert(query->value(0).toString(), texts);
    }
    return entries;
}

// The INNER JOIN drops conversion rows whose code has no 名称TBL entry in the source master, so such
// rows are never copied. The column counter below walks the select list in order: names 0 to 6,
// keys 7 to 13, code 14, texts 15 to 21, classification 22.
std::optional<QList<SourceRow>> readSourceRows(qint16 source) {
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT ") + nameTextColumns +
            QStringLiteral(
                ", 変換TBL.R3_QUELMAR部位名2, 変換TBL.R3_QUELMAR名称12, 変換TBL.R3_QUELMAR名称22, "
                "変換TBL.R3_QUELMAR摘要12, 変換TBL.R3_QUELMAR摘要22, 変換TBL.R3_QUELMAR摘要32, "
                "変換TBL.R3_QUELMAR単位2, 変換TBL.R3_RIBCコード, 変換TBL.R3_QUELMAR部位名, "
                "変換TBL.R3_QUELMAR名称1, 変換TBL.R3_QUELMAR名称2, 変換TBL.R3_QUELMAR摘要1, "
                "変換TBL.R3_QUELMAR摘要2, 変換TBL.R3_QUELMAR摘要3, 変換TBL.R3_QUELMAR単位, "
                "変換TBL.R3_グループコード FROM 変換TBL INNER JOIN 名称TBL "
                "ON 変換TBL.R3_分類コード = 名称TBL.R2_分類コード "
                "AND 変換TBL.R3_RIBCコード = 名称TBL.R2_RIBCコード "
                "WHERE 変換TBL.R3_分類コード = ?"),
        {source});
    if (!query)
        return std::nullopt;
    QList<SourceRow> rows;
    while (query->next()) {
        SourceRow row;
        int column = 0;
        for (QString& text : row.names)
            text = query->value(column++).toString();
        for (QString& key : row.keys)
            key = query->value(column++).toString();
        row.code = query->value(column++).toString();
        for (QString& text : row.texts)
            text = query->value(column++).toString();
        row.classification = query->value(column);
        rows.append(row);
    }
    return rows;
}

// A row fits when the target has no entry with its code, or has one whose seven texts all equal
// the source's. A single differing text, the unit included, keeps the row out.
bool fits(const SourceRow& row, const QHash<QString, NameTexts>& targetEntries) {
    const auto entry = targetEntries.constFind(row.code);
    return entry == targetEntries.cend() || *entry == row.names;
}

// A master that is not common passes without a question; for a common one the person's answer
// decides.
bool confirmCommon(const NameMaster& nameMaster, const QString& side, Prompter& prompter) {
    return !nameMaster.common ||
           prompter.confirm(side + QStringLiteral("の「") + nameMaster.name +
                            QStringLiteral("」は共通の複合単価名称マスターですがよろしいですか？"));
}

// Copies the fitting source rows into the target in one transaction. False after a database
// error (rolled back and told).
bool copyRows(const QList<SourceRow>& rows, const QHash<QString, NameTexts>& targetEntries,
              qint16 target, Prompter& prompter, const Progress& progress, int& copied) {
    using text::GetSrchKey;
    data::Connection& master = data::masterConnection();
    // The existence check binds the target code and three search keys. GetSrchKey builds them from
    // the seven key texts joined in three groups: 部位名2+名称12+名称22, the three 摘要 keys, and 単位2. The
    // insert is prepared only when this check was.
    auto exists = master.prepare(QStringLiteral("SELECT R3_QUELMAR部位名2 FROM 変換TBL WHERE ") +
                                 conversionKeysMatch);
    auto insert = exists ? master.prepare(QStringLiteral(
                               "INSERT INTO 変換TBL (R3_QUELMAR部位名2, R3_QUELMAR名称12, "
                               "R3_QUELMAR名称22, R3_QUELMAR摘要12, R3_QUELMAR摘要22, "
                               "R3_QUELMAR摘要32, R3_QUELMAR単位2, R3_分類コード, R3_RIBCコード, "
                               "R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, "
                               "R3_QUELMAR摘要1, R3_QUELMAR摘要2, R3_QUELMAR摘要3, "
                               "R3_QUELMAR単位, R3_グループコード) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
                         : std::nullopt;
    // ok stays false when either prepare or the transaction fails. The loop then never runs, and
    // the failure path below tells the error.
    bool ok = insert && master.transaction();
    for (qsizetype k = 1; ok && k <= rows.size(); ++k) {
        const SourceRow& row = rows[k - 1];
        // Progress goes from 30 to 100 by row count: row 5 of 10 sets 30 + round(70 × 0.5) = 65,
        // and the last row sets 100. rows is never empty here, because copyBetween returns first
        // on an empty source.
        progress.setValue(30 + int(std::lround(70.0 * double(k) / double(rows.size()))), 100);
        // A row without a classification never copied: its statement could not be built.
        if (!fits(row, targetEntries) || row.classification.isNull())
            continue;
        const auto& key = row.keys;
        ok = master.run(*exists, {target, GetSrchKey(key[0] + key[1] + key[2]),
                                  GetSrchKey(key[3] + key[4] + key[5]), GetSrchKey(key[6])});
        // The check's result is read and the statement finished before the next row runs it again.
        // A target row that already holds these keys makes the source row skipped, not an error.
        const bool present = ok && exists->next();
        exists->finish();
        if (!ok || present)
            continue;
        // Values follow the INSERT column list: the seven keys, the target code, the RIBC code,
        // the seven texts, then the classification.
        QVariantList values;
        for (const QString& value : row.keys)
            values.append(value);
        values << target << row.code;
        for (const QString& value : row.texts)
            values.append(value);
        values << row.classification;
        if (master.run(*insert, values))
            ++copied;
        else
            ok = failedOnDuplicateKey(master);
    }
    ok = ok && master.commit();
    if (ok)
        return true;
    // The error text is read before the rollback. copied is reset to 0 because none of the counted
    // inserts remain.
    const QString error = databaseErrorText(master, QStringLiteral("\r"));
    master.rollback();
    copied = 0;
    prompter.inform(error, MessageIcon::Error);
    return false;
}

LinkageResult copyBetween(const NameMaster& source, const NameMaster& target, Prompter& prompter,
                          const Progress& progress) {
    // Starts as Refused, so a failed read returns that. Once both reads succeed the outcome is
    // Completed unless copyRows fails.
    LinkageResult result{LinkageOutcome::Refused};
    const auto targetEntries = readTargetEntries(target.code);
    const auto sourceRows = targetEntries ? readSourceRows(source.code) : std::nullopt;
    if (!sourceRows) {
        prompter.inform(databaseErrorText(data::masterConnection(), QStringLiteral("\r")),
                        MessageIcon::Error);
        return result;
    }
    progress.setValue(30, 100);
    result.outcome = LinkageOutcome::Completed;
    // An empty source is still Completed, with copied 0, after a warning.
    if (sourceRows->isEmpty()) {
        prompter.inform(QStringLiteral("連動元複合単価名称ﾏｽﾀｰは0件です。"), MessageIcon::Warning);
        return result;
    }
    if (!copyRows(*sourceRows, *targetEntries, target.code, prompter, progress, result.copied))
        result.outcome = LinkageOutcome::Failed;
    return result;
}

} // namespace

LinkageResult LinkNameMasters(const std::optional<NameMaster>& source,
                              const std::optional<NameMaster>& target, Prompter& prompter,
                              const Progress& progress) {
    // result keeps its default Invalid through the early returns, for warnings and declined
    // confirmations alike.
    LinkageResult result;
    const auto warn = [&](const QString& text) {
        prompter.inform(text, MessageIcon::Warning);
        return result;
    };
    if (!source || text::TrimSpaces(source->name).isEmpty())
        return warn(QStringLiteral("連動元複合単価名称ﾏｽﾀｰを選択して下さい。"));
    if (!target || text::TrimSpaces(target->name).isEmpty())
        return warn(QStringLiteral("連動先複合単価名称ﾏｽﾀｰを選択して下さい。"));
    // The masters are compared by their trimmed names, not by their codes.
    if (text::TrimSpaces(source->name) == text::TrimSpaces(target->name))
        return warn(QStringLiteral("選択された連動元複合単価名称ﾏｽﾀｰと連動先複合単価名称ﾏｽﾀｰは同じﾏ"
                                   "ｽﾀｰです。"));
    if (!confirmCommon(*source, QStringLiteral("連動元"), prompter) ||
        !confirmCommon(*target, QStringLiteral("連動先"), prompter))
        return result;
    const qint16 linking = data::lockstatus::linkingNameMaster;
    const data::LockOutcome lock =
        TakeNameMasterLocksIfFree(linking, {source->code, target->code}, prompter);
    // InUse maps to Invalid, like the failed checks; any other outcome that is not Taken maps to
    // Refused.
    if (lock != data::LockOutcome::Taken) {
        result.outcome =
            lock == data::LockOutcome::InUse ? LinkageOutcome::Invalid : LinkageOutcome::Refused;
        return result;
    }
    progress.setValue(0, 100);
    // copyBetween's result replaces result entirely. lockReleased is then set from the release,
    // which runs whatever the copy's outcome.
    result = copyBetween(*source, *target, prompter, progress);
    result.lockReleased = ReleaseNameMasterLock(linking, prompter);
    return result;
}

bool DeleteNameMaster(const NameMaster& nameMaster, Prompter& prompter) {
    const auto confirmed = [&](const QString& text) {
        return prompter.ask({text, MessageIcon::Information, MessageButtons::OkCancel,
                             MessageAnswer::Ok, defaultMessageTitle()}) == MessageAnswer::Ok;
    };
    // A common master needs a second confirmation. Declining either one returns false before any
    // lock is taken.
    if (!confirmed(nameMaster.name + QStringLiteral(" を削除してよろしいですか？")) ||
        (nameMaster.common &&
         !confirmed(nameMaster.name +
                    QStringLiteral(" は共通の複合単価名称マスターです。削除してよろしいですか？"))))
        return false;
    const qint16 deleting = data::lockstatus::deletingNameMaster;
    if (TakeNameMasterLocksIfFree(deleting, {nameMaster.code}, prompter) !=
        data::LockOutcome::Taken)
        return false;
    // chosenNameMasters holds only this master while the rows are deleted. It is cleared
    // afterwards whether or not the deletion succeeded.
    data::session().chosenNameMasters = {nameMaster.code};
    data::Connection& master = data::masterConnection();
    const QVariantList code{nameMaster.code};
    // The three deletions run in order inside one transaction and stop at the first failure;
    // commit runs only after all three succeed.
    const bool deleted =
        master.transaction() &&
        master.execute(QStringLiteral("DELETE FROM 分類TBL WHERE R4_コード = ?"), code) &&
        master.execute(QStringLiteral("DELETE FROM 名称TBL WHERE R2_分類コード = ?"), code) &&
        master.execute(QStringLiteral("DELETE FROM 変換TBL WHERE R3_分類コード = ?"), code) &&
        master.commit();
    if (!deleted) {
        const QString error = databaseErrorText(master, QStringLiteral(" "));
        master.rollback();
        prompter.inform(error, MessageIcon::Error);
    }
    data::session().chosenNameMasters.clear();
    // The lock is released on both paths, and its result does not change the return value. The
    // success message comes after the release.
    ReleaseNameMasterLock(deleting, prompter);
    if (deleted)
        prompter.inform(nameMaster.name + QStringLiteral("を削除しました。"),
                        MessageIcon::Information);
    return deleted;
}

} // namespace zelbor::masters
