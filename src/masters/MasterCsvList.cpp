/*
 * Writes the master CSV list: the entries of the first chosen name master, all of them or one
 * classification's, each joined with the conversion rows of its code and the name of its group.
 * WriteMasterCsv builds the statement with statementFor and runs it on masterConnection. It turns
 * each result row into fields with lineOf and hands them to text::WriteCsvList under headerTexts.
 * OutputMasterCsv wraps that writer in the list window's text::OutputCsvList. The first row is
 * fetched before any file is opened, so an empty result only tells the person and writes nothing.
 */
#include "masters/MasterCsvList.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "text/TextUtil.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelbor::masters {

using text::CsvField;
using text::CsvWriteResult;

namespace {

// One header text per field. lineOf reads as many statement columns as there are texts here, so
// the SELECT list and this list must keep the same length and order.
const QStringList headerTexts = {
    QStringLiteral("分類名称"),      QStringLiteral("QUELMAR部位名"),
    QStringLiteral("QUELMAR名称1"),  QStringLiteral("QUELMAR名称2"),
    QStringLiteral("QUELMAR摘要1"),  QStringLiteral("QUELMAR摘要2"),
    QStringLiteral("QUELMAR摘要3"),  QStringLiteral("QUELMAR単位"),
    QStringLiteral("RIBCコード"),    QStringLiteral("RIBC細目名称1"),
    QStringLiteral("RIBC細目名称2"), QStringLiteral("RIBC細目名称3"),
    QStringLiteral("RIBC摘要名称1"), QStringLiteral("RIBC摘要名称2"),
    QStringLiteral("RIBC摘要名称3"), QStringLiteral("RIBC単位名称"),
};

// The statement's columns are the fields of a line in order; field 9 is the code.
constexpr int codeField = 8;

const QString selectEntries = QStringLiteral(
    "SELECT グループTBL.R1_名称, 変換TBL.R3_QUELMAR部位名, 変換TBL.R3_QUELMAR名称1, "
    "変換TBL.R3_QUELMAR名称2, 変換TBL.R3_QUELMAR摘要1, 変換TBL.R3_QUELMAR摘要2, "
    "変換TBL.R3_QUELMAR摘要3, 変換TBL.R3_QUELMAR単位, 変換TBL.R3_RIBCコード, "
    "名称TBL.R2_細目名称1, 名称TBL.R2_細目名称2, 名称TBL.R2_細目名称3, 名称TBL.R2_摘要名称1, "
    "名称TBL.R2_摘要名称2, 名称TBL.R2_摘要名称3, 名称TBL.R2_単位名称 "
    "FROM 名称TBL "
    "LEFT JOIN 変換TBL ON 変換TBL.R3_分類コード = 名称TBL.R2_分類コード "
    "AND 変換TBL.R3_RIBCコード = 名称TBL.R2_RIBCコード "
    "LEFT JOIN グループTBL ON グループTBL.R1_コード = 名称TBL.R2_グループコード");
const QString orderEntries = QStringLiteral(
    " ORDER BY 名称TBL.R2_分類コード, 名称TBL.R2_グループコード, 名称TBL.R2_RIBCコード, "
    "変換TBL.R3_QUELMAR部位名, 変換TBL.R3_QUELMAR名称1, 変換TBL.R3_QUELMAR名称2, "
    "変換TBL.R3_QUELMAR摘要1, 変換TBL.R3_QUELMAR摘要2, 変換TBL.R3_QUELMAR摘要3, "
    "変換TBL.R3_QUELMAR単位");

// Fills `values` in placeholder order and returns the statement. By classification, the
// classification binds to グループTBL.R1_コード and the name master to 名称TBL.R2_分類コード: classification 7
// of master 3 gives values {7, 3}.
QString statementFor(const MasterCsvScope& scope, qint16 nameMaster, QVariantList& values) {
    if (scope.byClassification) {
        values = {scope.classification, nameMaster};
        return selectEntries +
               QStringLiteral(" WHERE グループTBL.R1_コード = ? AND 名称TBL.R2_分類コード = ?") +
               orderEntries;
    }
    values = {nameMaster};
    return selectEntries + QStringLiteral(" WHERE 名称TBL.R2_分類コード = ?") + orderEntries;
}

// A code made only of spaces (after TrimSpaces) becomes CsvField::empty() instead of its text.
// Every other column is written as its string value, and a NULL from the LEFT JOINs becomes an
// empty string through QVariant::toString.
QList<CsvField> lineOf(const QSqlQuery& query) {
    QList<CsvField> fields;
    for (int field = 0; field < headerTexts.size(); ++field) {
        const QString text = query.value(field).toString();
        const bool noCode = field == codeField && text::TrimSpaces(text).isEmpty();
        fields.append(noCode ? CsvField::empty() : CsvField{text});
    }
    return fields;
}

CsvWriteResult nothingToWrite(Prompter& prompter) {
    prompter.inform(QStringLiteral("出力するデータがありません。"), MessageIcon::None);
    return CsvWriteResult::NothingWritten;
}

} // namespace

QString DefaultMasterCsvPath() {
    return data::session().hostTopPath + QStringLiteral("\\複合単価名称ﾏｽﾀｰ.csv");
}

text::CsvOutputOutcome OutputMasterCsv(const QString& typedPath, const QString& programFolder,
                                       const MasterCsvScope& scope, Prompter& prompter) {
    return text::OutputCsvList(typedPath, programFolder, prompter, [&](const QString& path) {
        return WriteMasterCsv(path, scope, prompter);
    });
}

CsvWriteResult WriteMasterCsv(const QString& path, const MasterCsvScope& scope,
                              Prompter& prompter) {
    const QList<qint16>& chosen = data::session().chosenNameMasters;
    if (chosen.isEmpty())
        return nothingToWrite(prompter);
    QVariantList values;
    const QString sql = statementFor(scope, chosen.first(), values);
    auto query = data::masterConnection().select(sql, values);
    if (!query)
        return CsvWriteResult::Failed;
    // A false first next() is either an error or an empty result. lastError tells them apart, so
    // only an empty result is reported as nothing to write.
    if (!query->next())
        return query->lastError().isValid() ? CsvWriteResult::Failed : nothingToWrite(prompter);
    return text::WriteCsvList(path, headerTexts, prompter, [&](text::CsvListFile& file) {
        // The first row was already fetched above, hence do-while. A failed addLine stops the
        // write, and an error that ends the iteration makes it fail.
        do {
            if (!file.addLine(lineOf(*query)))
                return false;
        } while (query->next());
        return !query->lastError().isValid();
    });
}

} // namespace zelbor::masters
