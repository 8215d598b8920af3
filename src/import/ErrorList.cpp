#include "import/ErrorList.h"

#include "data/Connection.h"
#include "platform/Cp932.h"

#include <QSqlQuery>

namespace zelbor::import {
namespace {

QString insertStatement(bool withSheetParent) {
    QStringList columns{QStringLiteral("連番"), QStringLiteral("種目名称"),
                        QStringLiteral("科目名称"), QStringLiteral("集計名称")};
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
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO エラーTBL (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

QString quoted(const QString& value) {
    QString field = value;
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString moneyText(const QVariant& value) {
    return data::Money::fromUnits(value.toLongLong()).toString();
}

const QString csvHeader = QStringLiteral(
    "No,\"種目名称\",\"科目名称\",\"集計名称\",\"別紙親明細 部位名\",\"別紙親明細 名称\","
    "\"別紙親明細 摘要\",\"行番号\",\"部位名\",\"名称上\",\"名称下\",\"摘要上\",\"摘要下\","
    "\"数量\",\"単位\",\"単価\",\"金額\",\"備考上\",\"備考下\",\"エラーレベル\",\"エラー項目\","
    "\"エラーメッセージ\"");

} // namespace

struct FindingWriter::Statements {
    std::optional<QSqlQuery> detail;
    std::optional<QSqlQuery> sheet;
};

FindingWriter::FindingWriter(data::Connection& work)
    : work_(work), statements_(std::make_unique<Statements>()) {}

FindingWriter::~FindingWriter() = default;

bool FindingWriter::write(const Finding& finding) {
    const bool withSheetParent = finding.sheetParent.has_value();
    std::optional<QSqlQuery>& query = withSheetParent ? statements_->sheet : statements_->detail;
    if (!query) {
        query = work_.prepare(insertStatement(withSheetParent));
        if (!query)
            return false;
    }
    int index = 0;
    const auto bind = [&](const QVariant& value) { query->bindValue(index++, value); };
    bind(number_ + 1);
    bind(text(finding.summaryNames[0]));
    bind(text(finding.summaryNames[1]));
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
    const QString newLine = QStringLiteral("\r\n");
    QString csv = csvHeader + newLine;
    int lines = 0;
    while (query->next()) {
        QStringList fields{query->value(0).toString()};
        for (int column = 1; column <= 6; ++column)
            fields.append(quoted(query->value(column).toString()));
        fields.append(query->value(7).toString());
        for (int column = 8; column <= 12; ++column)
            fields.append(quoted(query->value(column).toString()));
        fields << moneyText(query->value(13)) << quoted(query->value(14).toString())
               << moneyText(query->value(15)) << moneyText(query->value(16));
        for (int column = 17; column <= 21; ++column)
            fields.append(quoted(query->value(column).toString()));
        csv += fields.join(QLatin1Char(',')) + newLine;
        progress.setValue(++lines, findings);
    }
    return platform::cp932::encode(csv);
}

} // namespace zelbor::import
