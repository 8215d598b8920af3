#include "import/AssignCodes.h"

#include "data/Connection.h"
#include "data/Schema.h"
#include "data/Session.h"

namespace zelbor::import {
namespace {

// Rows of the work table per statement, so the bar can move during a long assignment.
constexpr qint64 rowsPerStep = 20000;

const QString participants = QStringLiteral("割当候補");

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

// standing orders the entries as their updates would be applied, last first: the master ranked
// first (a master without a rank before all), then the code that sorts last. A key group that
// does not restrict the entry's reach is NULL.
QStringList participantTableStatements() {
    return {QStringLiteral("DROP TABLE IF EXISTS ") + participants,
            QStringLiteral("CREATE TEMPORARY TABLE ") + participants +
                QStringLiteral(" (standing INTEGER, master INTEGER, code TEXT, name_key TEXT, "
                               "spec_key TEXT, unit_key TEXT, name1 TEXT, name2 TEXT, name3 TEXT, "
                               "spec1 TEXT, spec2 TEXT, spec3 TEXT, unit TEXT)"),
            QStringLiteral("CREATE INDEX 割当候補_名称 ON ") + participants +
                QStringLiteral(" (name_key)")};
}

// The entries of the chosen masters that some work row meets with all three joined keys. The
// joined keys meet the master's expression index (the CASTs give both sides text affinity,
// without which the index cannot serve); the unary plus keeps the planner from reaching entries
// through the master code alone.
QString participantStatement(qsizetype chosenCount) {
    const QString& m = data::names::conversionMaster;
    return QStringLiteral("INSERT INTO ") + participants +
           QStringLiteral(
               " (standing, master, code, name_key, spec_key, unit_key, name1, name2, name3, "
               "spec1, spec2, spec3, unit) "
               "SELECT ROW_NUMBER() OVER (ORDER BY CASE WHEN b.R4_出力順 IS NULL THEN 0 ELSE 1 "
               "END, b.R4_出力順, CASE WHEN t.R3_RIBCコード IS NULL THEN 1 ELSE 0 END, "
               "t.R3_RIBCコード DESC, t.R3_分類コード), t.R3_分類コード, "
               "COALESCE(t.R3_RIBCコード, ''), k.name_key, "
               "CASE WHEN TRIM(k.name_key) = '' OR TRIM(k.spec_key) <> '' THEN k.spec_key END, "
               "CASE WHEN TRIM(k.name_key) = '' OR TRIM(COALESCE(t.R3_QUELMAR単位, '')) <> '' "
               "THEN k.unit_key END, "
               "COALESCE(n.R2_細目名称1, ''), COALESCE(n.R2_細目名称2, ''), "
               "COALESCE(n.R2_細目名称3, ''), COALESCE(n.R2_摘要名称1, ''), "
               "COALESCE(n.R2_摘要名称2, ''), COALESCE(n.R2_摘要名称3, ''), "
               "COALESCE(n.R2_単位名称, '') "
               "FROM (SELECT DISTINCT 名称検索用 AS name_key, 摘要検索用 AS spec_key, "
               "単位検索用 AS unit_key FROM 変換ワークTBL) AS k JOIN ") +
           data::qualifiedName(m, QStringLiteral("変換TBL")) +
           QStringLiteral(
               " AS t ON CAST(t.R3_QUELMAR部位名2 || t.R3_QUELMAR名称12 || t.R3_QUELMAR名称22 "
               "AS TEXT) = k.name_key AND CAST(t.R3_QUELMAR摘要12 || t.R3_QUELMAR摘要22 || "
               "t.R3_QUELMAR摘要32 AS TEXT) = k.spec_key AND t.R3_QUELMAR単位2 = k.unit_key "
               "LEFT JOIN ") +
           data::qualifiedName(m, QStringLiteral("分類TBL")) +
           QStringLiteral(" AS b ON b.R4_コード = t.R3_分類コード LEFT JOIN ") +
           data::qualifiedName(m, QStringLiteral("名称TBL")) +
           QStringLiteral(" AS n ON n.R2_分類コード = t.R3_分類コード AND "
                          "n.R2_RIBCコード = t.R3_RIBCコード WHERE +t.R3_分類コード IN (") +
           placeholders(chosenCount) + QLatin1Char(')');
}

// For every work row in a range, the entry standing first among those whose restricting key
// groups equal the row's.
QString codeAssignmentStatement() {
    const QString rowId = data::rowIdColumn();
    return QStringLiteral(
               "UPDATE 変換ワークTBL SET RIBC分類コード = winner.master, RIBCコード = winner.code, "
               "RIBC細目名称１ = winner.name1, RIBC細目名称２ = winner.name2, "
               "RIBC細目名称３ = winner.name3, RIBC摘要名称１ = winner.spec1, "
               "RIBC摘要名称２ = winner.spec2, RIBC摘要名称３ = winner.spec3, "
               "RIBC単位名称 = winner.unit FROM (SELECT r.") +
           rowId +
           QStringLiteral(" AS work_row, p.master, p.code, p.name1, p.name2, p.name3, p.spec1, "
                          "p.spec2, p.spec3, p.unit, ROW_NUMBER() OVER (PARTITION BY r.") +
           rowId + QStringLiteral(" ORDER BY p.standing) AS place FROM 変換ワークTBL AS r JOIN ") +
           participants +
           QStringLiteral(" AS p ON p.name_key = r.名称検索用 AND (p.spec_key IS NULL OR "
                          "p.spec_key = r.摘要検索用) AND (p.unit_key IS NULL OR "
                          "p.unit_key = r.単位検索用) WHERE r.") +
           rowId + QStringLiteral(" BETWEEN ? AND ?) AS winner WHERE 変換ワークTBL.") + rowId +
           QStringLiteral(" = winner.work_row AND winner.place = 1");
}

namespace {

// Stops at the first entry: counting them all cost as much as a small project's assignment.
bool anyEntries(data::Connection& master, const QList<qint16>& chosen) {
    const auto any =
        master.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM 変換TBL WHERE "
                                     "R3_RIBCコード IS NOT NULL AND R3_分類コード IN (") +
                          placeholders(chosen.size()) + QStringLiteral("))"),
                      codeValues(chosen));
    return any && any->toLongLong() > 0;
}

bool findParticipants(data::Connection& work, const QList<qint16>& chosen) {
    for (const QString& statement : participantTableStatements()) {
        if (!work.execute(statement))
            return false;
    }
    return work.execute(participantStatement(chosen.size()), codeValues(chosen));
}

bool updateInSteps(data::Connection& work, const Progress& progress) {
    const QString rowId = data::rowIdColumn();
    auto range = work.select(QStringLiteral("SELECT MIN(") + rowId + QStringLiteral("), MAX(") +
                             rowId + QStringLiteral(") FROM 変換ワークTBL"));
    if (!range || !range->next())
        return false;
    if (range->value(0).isNull())
        return true;
    const qint64 first = range->value(0).toLongLong();
    const qint64 last = range->value(1).toLongLong();
    range.reset();
    auto update = work.prepare(codeAssignmentStatement());
    if (!update)
        return false;
    const qint64 total = last - first + 1;
    for (qint64 from = first; from <= last; from += rowsPerStep) {
        const qint64 to = std::min(last, from + rowsPerStep - 1);
        if (!work.run(*update, {from, to}))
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
    if (!findParticipants(work, chosen) || !updateInSteps(work, progress) ||
        !work.execute(QStringLiteral("DROP TABLE ") + participants)) {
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
