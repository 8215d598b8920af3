#include "import/AssignCodes.h"

#include "data/Connection.h"
#include "data/Schema.h"
#include "data/Session.h"

namespace zelbor::import {
namespace {

// Rows of the work table per statement, so the bar can move during a long assignment.
constexpr qint64 rowsPerStep = 20000;

QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

QVariantList codeValues(const QList<qint16>& chosen) {
    QVariantList values;
    for (const qint16 code : chosen)
        values.append(code);
    return values;
}

} // namespace

// The winning entry per work row in a range of rowids: the master ranked first, then the code
// that sorts last. The joined keys meet the master's expression index (the CASTs give both sides
// text affinity, without which the index cannot serve); the unary plus keeps the planner from
// reaching entries through the master code alone.
QString codeAssignmentStatement(qsizetype chosenCount) {
    const QString& m = data::names::conversionMaster;
    const QString conversions = data::qualifiedName(m, QStringLiteral("変換TBL"));
    const QString masters = data::qualifiedName(m, QStringLiteral("分類TBL"));
    const QString names = data::qualifiedName(m, QStringLiteral("名称TBL"));
    return QStringLiteral(
               "UPDATE 変換ワークTBL SET RIBC分類コード = winner.master, RIBCコード = winner.code, "
               "RIBC細目名称１ = winner.name1, RIBC細目名称２ = winner.name2, "
               "RIBC細目名称３ = winner.name3, RIBC摘要名称１ = winner.spec1, "
               "RIBC摘要名称２ = winner.spec2, RIBC摘要名称３ = winner.spec3, "
               "RIBC単位名称 = winner.unit "
               "FROM (SELECT w.rowid AS workRow, t.R3_分類コード AS master, "
               "IFNULL(t.R3_RIBCコード, '') AS code, IFNULL(n.R2_細目名称1, '') AS name1, "
               "IFNULL(n.R2_細目名称2, '') AS name2, IFNULL(n.R2_細目名称3, '') AS name3, "
               "IFNULL(n.R2_摘要名称1, '') AS spec1, IFNULL(n.R2_摘要名称2, '') AS spec2, "
               "IFNULL(n.R2_摘要名称3, '') AS spec3, IFNULL(n.R2_単位名称, '') AS unit, "
               "ROW_NUMBER() OVER (PARTITION BY w.rowid "
               "ORDER BY b.R4_出力順, t.R3_RIBCコード DESC) AS rank "
               "FROM 変換ワークTBL AS w JOIN ") +
           conversions +
           QStringLiteral(
               " AS t ON CAST(t.R3_QUELMAR部位名2 || t.R3_QUELMAR名称12 || t.R3_QUELMAR名称22 "
               "AS TEXT) = w.名称検索用 AND CAST(t.R3_QUELMAR摘要12 || t.R3_QUELMAR摘要22 || "
               "t.R3_QUELMAR摘要32 AS TEXT) = w.摘要検索用 AND t.R3_QUELMAR単位2 = w.単位検索用 "
               "LEFT JOIN ") +
           masters + QStringLiteral(" AS b ON b.R4_コード = t.R3_分類コード LEFT JOIN ") + names +
           QStringLiteral(" AS n ON n.R2_分類コード = t.R3_分類コード AND "
                          "n.R2_RIBCコード = t.R3_RIBCコード "
                          "WHERE w.rowid BETWEEN ? AND ? AND +t.R3_分類コード IN (") +
           placeholders(chosenCount) +
           QStringLiteral(")) AS winner WHERE 変換ワークTBL.rowid = winner.workRow AND "
                          "winner.rank = 1");
}

namespace {

bool anyEntries(data::Connection& master, const QList<qint16>& chosen) {
    const auto count = master.scalar(QStringLiteral("SELECT COUNT(R3_RIBCコード) FROM 変換TBL "
                                                    "WHERE R3_分類コード IN (") +
                                         placeholders(chosen.size()) + QLatin1Char(')'),
                                     codeValues(chosen));
    return count && count->toLongLong() > 0;
}

bool updateInSteps(data::Connection& work, const QList<qint16>& chosen, const Progress& progress) {
    auto range = work.select(QStringLiteral("SELECT MIN(rowid), MAX(rowid) FROM 変換ワークTBL"));
    if (!range || !range->next())
        return false;
    if (range->value(0).isNull())
        return true;
    const qint64 first = range->value(0).toLongLong();
    const qint64 last = range->value(1).toLongLong();
    range.reset();
    auto update = work.prepare(codeAssignmentStatement(chosen.size()));
    if (!update)
        return false;
    const qint64 total = last - first + 1;
    for (qint64 from = first; from <= last; from += rowsPerStep) {
        const qint64 to = std::min(last, from + rowsPerStep - 1);
        int index = 0;
        update->bindValue(index++, from);
        update->bindValue(index++, to);
        for (const qint16 code : chosen)
            update->bindValue(index++, code);
        if (!work.run(*update))
            return false;
        progress.setValue(int(70 + 30 * (to - first + 1) / total), 100);
    }
    return true;
}

} // namespace

bool assignCodes(data::Connection& master, data::Connection& work, const QList<qint16>& chosen,
                 const Progress& progress) {
    if (chosen.isEmpty() || !anyEntries(master, chosen))
        return master.errors().isEmpty();
    if (!master.execute(data::conversionSearchIndexStatement()) ||
        !work.attachDatabase(data::names::conversionMaster) || !work.transaction())
        return false;
    if (!updateInSteps(work, chosen, progress)) {
        const QList<data::DbError> errors = work.errors();
        work.rollback();
        work.clearErrors();
        for (const data::DbError& error : errors)
            work.addError(error);
        return false;
    }
    return work.commit();
}

} // namespace zelbor::import
