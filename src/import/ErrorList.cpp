/*
 * Stores the findings of a project check in エラーTBL and reads them back as a CSV list.
 * FindingWriter numbers each finding and inserts it with one of two prepared statements, chosen by
 * whether the finding has a sheet parent. errorListCsv reads every stored row in 連番 order and
 * encodes one CSV line for each, after a header.
 */
#include "import/ErrorList.h"

#include "data/Connection.h"
#include "text/CsvOutput.h"

#include <QSqlQuery>

namespace zelbor::import {
namespace {

QString insertStatement(bool withSheetParent) {
    QStringList columns{QStringLiteral("連番"), QStringLiteral("種目名称"),
                        QStringLiteral("科目名称"), QStringLiteral("集計名称")};
    // With a sheet parent there are 23 columns, otherwise 20. write binds its values in exactly
    // this order.
    if (withSheetParent)
        columns << QStringLiteral("別紙親明細_部位名") << QStringLiteral("別紙親明細_名称")
                << QStringLiteral("別紙親明細_摘要");
    columns << QStringLiteral("行番号") << QStringLiteral("部位名") << QStringLiteral("名称上")
            << QStringLiteral("名称下") << QStringLiteral("摘要上") << QStringLiteral("摘要下")
            << QStringLiteral("数量") << QStringLiteral("単位") << QStringLiteral("単価")
            << QStringLiteral("金額") << QStringLiteral("備考上") << QStringLiteral("備考下")
            << QStringLiteral("エラーコード１") << QStringLiteral("エラーコード２")
            << QStringLiteral("エラー項目") << QStringLiteral("エラーメッセージ");
    QStringList marks;
    // One placeholder per column, so the two lists always have the same length.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO エラーTBL (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString text(const QString& value) {
    // A null string becomes an empty one, so the column gets '' rather than NULL.
    return value.isNull() ? QStringLiteral("") : value;
}

QString moneyText(const QVariant& value) {
    // Money is stored as an integer number of units and turned back into its text form here.
    return data::Money::fromUnits(value.toLongLong()).toString();
}

QList<text::CsvField> csvHeader() {
    // Only the number column is unquoted; each other name is a quoted field. The 22 names match
    // the columns that errorListCsv selects, and エラーレベル heads the エラーコード２ column.
    QList<text::CsvField> header{text::CsvField::plain(QStringLiteral("No"))};
    for (const char* name : {"種目名称",
                             "科目名称",
                             "集計名称",
                             "別紙親明細 部位名",
                             "別紙親明細 名称",
                             "別紙親明細 摘要",
                             "行番号",
                             "部位名",
                             "名称上",
                             "名称下",
                             "摘要上",
                             "摘要下",
                             "数量",
                             "単位",
                             "単価",
                             "金額",
                             "備考上",
                             "備考下",
                             "エラーレベル",
                             "エラー項目",
                             "エラーメッセージ"})
        header.append({QString::fromUtf8(name)});
    return header;
}

} // namespace

struct FindingWriter::Statements {
    // Each statement is prepared on its first use and reused after that.
    std::optional<QSqlQuery> detail;
    std::optional<QSqlQuery> sheet;
};

FindingWriter::FindingWriter(data::Connection& work)
    : work_(work), statements_(std::make_unique<Statements>()) {}

FindingWriter::~FindingWriter() = default;

bool FindingWriter::write(const Finding& finding) {
    const bool withSheetParent = finding.sheetParent.has_value();
    // A failed prepare leaves the slot empty, so the next write tries again.
    std::optional<QSqlQuery>& query = withSheetParent ? statements_->sheet : statements_->detail;
    if (!query) {
        query = work_.prepare(insertStatement(withSheetParent));
        if (!query)
            return false;
    }
    int index = 0;
    const auto bind = [&](const QVariant& value) { query->bindValue(index++, value); };
    // 連番 starts at 1. number_ grows only after a successful insert, so a failed write leaves no
    // gap in the numbers.
    bind(number_ + 1);
    bind(text(finding.summaryNames[0]));
    bind(text(finding.summaryNames[1]));
    // The third summary name, and the third sheet-parent line below, get a trailing space instead
    // of passing through text().
    bind(finding.summaryNames[2] + QLatin1Char(' '));
    if (withSheetParent) {
        bind(text((*finding.sheetParent)[0]));
        bind(text((*finding.sheetParent)[1]));
        bind((*finding.sheetParent)[2] + QLatin1Char(' '));
    }
    bind(QString::number(finding.outputOrder));
    for (const QString* value : {&finding.partName, &finding.nameUpper, &finding.nameLower,
                                 &finding.specUpper, &finding.specLower})
        bind(text(*value));
    // Quantity, unit price and amount are stored as integer units; errorListCsv turns them back
    // with moneyText.
    bind(finding.quantity.units());
    bind(text(finding.unit));
    bind(finding.unitPrice.units());
    bind(finding.amount.units());
    for (const QString* value : {&finding.remarksUpper, &finding.remarksLower, &finding.kind,
                                 &finding.level, &finding.item, &finding.message})
        bind(text(*value));
    if (!work_.run(*query))
        return false;
    ++number_;
    return true;
}

std::optional<QByteArray> errorListCsv(data::Connection& work, const Progress& progress) {
    const auto count = work.scalar(QStringLiteral("SELECT COUNT(*) FROM エラーTBL"));
    if (!count)
        return std::nullopt;
    const int findings = count->toInt();
    // With no findings the result is empty, without even a header; nullopt means a database error.
    if (findings == 0)
        return QByteArray();
    auto query = work.select(QStringLiteral(
        "SELECT 連番, 種目名称, 科目名称, 集計名称, 別紙親明細_部位名, 別紙親明細_名称, "
        "別紙親明細_摘要, 行番号, 部位名, 名称上, 名称下, 摘要上, 摘要下, 数量, 単位, 単価, 金額, "
        "備考上, 備考下, エラーコード２, エラー項目, エラーメッセージ FROM エラーTBL ORDER BY "
        "連番"));
    if (!query)
        return std::nullopt;
    progress.setValue(0, findings);
    using text::CsvField;
    QByteArray csv = text::CsvListFile::encodeLine(csvHeader());
    int lines = 0;
    const auto quoted = [&](int column) { return CsvField{query->value(column).toString()}; };
    const auto plain = [](const QString& text) { return CsvField::plain(text); };
    while (query->next()) {
        QList<CsvField> fields{plain(query->value(0).toString())};
        // Columns 1 to 6 are the summary names and sheet-parent texts, all quoted. The line number
        // and the three money columns (13, 15 and 16) are plain.
        for (int column = 1; column <= 6; ++column)
            fields.append(quoted(column));
        fields.append(plain(query->value(7).toString()));
        for (int column = 8; column <= 12; ++column)
            fields.append(quoted(column));
        fields << plain(moneyText(query->value(13))) << quoted(14)
               << plain(moneyText(query->value(15))) << plain(moneyText(query->value(16)));
        for (int column = 17; column <= 21; ++column)
            fields.append(quoted(column));
        csv += text::CsvListFile::encodeLine(fields);
        progress.setValue(++lines, findings);
    }
    return csv;
}

} // namespace zelbor::import
