/*
 * Reads and writes the name masters in 分類TBL, the classification list in グループTBL, and the
 * classification codes that 名称TBL and 変換TBL rows carry, all on masterConnection. Reads return
 * nullopt when the query fails. Each write prepares its statements, then runs them in one
 * transaction and commits. On any failure it takes the error text before rolling back and tells it
 * through the prompter. The choose and lock functions record the session's chosen name master and
 * defer to the lock steps of MasterLocks.
 */
#include "masters/NameMasters.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/MasterLocks.h"
#include "masters/MasterSupport.h"
#include "text/TextUtil.h"

#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace zelbor::masters {
namespace {

// Sits between the error number and its description in every database message of this file.
const QString blankSeparator = QStringLiteral(" ");

// Columns come in nameMasterColumns order: code, name, output order, R4_区分. The master counts as
// common only when R4_区分 is exactly 1.
NameMaster nameMasterOf(const QSqlQuery& query) {
    return {text::NullToInt(query.value(0)), query.value(1).toString(),
            text::NullToInt(query.value(2)), text::NullToInt(query.value(3)) == 1};
}

const QString nameMasterColumns =
    QStringLiteral("SELECT R4_コード, R4_名称, R4_出力順, R4_区分 FROM 分類TBL");

// The outer nullopt means the query failed, and an empty inner optional means no row. Only the
// first row is read, so for FindNameMaster two masters with the same trimmed name yield the lower
// code.
std::optional<std::optional<NameMaster>> firstNameMaster(const QString& condition,
                                                         const QVariant& value) {
    auto query = data::masterConnection().select(nameMasterColumns + condition, {value});
    if (!query)
        return std::nullopt;
    if (!query->next())
        return std::optional<NameMaster>();
    return std::optional<NameMaster>(nameMasterOf(*query));
}

// Runs one update per prefix for both tables in one transaction; tells a database error.
bool setClassification(qint16 masterCode, const QStringList& prefixes, qint16 classificationCode,
                       Prompter& prompter) {
    data::Connection& master = data::masterConnection();
    auto names = master.prepare(
        QStringLiteral("UPDATE 名称TBL SET R2_グループコード = ? "
                       "WHERE substr(R2_RIBCコード, 1, 14) = ? AND R2_分類コード = ?"));
    // The second statement is prepared only when the first was. A failed prepare leaves
    // conversions empty, so ok is false and neither statement is dereferenced.
    auto conversions = names ? master.prepare(QStringLiteral(
                                   "UPDATE 変換TBL SET R3_グループコード = ? "
                                   "WHERE substr(R3_RIBCコード, 1, 14) = ? AND R3_分類コード = ?"))
                             : std::nullopt;
    bool ok = conversions && master.transaction();
    for (const QString& prefix : prefixes) {
        const QVariantList values{classificationCode, prefix, masterCode};
        // The same three values bind both statements: the new classification, the 14-character
        // prefix and the name master. Once a run fails, the && skips every later run, so prefixes
        // {"A", "B"} mean four updates at most.
        ok = ok && master.run(*names, values) && master.run(*conversions, values);
    }
    ok = ok && master.commit();
    if (ok)
        return true;
    // The text is taken before the rollback, which clears the connection's errors.
    const QString error = databaseErrorText(master, blankSeparator);
    master.rollback();
    prompter.inform(error, MessageIcon::Error);
    return false;
}

} // namespace

std::optional<QList<NameMaster>> ReadNameMasters(NameMasterOrder order) {
    auto query = data::masterConnection().select(nameMasterColumns +
                                                 (order == NameMasterOrder::Code
                                                      ? QStringLiteral(" ORDER BY R4_コード")
                                                      : QStringLiteral(" ORDER BY R4_出力順")));
    if (!query)
        return std::nullopt;
    QList<NameMaster> masters;
    while (query->next())
        masters.append(nameMasterOf(*query));
    return masters;
}

// UNION ALL gives each code up to two rows, one with the name count and one with the conversion
// count, and the loop sums them. Code 5 with 3 names and 7 conversion rows yields (5,3,0) and
// (5,0,7), giving {3, 7}.
std::optional<QHash<qint16, NameMasterSize>> ReadNameMasterSizes() {
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT R2_分類コード, COUNT(*), 0 FROM 名称TBL GROUP BY R2_分類コード "
                       "UNION ALL SELECT R3_分類コード, 0, COUNT(*) FROM 変換TBL "
                       "GROUP BY R3_分類コード"));
    if (!query)
        return std::nullopt;
    QHash<qint16, NameMasterSize> sizes;
    while (query->next()) {
        // operator[] creates a zeroed size the first time a code appears.
        NameMasterSize& size = sizes[text::NullToInt(query->value(0))];
        size.names += query->value(1).toInt();
        size.conversions += query->value(2).toInt();
    }
    return sizes;
}

std::optional<std::optional<NameMaster>> FindNameMaster(const QString& name) {
    return firstNameMaster(QStringLiteral(" WHERE TRIM(R4_名称) = ? ORDER BY R4_コード"),
                           text::TrimSpaces(name));
}

std::optional<std::optional<NameMaster>> ReadNameMaster(qint16 code) {
    return firstNameMaster(QStringLiteral(" WHERE R4_コード = ?"), code);
}

QString forbiddenNameMessage() {
    return QStringLiteral("複合単価名称に ! \" ' / \\ * ? . の文字が含まれています。\r"
                          "上記の文字を含まない名前に変更して下さい。");
}

QString controlCharNameMessage() {
    return QStringLiteral("複合単価名称にﾀﾌﾞや改行などの制御文字が含まれています。\r"
                          "上記の文字を含まない名前に変更して下さい。");
}

// The session's chosen list is replaced by this code before the test, so it stays chosen even when
// the test refuses.
bool ChooseNameMaster(qint16 code, Prompter& prompter) {
    data::session().chosenNameMasters = {code};
    return NameMasterIsFree(code, prompter);
}

bool ChooseNameMasterForEditing(qint16 code, Prompter& prompter) {
    data::session().chosenNameMasters = {code};
    return NameMasterIsFreeForEditing(code, prompter);
}

// Works in three passes: every row's own checks, then trimmed-name duplicates, then the writes.
// The first failure stops everything, before any row is written.
std::optional<int> RenameNameMasters(const QList<NameMasterName>& rows, Prompter& prompter) {
    const auto refuse = [&](int row, const QString& text) -> std::optional<int> {
        prompter.inform(text, MessageIcon::Error);
        return row;
    };
    for (int i = 0; i < rows.size(); ++i) {
        const QString number = QString::number(i + 1);
        // For each row the checks run in this order, so a blank name is reported before forbidden
        // or control characters.
        if (text::TrimSpaces(rows[i].name).isEmpty())
            return refuse(i, number + QStringLiteral("行目の複合単価名称が入力されていません。"));
        if (text::HasForbiddenNameChar(rows[i].name, 1))
            return refuse(i, number + QStringLiteral("行目の") + forbiddenNameMessage());
        if (text::HasControlChar(rows[i].name))
            return refuse(i, number + QStringLiteral("行目の") + controlCharNameMessage());
    }
    // Rows compare by trimmed name but are written as typed. The first pair found has the lowest
    // j: rows 1 and 3 alike give "1行目と3行目", and row index 0 is returned.
    for (int j = 0; j < rows.size(); ++j) {
        for (int c = 0; c < rows.size(); ++c) {
            if (c != j && text::TrimSpaces(rows[j].name) == text::TrimSpaces(rows[c].name))
                return refuse(j, QString::number(j + 1) + QStringLiteral("行目と") +
                                     QString::number(c + 1) +
                                     QStringLiteral("行目の名称が重複しています。"));
        }
    }
    data::Connection& master = data::masterConnection();
    auto update =
        master.prepare(QStringLiteral("UPDATE 分類TBL SET R4_名称 = ? WHERE R4_コード = ?"));
    // Nothing runs when the prepare fails, and the commit is tried only after every update
    // succeeded.
    bool ok = update && master.transaction();
    for (const NameMasterName& row : rows)
        ok = ok && master.run(*update, {row.name, row.code});
    if (ok && master.commit())
        return std::nullopt;
    const QString error = databaseErrorText(master, blankSeparator);
    master.rollback();
    return refuse(-1, error);
}

std::optional<QList<CodePrefixLine>> ReadCodePrefixLines(const QList<qint16>& masterCodes) {
    // Without codes the WHERE clause would be empty, so no query is made.
    if (masterCodes.isEmpty())
        return QList<CodePrefixLine>();
    QStringList placeholders;
    QVariantList values;
    // Each code adds one OR term, and the values are bound in the same order.
    for (const qint16 code : masterCodes) {
        placeholders.append(QStringLiteral("分類TBL.R4_コード = ?"));
        values.append(code);
    }
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT 名称TBL.R2_細目名称1, 名称TBL.R2_細目名称2, 名称TBL.R2_細目名称3, "
                       "グループTBL.R1_名称, substr(名称TBL.R2_RIBCコード, 1, 14) AS Expr1, "
                       "分類TBL.R4_名称 FROM 名称TBL "
                       "LEFT OUTER JOIN 分類TBL ON 名称TBL.R2_分類コード = 分類TBL.R4_コード "
                       "LEFT OUTER JOIN グループTBL ON 名称TBL.R2_グループコード = "
                       "グループTBL.R1_コード WHERE ") +
            placeholders.join(QStringLiteral(" OR ")) +
            QStringLiteral(" ORDER BY Expr1, 名称TBL.R2_RIBCコード"),
        values);
    if (!query)
        return std::nullopt;
    QList<CodePrefixLine> lines;
    // Rows arrive sorted by prefix and then full code, so rows of one prefix are adjacent. Only
    // the first, the lowest full code, gives the detail names: codes P…01 and P…02 sharing 14
    // characters make one line from P…01.
    while (query->next()) {
        const QString prefix = query->value(4).toString();
        if (!lines.isEmpty() && lines.last().prefix == prefix)
            continue;
        lines.append({query->value(0).toString(), query->value(1).toString(),
                      query->value(2).toString(), query->value(3).toString(), prefix,
                      query->value(5).toString()});
    }
    return lines;
}

bool TakeClassificationLock(qint16 masterCode, Prompter& prompter) {
    // True only when the record was taken. A refusal or failure has already been told by the lock
    // step.
    return TakeNameMasterLocksIfFree(data::lockstatus::classifyingNameMaster, {masterCode},
                                     prompter) == data::LockOutcome::Taken;
}

bool ReleaseClassificationLock(Prompter& prompter) {
    return ReleaseNameMasterLock(data::lockstatus::classifyingNameMaster, prompter);
}

QString UnclassifiedName() {
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT R1_名称 FROM グループTBL WHERE R1_コード = ?"), {unclassifiedCode});
    // Falls back to the built-in name when the query fails or グループTBL has no row 9999.
    if (!query || !query->next())
        return unclassifiedName;
    return query->value(0).toString();
}

bool AssignClassification(qint16 masterCode, const QStringList& prefixes, qint16 classificationCode,
                          Prompter& prompter) {
    // No prefixes is false without a message.
    if (prefixes.isEmpty())
        return false;
    // 91 prefixes or more are refused, and the message gives the count.
    if (prefixes.size() > maxPrefixesPerAssignment) {
        prompter.inform(
            QStringLiteral(
                "一度に選択できるのは90明細までです。選択明細数を90明細以内にして下さい。"
                "\r選択明細数：") +
                QString::number(prefixes.size()),
            MessageIcon::Error);
        return false;
    }
    return setClassification(masterCode, prefixes, classificationCode, prompter);
}

bool ClearClassification(qint16 masterCode, const QStringList& prefixes, Prompter& prompter) {
    if (prefixes.isEmpty())
        return false;
    // Unlike AssignClassification, clearing has no 90-prefix limit.
    return setClassification(masterCode, prefixes, unclassifiedCode, prompter);
}

std::optional<QList<Classification>> ReadClassifications() {
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT R1_コード, R1_名称 FROM グループTBL ORDER BY R1_コード"));
    if (!query)
        return std::nullopt;
    QList<Classification> rows;
    while (query->next())
        rows.append({text::NullToInt(query->value(0)), query->value(1).toString()});
    return rows;
}

// Skips empty rows, refuses a name without a code, then sorts by code and refuses repeats. On
// success the rows are returned in code order.
ClassificationCheck CheckClassifications(const QList<Classification>& rows, Prompter& prompter) {
    ClassificationCheck check;
    QList<int> given; // the index in `rows` of each row of check.rows
    for (int i = 0; i < rows.size(); ++i) {
        const bool blankName = text::TrimSpaces(rows[i].name).isEmpty();
        // A row with neither code nor name is skipped silently and takes no place in check.rows.
        if (!rows[i].code && blankName)
            continue;
        if (!rows[i].code) {
            prompter.inform(QString::number(i + 1) + QStringLiteral("行目のｺｰﾄﾞが未入力です。"),
                            MessageIcon::Warning);
            check.failedRow = i;
            return check;
        }
        check.rows.append({rows[i].code, blankName ? QStringLiteral(" ") : rows[i].name});
        // given maps each check.rows index back to its index in rows, so skipped blank rows do not
        // shift the reported row.
        given.append(i);
    }
    QList<int> order(check.rows.size());
    std::iota(order.begin(), order.end(), 0);
    // order holds check.rows indices sorted by code. The sort is stable, so equal codes keep input
    // order and the later one is reported. For codes 3, 1, 3 the order is [1, 0, 2], and at i = 2
    // code 3 repeats, so failedRow is given[2] = 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return check.rows[a].code < check.rows[b].code; });
    for (int i = 1; i < order.size(); ++i) {
        const Classification& row = check.rows[order[i]];
        if (row.code == check.rows[order[i - 1]].code) {
            prompter.inform(QStringLiteral("ｺｰﾄﾞ ") + QString::number(*row.code) +
                                QStringLiteral(" が重複しています。"),
                            MessageIcon::Warning);
            check.failedRow = given[order[i]];
            check.rows.clear();
            return check;
        }
    }
    QList<Classification> sorted;
    for (const int index : order)
        sorted.append(check.rows[index]);
    check.rows = sorted;
    check.ok = true;
    return check;
}

// Deletes every row and reinserts the checked ones inside one transaction. A failed step rolls
// back to the old list.
bool SaveClassifications(const QList<Classification>& checkedRows, Prompter& prompter) {
    data::Connection& master = data::masterConnection();
    auto insert = master.prepare(QStringLiteral(
        "INSERT INTO グループTBL (R1_コード, R1_名称) VALUES (?, ?) ON CONFLICT DO NOTHING"));
    auto update = insert ? master.prepare(QStringLiteral(
                               "UPDATE グループTBL SET R1_名称 = ? WHERE R1_コード = ?"))
                         : std::nullopt;
    bool ok =
        update && master.transaction() && master.execute(QStringLiteral("DELETE FROM グループTBL"));
    // Inserts the row. When that changes nothing because the code exists, it renames the existing
    // row only if renameExisting is set.
    const auto insertOrRename = [&](qint16 code, const QString& name, bool renameExisting) {
        if (!master.run(*insert, {code, name}))
            return false;
        if (insert->numRowsAffected() != 0)
            return true;
        return !renameExisting || master.run(*update, {name, code});
    };
    for (const Classification& row : checkedRows) {
        // Rows without a code are skipped. After a failure ok stays false, so the remaining rows
        // do nothing.
        if (ok && row.code)
            ok = insertOrRename(*row.code, row.name, true);
    }
    // Row 9999 goes last without renaming: if the checked rows named 9999 their name stays,
    // otherwise it gets "分類未設定".
    ok = ok && insertOrRename(unclassifiedCode, unclassifiedName, false) && master.commit();
    if (ok)
        return true;
    const QString error = databaseErrorText(master, blankSeparator);
    master.rollback();
    prompter.ask(
        {error, MessageIcon::None, MessageButtons::Ok, MessageAnswer::Ok, defaultMessageTitle()});
    return false;
}

} // namespace zelbor::masters
