/*
 * Finds the distinct names (three detail lines per name master) in 名称TBL by classification, by
 * text or by code pattern, optionally kept to some name masters, and then lists the variants of
 * one chosen name. All three searches go through selectNames. It puts the caller's condition in
 * parentheses, adds the name master filter, and groups by name master and the coalesced lines.
 * ListVariants matches lines with the same coalescing, so an entry from a search finds its own
 * rows. Every query runs on masterConnection.
 */
#include "masters/NameSearch.h"

#include "data/Connections.h"

#include <QSqlQuery>
#include <QVariant>

namespace zelbor::masters {

namespace {

// Null and empty lines are one name: a name imported with empty lines and one typed with
// nulls look alike and have the same variants.
const QString nameColumns =
    QStringLiteral("COALESCE(名称TBL.R2_細目名称1, ''), COALESCE(名称TBL.R2_細目名称2, ''), "
                   "COALESCE(名称TBL.R2_細目名称3, '')");

// The column the filter restricts and the grouping and both orderings use.
const QString nameMasterColumn = QStringLiteral("名称TBL.R2_分類コード");

// The classification and code searches sort by name first, and the text search sorts by name
// master first.
enum class NameOrder { ByName, ByNameMaster };

// Appends the filter codes after the condition's own values, matching the placeholder order. An
// empty filter adds no restriction. Filter {3, 5} adds " AND 名称TBL.R2_分類コード IN (?, ?)" and the
// values 3 and 5.
QString filterCondition(const NameMasterFilter& filter, QVariantList& values) {
    if (filter.isEmpty())
        return {};
    QStringList marks;
    for (const qint32 code : filter) {
        marks.append(QStringLiteral("?"));
        values.append(code);
    }
    return QStringLiteral(" AND ") + nameMasterColumn + QStringLiteral(" IN (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The condition is wrapped in parentheses so that the OR terms of the text search stay inside and
// the filter's AND applies to all of them. values is taken by value because the filter appends to
// it.
std::optional<QList<NameEntry>> selectNames(const QString& condition, QVariantList values,
                                            const NameMasterFilter& filter, NameOrder order) {
    const QString grouping = nameMasterColumn + QStringLiteral(", ") + nameColumns;
    const QString ordering = order == NameOrder::ByName
                                 ? nameColumns + QStringLiteral(", ") + nameMasterColumn
                                 : nameMasterColumn + QStringLiteral(", ") + nameColumns;
    const QString sql = QStringLiteral("SELECT ") + grouping +
                        QStringLiteral(", 分類TBL.R4_名称 FROM 名称TBL LEFT JOIN 分類TBL ON "
                                       "分類TBL.R4_コード = 名称TBL.R2_分類コード WHERE (") +
                        condition + QLatin1Char(')') + filterCondition(filter, values) +
                        QStringLiteral(" GROUP BY ") + grouping +
                        QStringLiteral(", 分類TBL.R4_名称 ORDER BY ") + ordering;
    auto query = data::masterConnection().select(sql, values);
    if (!query)
        return std::nullopt;
    QList<NameEntry> entries;
    while (query->next()) {
        NameEntry entry;
        // Columns 0 to 3 are the grouping (name master, then three lines). Column 4 is the
        // master's name, which is empty through the LEFT JOIN when 分類TBL lacks the code.
        entry.nameMaster = query->value(0).toInt();
        for (int line = 0; line < 3; ++line)
            entry.names[line] = query->value(1 + line).toString();
        entry.nameMasterName = query->value(4).toString();
        entries.append(entry);
    }
    return entries;
}

// Maps the first character of the letter to a code character, with ? and blank becoming the
// one-character wildcard. An empty or other letter gives a null QChar, which means no character is
// added.
QChar patternLetter(const QString& letter) {
    if (letter.isEmpty())
        return {};
    switch (letter.front().unicode()) {
    case u'B':
        return u'1';
    case u'E':
        return u'2';
    case u'M':
        return u'3';
    case u'?':
    case u' ':
        return u'_';
    default:
        return {};
    }
}

} // namespace

std::optional<QList<NameEntry>> ListClassificationNames(qint32 classification,
                                                        const NameMasterFilter& filter) {
    return selectNames(QStringLiteral("名称TBL.R2_グループコード = ?"), {classification}, filter,
                       NameOrder::ByName);
}

std::optional<QList<NameEntry>> SearchNamesByText(const QString& text,
                                                  const NameMasterFilter& filter) {
    // Empty text returns an empty list without a query. Otherwise the text matches anywhere in any
    // of the three lines.
    if (text.isEmpty())
        return QList<NameEntry>();
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    return selectNames(QStringLiteral("名称TBL.R2_細目名称1 LIKE ? OR 名称TBL.R2_細目名称2 LIKE ? "
                                      "OR 名称TBL.R2_細目名称3 LIKE ?"),
                       {pattern, pattern, pattern}, filter, NameOrder::ByNameMaster);
}

// Letter "E", digit "1" and digits "2?3" give "2" + "1" + "2?3" = "212?3", then "212_3". An
// unknown letter adds nothing, so the pattern starts at the digit.
QString codePattern(const QString& letter, const QString& digit, const QString& digits) {
    QString pattern;
    if (const QChar first = patternLetter(letter); !first.isNull())
        pattern.append(first);
    pattern += digit + digits;
    pattern.replace(QLatin1Char('?'), QLatin1Char('_'));
    pattern.replace(QLatin1Char(' '), QLatin1Char('_'));
    return pattern;
}

std::optional<QList<NameEntry>> SearchNamesByCode(const QString& pattern,
                                                  const NameMasterFilter& filter) {
    // The trailing % matches codes that begin with the pattern. Each _ matches exactly one
    // character.
    return selectNames(QStringLiteral("名称TBL.R2_RIBCコード LIKE ?"), {pattern + QLatin1Char('%')},
                       filter, NameOrder::ByName);
}

std::optional<VariantList> ListVariants(const NameEntry& name,
                                        std::optional<qint32> classification) {
    QVariantList values;
    QString condition;
    // With a classification its placeholder comes first, so its value is added before the name
    // master and the three lines.
    if (classification) {
        condition = QStringLiteral("R2_グループコード = ? AND ");
        values.append(*classification);
    }
    values << name.nameMaster << name.names[0] << name.names[1] << name.names[2];
    // Lines are compared through COALESCE because the entry's lines came coalesced, so a null line
    // matches "". Grouping by every selected column removes duplicate rows.
    auto query = data::masterConnection().select(
        QStringLiteral("SELECT R2_摘要名称1, R2_摘要名称2, R2_摘要名称3, R2_RIBCコード, "
                       "R2_分類コード, R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_単位名称 "
                       "FROM 名称TBL WHERE ") +
            condition +
            QStringLiteral("R2_分類コード = ? AND COALESCE(R2_細目名称1, '') = ? AND "
                           "COALESCE(R2_細目名称2, '') = ? AND COALESCE(R2_細目名称3, '') = ? "
                           "GROUP BY R2_摘要名称1, R2_摘要名称2, R2_摘要名称3, R2_RIBCコード, "
                           "R2_分類コード, R2_細目名称1, R2_細目名称2, R2_細目名称3, R2_単位名称 "
                           "ORDER BY R2_RIBCコード"),
        values);
    if (!query)
        return std::nullopt;
    VariantList list;
    while (query->next()) {
        // Reading one row past maxListedVariants only sets more. That row is not added, so the
        // list never exceeds the maximum.
        if (list.variants.size() == maxListedVariants) {
            list.more = true;
            break;
        }
        work::PickedEntry variant;
        for (int line = 0; line < 3; ++line) {
            variant.specifications[line] = query->value(line).toString();
            variant.names[line] = query->value(5 + line).toString();
        }
        variant.code = query->value(3).toString();
        // The name master code is kept as decimal text.
        variant.nameMaster = QString::number(query->value(4).toInt());
        variant.unit = query->value(8).toString();
        list.variants.append(variant);
    }
    return list;
}

} // namespace zelbor::masters
