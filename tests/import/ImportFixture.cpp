/*
 * Sets up import tests: an ImportServer that opens the master connections, points the session's
 * server drive and root at D:\, and offers helpers to fill the 分類TBL, 変換TBL, 名称TBL and 単位TBL
 * masters, save name import settings, write sample projects and read work databases back. Each SQL
 * helper goes through run, which turns a failed statement into a non-fatal gtest failure.
 * parseProject turns indented text into a BreakdownTree one line at a time, and rowFrom and
 * setQuantities build each row from its pipe-separated fields. The constructor has to run before
 * any helper so that the connections exist.
 */
#include "ImportFixture.h"

#include "data/Connection.h"
#include "data/Connections.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/samples/SampleProjects.h"
#include "text/TextUtil.h"

#include <QSet>
#include <gtest/gtest.h>

namespace zelbor::test {
namespace {

using data::Money;
using data::samples::BreakdownTree;

// Uses EXPECT rather than ASSERT, so the test keeps going after a bad statement. The message is
// the SQL text and then the first recorded error description, or nothing after the colon when the
// connection recorded none.
void run(data::Connection& connection, const QString& sql, const QVariantList& values = {}) {
    EXPECT_TRUE(connection.execute(sql, values))
        << sql.toStdString() << ": "
        << (connection.errors().isEmpty() ? std::string()
                                          : connection.errors().first().description.toStdString());
}

// QStringList::value gives an empty string past the end, so a short line yields empty fields. The
// ␣ marker is replaced after trimming, so a field can still carry a space at its edge.
QString field(const QStringList& fields, qsizetype index) {
    return fields.value(index).trimmed().replace(QStringLiteral("␣"), QStringLiteral(" "));
}

// 数量 of the three sets: one value for all, or "set1;set2;set3".
void setQuantities(data::BreakdownRow& row, const QString& quantities) {
    // split always returns at least one element, so values.last() exists. Sets without their own
    // value reuse the last one: "2;3" gives quantities 2, 3 and 3.
    const QStringList values = quantities.split(QLatin1Char(';'));
    for (int i = 0; i < 3; ++i) {
        const QString text = values.value(i, values.last()).trimmed();
        data::PriceSet& set = row.sets[i];
        set.quantity = Money::parse(text).value_or(Money());
        // The decimals are counted as written: "12.345" gives 3, "12" gives 0.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        set.decimals = quint8(point < 0 ? 0 : text.size() - point - 1);
        // The amount is the quantity times the set's unit price, cut down to whole units. It
        // relies on unitPrice already being on the row, which is why rowFrom calls this only after
        // detailRow.
        set.amount = Money::multiply(set.quantity, set.unitPrice).rounded(0, Money::Rounding::Down);
    }
}

// Kind "S" passes fields 0 and 2 to summaryRow and takes field 1 as the upper spec. Any other kind
// is a detail: fields 0–4 and 6 become the item texts with the sixth text left empty, field 5
// holds the quantities, and field 7 (4800 in the sample lines) defaults to "0" when blank.
data::BreakdownRow rowFrom(const QString& kind, const QString& attribute, int level,
                           const QStringList& fields) {
    if (kind == QLatin1String("S")) {
        data::BreakdownRow row =
            data::samples::summaryRow(quint8(level), field(fields, 0), field(fields, 2));
        row.specUpper = field(fields, 1);
        row.recordAttribute = attribute;
        return row;
    }
    const data::samples::ItemText text{field(fields, 0), field(fields, 1), field(fields, 2),
                                       field(fields, 3), field(fields, 4), QString(),
                                       field(fields, 6)};
    data::BreakdownRow row = data::samples::detailRow(
        text, QStringLiteral("0"),
        field(fields, 7).isEmpty() ? QStringLiteral("0") : field(fields, 7));
    // Without field 5 the sets keep whatever detailRow gave them.
    if (!field(fields, 5).isEmpty())
        setQuantities(row, field(fields, 5));
    // kind is assigned after detailRow, so the row carries the letter written on the line.
    row.kind = kind;
    row.recordAttribute = attribute;
    return row;
}

} // namespace

// A failed open is recorded, but construction goes on and the session paths are still set.
ImportServer::ImportServer() {
    EXPECT_TRUE(data::OpenMasterConnections());
    data::Session& s = data::session();
    s.serverDrive = QStringLiteral("D:\\");
    s.serverRoot = QStringLiteral("D:\\");
}

ImportServer::~ImportServer() {
    data::CloseWorkConnection();
}

void ImportServer::addMaster(qint16 code, const QString& name, int order) {
    run(data::masterConnection(),
        QStringLiteral("INSERT INTO 分類TBL (R4_コード, R4_名称, R4_出力順) VALUES (?, ?, ?)"),
        {code, name, order});
}

// The order of the bound values must match the column list: the seven texts, then their seven
// search keys from text::GetSrchKey in the same order, then master and ribcCode. The group code
// 9999 and the order 0 are literals in the SQL.
void ImportServer::addConversion(qint16 master, const QString& ribcCode,
                                 const data::samples::ItemText& text) {
    const QStringList texts{text.partName,  text.nameUpper, text.nameLower, text.specUpper,
                            text.specLower, text.specThird, text.unit};
    QVariantList values;
    for (const QString& value : texts)
        values.append(value);
    for (const QString& value : texts)
        values.append(text::GetSrchKey(value));
    values << master << ribcCode;
    run(data::masterConnection(),
        QStringLiteral("INSERT INTO 変換TBL (R3_QUELMAR部位名, R3_QUELMAR名称1, R3_QUELMAR名称2, "
                       "R3_QUELMAR摘要1, R3_QUELMAR摘要2, R3_QUELMAR摘要3, R3_QUELMAR単位, "
                       "R3_QUELMAR部位名2, R3_QUELMAR名称12, R3_QUELMAR名称22, R3_QUELMAR摘要12, "
                       "R3_QUELMAR摘要22, R3_QUELMAR摘要32, R3_QUELMAR単位2, R3_分類コード, "
                       "R3_RIBCコード, R3_グループコード, R3_出力順) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 9999, 0)"),
        values);
}

// Only the first three names and specifications are used. Missing ones are bound as
// default-constructed strings from QStringList::value.
void ImportServer::addName(qint16 master, const QString& ribcCode, const QStringList& names,
                           const QStringList& specifications, const QString& unit) {
    run(data::masterConnection(),
        QStringLiteral(
            "INSERT INTO 名称TBL (R2_RIBCコード, R2_細目名称1, R2_細目名称2, "
            "R2_細目名称3, R2_摘要名称1, R2_摘要名称2, R2_摘要名称3, R2_単位名称, "
            "R2_グループコード, R2_分類コード) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 9999, ?)"),
        {ribcCode, names.value(0), names.value(1), names.value(2), specifications.value(0),
         specifications.value(1), specifications.value(2), unit, master});
}

// Replaces the whole unit table. Codes are numbered from 1 in pair order, so two pairs get codes 1
// and 2.
void ImportServer::setUnits(const QList<QPair<QString, QString>>& pairs) {
    data::Connection& master = data::masterConnection();
    run(master, QStringLiteral("DELETE FROM 単位TBL"));
    int code = 1;
    for (const auto& [quelmar, ribc] : pairs)
        run(master,
            QStringLiteral(
                "INSERT INTO 単位TBL (コード, QUELMAR_単位名, RIBC_単位名) VALUES (?, ?, ?)"),
            {code++, quelmar, ribc});
}

void ImportServer::setNameSettings(const import::NameImportSettings& settings) {
    EXPECT_TRUE(import::saveNameImportSettings(data::managementConnection(), settings));
}

// An ASSERT here returns only from this helper, so the calling test goes on unless it checks for
// failures itself.
void ImportServer::addProject(const QString& name, const BreakdownTree& tree) {
    QString error;
    const auto folder = data::samples::dataFolderFor();
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE(
        data::samples::addProject(name, QDateTime::currentDateTime(), tree.rows(), *folder, &error))
        << error.toStdString();
}

// createWorkDatabase returns an optional failure text. The WorkDatabase is returned even when
// creation failed. When finished is set, the new database is opened by name on the session server
// and marked complete.
zelbor::import::WorkDatabase ImportServer::createWork(const QString& workName, bool finished) {
    const import::WorkDatabase work = import::workDatabaseFor(workName);
    const auto failure = import::createWorkDatabase(work);
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    if (finished) {
        data::Connection connection;
        EXPECT_TRUE(connection.open(data::session().serverName, work.name) &&
                    import::markWorkDatabaseComplete(connection));
    }
    return work;
}

// Ordering by the eight level columns returns rows in tree order. A failed select gives an empty
// list. A requested column is converted from integer units with Money::fromUnits only when its
// name exactly matches a Money column of workTableColumns; every other column uses
// QVariant::toString.
QList<QStringList> ImportServer::workRows(const QString& database,
                                          const QStringList& columns) const {
    data::Connection work;
    EXPECT_TRUE(work.open(data::session().serverName, database));
    auto query = work.select(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM 変換ワークTBL ORDER BY 第１階層１, 第２階層１, "
                                            "第３階層１, 第４階層１, 第５階層１, 第６階層１, "
                                            "第７階層１, 第８階層１"));
    QList<QStringList> rows;
    if (!query)
        return rows;
    QSet<QString> moneyColumns;
    for (const data::ColumnDef& column : data::workTableColumns()) {
        if (column.type == data::ColumnType::Money)
            moneyColumns.insert(column.name);
    }
    while (query->next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query->value(i);
            values.append(moneyColumns.contains(columns[i])
                              ? Money::fromUnits(value.toLongLong()).toString()
                              : value.toString());
        }
        rows.append(values);
    }
    return rows;
}

// Only the first column of each row is read. A failed select records a failure and returns an
// empty list.
QStringList ImportServer::column(const QString& database, const QString& sql) const {
    data::Connection connection;
    EXPECT_TRUE(connection.open(data::session().serverName, database));
    QStringList values;
    auto query = connection.select(sql);
    EXPECT_TRUE(query.has_value()) << sql.toStdString();
    while (query && query->next())
        values.append(query->value(0).toString());
    return values;
}

// Text after '#' is dropped and blank lines are skipped. The depth is the number of leading spaces
// divided by two, rounded down (3 spaces give depth 1). parents is the chain of nodes from the top
// down to the previous line, so a line may go at most one level deeper than the one before it. On
// a malformed line, the tree built so far is returned with "line N: text" in error.
BreakdownTree parseProject(const QString& text, QString* error) {
    BreakdownTree tree;
    QList<BreakdownTree::Node> parents{BreakdownTree::top};
    int lineNumber = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString content = line.section(QLatin1Char('#'), 0, 0);
        if (content.trimmed().isEmpty())
            continue;
        qsizetype indent = 0;
        while (indent < content.size() && content[indent] == u' ')
            ++indent;
        const int depth = int(indent / 2);
        const QStringList fields = content.trimmed().split(QLatin1Char('|'));
        const QStringList head = fields.first().simplified().split(QLatin1Char(' '));
        if (head.size() < 2 || depth >= parents.size()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(line);
            return tree;
        }
        // The head is "<kind> <number> [attribute]"; the attribute defaults to "M".
        const QString attribute = head.value(2, QStringLiteral("M"));
        // Top-level lines get level 1.
        const data::BreakdownRow row = rowFrom(head[0], attribute, depth + 1, fields.mid(1));
        // A non-numeric number field becomes 0 through toInt.
        const BreakdownTree::Node node =
            tree.add(parents[depth], static_cast<qint16>(head[1].toInt()), row);
        // Cutting the chain to depth + 1 and appending the new node drops any deeper nodes, and
        // makes this node the parent of lines one level deeper.
        parents = parents.mid(0, depth + 1);
        parents.append(node);
    }
    return tree;
}

} // namespace zelbor::test
