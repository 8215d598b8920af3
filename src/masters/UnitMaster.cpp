/*
 * Loads the unit master's lists and writes the edited pairs back. ReadUnitMaster reads the host's
 * unit names, the RIBC unit names and the current pairs from data::UnitMap. CheckUnitPairs is the
 * check run on the edited rows before they are saved. SaveUnitPairs then rewrites 単位TBL from
 * scratch inside one transaction on the master connection.
 */
#include "masters/UnitMaster.h"

#include "data/Connections.h"
#include "data/UnitMap.h"
#include "masters/MasterSupport.h"
#include "text/TextUtil.h"

#include <QSqlQuery>

namespace zelbor::masters {
namespace {

// Returns the first column of each row, as text, in the query's order. It gives nullopt only when
// select yields no query, which leaves the error on the connection; an empty table gives an empty
// list.
std::optional<QStringList> readTexts(data::Connection& connection, const QString& sql) {
    auto query = connection.select(sql);
    if (!query)
        return std::nullopt;
    QStringList texts;
    while (query->next())
        texts.append(query->value(0).toString());
    return texts;
}

} // namespace

std::optional<UnitMasterLists> ReadUnitMaster() {
    // Each read stops the load at once, so its errors stay for the caller's report.
    const auto quelmar =
        readTexts(data::hostManagementConnection(),
                  QStringLiteral("SELECT 単位名称 FROM Ｓ単位 ORDER BY 単位コード"));
    if (!quelmar)
        return std::nullopt;
    const auto ribc =
        readTexts(data::masterConnection(),
                  QStringLiteral("SELECT RIBC_単位名 FROM RIBC単位TBL ORDER BY コード"));
    if (!ribc)
        return std::nullopt;
    const auto units = data::UnitMap::load(data::masterConnection());
    if (!units)
        return std::nullopt;
    UnitMasterLists lists{{}, *quelmar, *ribc};
    // The pairs are copied in the order pairs() hands them out.
    for (const auto& [quelmarUnit, ribcUnit] : units->pairs())
        lists.pairs.append({quelmarUnit, ribcUnit});
    return lists;
}

std::optional<BlankUnitCell> CheckUnitPairs(const QList<UnitPair>& rows, Prompter& prompter) {
    for (int i = 0; i < rows.size(); ++i) {
        const bool quelmarBlank = text::isBlank(rows[i].quelmar);
        // A row passes when both sides are blank or both are filled; only a row with exactly one
        // side blank stops the check. Example: index 2 with only RIBC filled shows "QUELMAR単位名称
        // 3行目が未入力" and returns {2, 0}.
        if (quelmarBlank == text::isBlank(rows[i].ribc))
            continue;
        const QString number = QString::number(i + 1) + QStringLiteral("行目が未入力");
        prompter.inform(
            (quelmarBlank ? QStringLiteral("QUELMAR単位名称 ") : QStringLiteral("RIBC単位名称 ")) +
                number,
            MessageIcon::Error);
        return BlankUnitCell{i, quelmarBlank ? 0 : 1};
    }
    return std::nullopt;
}

bool SaveUnitPairs(const QList<UnitPair>& rows, Prompter& prompter) {
    data::Connection& master = data::masterConnection();
    auto insert = master.prepare(QStringLiteral(
        "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (?, ?, ?)"));
    // The old rows are deleted only after the insert statement is prepared and the transaction is
    // open. If any of these steps fails, every insert is skipped.
    bool ok =
        insert && master.transaction() && master.execute(QStringLiteral("DELETE FROM 単位TBL"));
    int code = 0;
    for (const UnitPair& row : rows) {
        // code counts only the rows written, so blank rows leave no gaps: rows A, blank, B get
        // codes 1 and 2. After one failed insert, ok stays false and the later rows are not tried.
        if (ok && !(text::isBlank(row.quelmar) && text::isBlank(row.ribc)))
            ok = master.run(*insert, {++code, row.quelmar, row.ribc});
    }
    if (ok && master.commit())
        return true;
    // Any failure, including a failed commit, ends here. The message is built from the
    // connection's errors, then the transaction is rolled back so the old rows stay, and the
    // message is shown.
    const QString error = databaseErrorText(master, QStringLiteral("\r"));
    master.rollback();
    prompter.inform(error, MessageIcon::Error);
    return false;
}

} // namespace zelbor::masters
