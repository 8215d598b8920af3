/*
 * Writes the work data CSV list from the detail ("M") and breakdown ("B") rows of 変換ワークTBL, either
 * every one or only those below one summary record. statementFor builds the SELECT together with
 * its bound values. WriteWorkCsv runs it and hands text::WriteCsvList a callback that turns each
 * row into a 21-field line through lineOf. A breakdown parent row is not written itself: its part
 * name, name and specification fill the parent columns of the breakdown lines after it.
 */
#include "work/WorkCsvList.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "text/TextUtil.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelbor::work {

using text::CsvField;
using text::CsvWriteResult;
using text::TrimSpaces;

namespace {

// One header for each field that lineOf appends, in the same order: three level names, three
// parent texts, seven QUELMAR texts, the code and seven RIBC texts.
const QStringList headerTexts = {
    QStringLiteral("種目名称"),        QStringLiteral("科目名称"),
    QStringLiteral("集計名称"),        QStringLiteral("別紙親明細 部位名"),
    QStringLiteral("別紙親明細 名称"), QStringLiteral("別紙親明細 摘要"),
    QStringLiteral("QUELMAR部位名"),   QStringLiteral("QUELMAR名称1"),
    QStringLiteral("QUELMAR名称2"),    QStringLiteral("QUELMAR摘要1"),
    QStringLiteral("QUELMAR摘要2"),    QStringLiteral("QUELMAR摘要3"),
    QStringLiteral("QUELMAR単位"),     QStringLiteral("RIBCコード"),
    QStringLiteral("RIBC細目名称1"),   QStringLiteral("RIBC細目名称2"),
    QStringLiteral("RIBC細目名称3"),   QStringLiteral("RIBC摘要名称1"),
    QStringLiteral("RIBC摘要名称2"),   QStringLiteral("RIBC摘要名称3"),
    QStringLiteral("RIBC単位名称"),
};

const QStringList pathColumns = {
    QStringLiteral("第１階層１"), QStringLiteral("第２階層１"), QStringLiteral("第３階層１"),
    QStringLiteral("第４階層１"), QStringLiteral("第５階層１"), QStringLiteral("第６階層１"),
    QStringLiteral("第７階層１"), QStringLiteral("第８階層１"),
};

// Positions in the statement; the texts of a line are 種目名称 … 単位, then RIBCコード, then
// the RIBC names and unit.
enum Field {
    // The values follow the SELECT's column order, so adding a column there shifts every later
    // value. Kind is 0, PartName 5, Unit 11, Code 12, RibcNames 13 and FieldCount 20.
    Kind,
    ChildKind,
    LevelNames, // 種目名称, 科目名称, 集計名称
    PartName = LevelNames + 3,
    Name1,
    Name2,
    Specification1,
    Specification2,
    Specification3,
    Unit,
    Code,
    RibcNames, // RIBC細目名称１ … RIBC単位名称, seven
    FieldCount = RibcNames + 7,
};

QString statementFor(const WorkCsvScope& scope, QVariantList& values) {
    QString sql = QStringLiteral(
        "SELECT データ種別, 下階層データ種別, 種目名称, 科目名称, 集計名称, 部位名, 名称１, "
        "名称２, "
        "摘要１, 摘要２, 摘要３, 単位, RIBCコード, RIBC細目名称１, RIBC細目名称２, RIBC細目名称３, "
        "RIBC摘要名称１, RIBC摘要名称２, RIBC摘要名称３, RIBC単位名称 "
        "FROM 変換ワークTBL WHERE ((データ種別 = ?) OR (データ種別 = ?))");
    values = {QStringLiteral("M"), QStringLiteral("B")};
    // For 工種別出力 only records below the level are taken, and each path column from the first up to
    // the level's own must match. 第１階層１ is compared even at level 0. For level 2 with path {3, 5,
    // …} the bound values become "M", "B", 2, 3, 5.
    if (scope.byLevel) {
        sql += QStringLiteral(" AND 階層コード１ > ?");
        values.append(scope.level);
        for (int n = 1; n <= 8; ++n) {
            if (n > 1 && scope.level < n)
                break;
            sql += QStringLiteral(" AND ") + pathColumns[n - 1] + QStringLiteral(" = ?");
            values.append(scope.path[n - 1]);
        }
    }
    return sql + QStringLiteral(" ORDER BY ") + pathColumns.join(QStringLiteral(", "));
}

QString text(const QSqlQuery& query, int field) {
    return query.value(field).toString();
}

QString joinedTrimmed(const QSqlQuery& query, int first, int count) {
    QString joined;
    for (int field = first; field < first + count; ++field)
        joined += TrimSpaces(text(query, field));
    return joined;
}

// Fields 4 to 6 of the breakdown lines that follow a detail with a breakdown below it.
struct ParentTexts {
    QString partName;
    QString name;
    QString specification;
};

ParentTexts parentTexts(const QSqlQuery& query) {
    return {TrimSpaces(text(query, PartName)), joinedTrimmed(query, Name1, 2),
            joinedTrimmed(query, Specification1, 3)};
}

// Fields go out in headerTexts' order. Only the parent texts are trimmed; the others are written
// as read.
QList<CsvField> lineOf(const QSqlQuery& query, const ParentTexts* parent) {
    QList<CsvField> fields;
    for (int field = LevelNames; field < PartName; ++field)
        fields.append(CsvField{text(query, field)});
    if (parent)
        fields << CsvField{parent->partName} << CsvField{parent->name}
               << CsvField{parent->specification};
    else
        fields << CsvField::empty() << CsvField::empty() << CsvField::empty();
    for (int field = PartName; field < Code; ++field)
        fields.append(CsvField{text(query, field)});
    const QString code = text(query, Code);
    // A code of only spaces becomes an empty field. Any other code keeps its spaces.
    fields.append(TrimSpaces(code).isEmpty() ? CsvField::empty() : CsvField{code});
    for (int field = RibcNames; field < FieldCount; ++field)
        fields.append(CsvField{text(query, field)});
    return fields;
}

bool isBreakdownParent(const QSqlQuery& query) {
    return TrimSpaces(text(query, Kind)) == QLatin1String("M") &&
           TrimSpaces(text(query, ChildKind)) == QLatin1String("B");
}

} // namespace

// The file sits under hostTopPath, named by the part of the database name that MidAnsi gives from
// position 6 on.
QString DefaultWorkCsvPath(const QString& workDatabase) {
    return data::session().hostTopPath + u'\\' + text::MidAnsi(workDatabase, 6, 999) +
           QStringLiteral(".csv");
}

text::CsvOutputOutcome OutputWorkCsv(const QString& typedPath, const QString& programFolder,
                                     const WorkCsvScope& scope, Prompter& prompter) {
    return text::OutputCsvList(typedPath, programFolder, prompter, [&](const QString& path) {
        return WriteWorkCsv(path, scope, prompter);
    });
}

CsvWriteResult WriteWorkCsv(const QString& path, const WorkCsvScope& scope, Prompter& prompter) {
    QVariantList values;
    const QString sql = statementFor(scope, values);
    auto query = data::workConnection().select(sql, values);
    if (!query)
        return CsvWriteResult::Failed;
    // The first row is fetched before anything is written, and lastError tells an empty result
    // from a failed fetch. In either case text::WriteCsvList is not called.
    if (!query->next()) {
        if (query->lastError().isValid())
            return CsvWriteResult::Failed;
        prompter.inform(QStringLiteral("出力するデータがありません。"));
        return CsvWriteResult::NothingWritten;
    }
    return text::WriteCsvList(path, headerTexts, prompter, [&](text::CsvListFile& file) {
        // Holds the texts of the last breakdown parent seen. A breakdown line before any parent
        // gets empty texts.
        ParentTexts parent;
        do {
            if (isBreakdownParent(*query)) {
                parent = parentTexts(*query);
                // In a do-while loop, continue jumps to the condition, so the query still moves on
                // to the next row.
                continue;
            }
            const bool breakdown = TrimSpaces(text(*query, Kind)) == QLatin1String("B");
            if (!file.addLine(lineOf(*query, breakdown ? &parent : nullptr)))
                return false;
        } while (query->next());
        // Reports success only when the rows ran out without a database error. A failed addLine
        // stops the loop at once.
        return !query->lastError().isValid();
    });
}

} // namespace zelbor::work
