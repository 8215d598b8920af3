/*
 * Builds the breakdown rows of sample projects and the databases that hold them. The row makers
 * fill in texts and the three price sets. BreakdownTree::add gives each row its hierarchy keys and
 * sets its parent's child fields. rollUpAmounts then fixes lump sums and totals, and
 * writeBreakdown inserts the rows in one transaction through BreakdownWriter's single prepared
 * statement. createProjectDatabase must succeed before any rows can be written into the new
 * database, and listProject then records the project in the host user database.
 */
#include "data/samples/ProjectBuilder.h"

#include "data/FolderServer.h"
#include "data/Provisioning.h"
#include "data/Schema.h"
#include "data/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace zelbor::data::samples {
namespace {

// A null target means the caller does not want the text.
void setError(QString* target, const QString& text) {
    if (target)
        *target = text;
}

// The percent becomes a Money factor, so 95 gives 0.95. For example, 8500 × 0.95 = 8075, and 333 ×
// 0.95 = 316.35, which is cut to 316.
Money priceShare(Money price, qint64 percent) {
    return Money::multiply(price, Money::fromUnits(percent * Money::scale / 100))
        .rounded(0, Money::Rounding::Down);
}

// For example, 420.125 × 8500 = 3571062.5, which is cut to 3571062.
Money amountOf(Money quantity, Money unitPrice) {
    return Money::multiply(quantity, unitPrice).rounded(0, Money::Rounding::Down);
}

// Counts the characters after the first point: "420.125" gives 3, "8500" gives 0 and "12." gives
// 0.
int decimalsOf(const QString& number) {
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : static_cast<int>(number.size() - point - 1);
}

// Built once on first use, with the columns in breakdownColumns() order and one placeholder each.
// write binds by position, so forEachColumn must visit the fields in that same order.
const QString& insertStatement() {
    static const QString sql = [] {
        QStringList names;
        QStringList marks;
        for (const ColumnDef& column : breakdownColumns()) {
            names.append(quoteIdentifier(column.name));
            marks.append(QStringLiteral("?"));
        }
        return QStringLiteral("INSERT INTO ") + quoteIdentifier(QStringLiteral("内訳明細")) +
               QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }();
    return sql;
}

QVariant columnValue(quint8 value) {
    return value;
}
QVariant columnValue(qint16 value) {
    return value;
}
QVariant columnValue(Money value) {
    // The raw units are stored, not a converted decimal value.
    return value.units();
}
// The host's texts are never NULL, only empty.
QVariant columnValue(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// Only rows with レコード属性 "M" and kind M, B or S add to the sums; total lines ("S" or "T" attribute)
// never do.
bool isDetailAmount(const BreakdownRow& row) {
    return row.recordAttribute == QLatin1String("M") &&
           (row.kind == QLatin1String("M") || row.kind == QLatin1String("B") ||
            row.kind == QLatin1String("S"));
}

} // namespace

BreakdownRow summaryRow(quint8 level, const QString& partName, const QString& code) {
    BreakdownRow row;
    row.kind = QStringLiteral("S");
    row.recordAttribute = QStringLiteral("M");
    row.partName = partName;
    // Any level other than 1, 2 or 3 leaves all three code columns empty.
    if (level == 1)
        row.itemCode = code;
    else if (level == 2)
        row.accountCode = code;
    else if (level == 3)
        row.summaryCode = code;
    for (PriceSet& set : row.sets) {
        set.quantity = Money::fromInteger(1);
        set.unit = QStringLiteral("式");
    }
    return row;
}

BreakdownRow detailRow(const ItemText& text, Money quantity, quint8 decimals, Money unitPrice) {
    BreakdownRow row;
    row.kind = QStringLiteral("M");
    row.recordAttribute = QStringLiteral("M");
    row.partName = text.partName;
    row.nameUpper = text.nameUpper;
    row.nameLower = text.nameLower;
    row.specUpper = text.specUpper;
    row.specLower = text.specLower;
    // Set 1 gets the given price, and sets 2 and 3 get 95 % and 80 % of it. Each set's amount is
    // computed from its own price.
    const Money prices[] = {unitPrice, priceShare(unitPrice, 95), priceShare(unitPrice, 80)};
    for (int i = 0; i < 3; ++i) {
        PriceSet& set = row.sets[static_cast<std::size_t>(i)];
        set.quantity = quantity;
        set.decimals = decimals;
        set.unit = text.unit;
        set.unitPrice = prices[i];
        set.amount = amountOf(quantity, prices[i]);
    }
    return row;
}

BreakdownRow detailRow(const ItemText& text, const QString& quantity, const QString& unitPrice) {
    // Text that does not parse becomes a default Money. The decimals are still counted from the
    // text as written.
    return detailRow(text, Money::parse(quantity).value_or(Money()),
                     static_cast<quint8>(decimalsOf(quantity)),
                     Money::parse(unitPrice).value_or(Money()));
}

void setLumpSum(BreakdownRow& row, const std::array<Money, 3>& amounts) {
    for (std::size_t i = 0; i < row.sets.size(); ++i) {
        // Quantity 1 with unit price equal to amount keeps quantity × price equal to the amount in
        // every set.
        row.sets[i].quantity = Money::fromInteger(1);
        row.sets[i].unit = QStringLiteral("式");
        row.sets[i].unitPrice = amounts[i];
        row.sets[i].amount = amounts[i];
    }
}

// Sets only the 摘要 lines; names, units and amounts keep their defaults.
BreakdownRow specificationRow(const QString& upper, const QString& lower) {
    BreakdownRow row;
    row.kind = QStringLiteral("M");
    row.recordAttribute = QStringLiteral("M");
    row.specUpper = upper;
    row.specLower = lower;
    return row;
}

BreakdownRow blankRow() {
    return specificationRow({});
}

// The caption goes to both 名称上 and totalBefore, and the one amount goes to all three sets.
// rollUpAmounts overwrites these amounts for "S" and "T" rows.
BreakdownRow totalRow(const QString& attribute, const QString& caption, Money amount) {
    BreakdownRow row;
    row.kind = QStringLiteral("M");
    row.recordAttribute = attribute;
    row.nameUpper = caption;
    row.totalBefore = caption;
    for (PriceSet& set : row.sets)
        set.amount = amount;
    return row;
}

BreakdownTree::Node BreakdownTree::add(Node parent, qint16 position, BreakdownRow row) {
    // Top-level rows derive their keys from a default HierarchyKey. The assert requires the parent
    // to leave a deeper level free for its children.
    const HierarchyKey parentKey = parent == top ? HierarchyKey{} : rows_[parent].ownKey;
    Q_ASSERT(parentKey.level < HierarchyKey::depth);
    // Children are numbered per parent from 1 in the order added. The increment happens through
    // this reference before children_.append, which may move the list.
    qint16& number = parent == top ? topChildren_ : children_[parent];
    row.ownKey = parentKey.child(++number);
    row.parentKey = parentKey.childrenParentKey(row.ownKey.level, position);
    if (parent != top) {
        BreakdownRow& above = rows_[parent];
        // Only the first child sets the parent's child level and kind; later children leave them
        // as they are.
        if (above.childLevel == 0)
            above.childLevel = row.ownKey.level;
        if (above.childKind.isEmpty())
            above.childKind = row.kind;
    }
    rows_.append(std::move(row));
    parents_.append(parent);
    children_.append(0);
    // The returned node is the row's index, and parents_ and children_ grow in step with rows_ so
    // the same index works in all three.
    return rows_.size() - 1;
}

// A parent is always added before its children, so it has the lower index. Walking backwards
// therefore finishes every child before its parent. For example, a summary whose children are
// details of 1000 and 2000 becomes one 式 at 3000, which then counts toward its own parent.
void BreakdownTree::rollUpAmounts() {
    QList<std::array<Money, 3>> sums(rows_.size());
    QList<bool> hasChildren(rows_.size(), false);
    for (Node node = rows_.size() - 1; node >= 0; --node) {
        BreakdownRow& row = rows_[node];
        if (hasChildren[node])
            setLumpSum(row, sums[node]);
        const Node parent = parents_[node];
        if (parent == top || !isDetailAmount(row))
            continue;
        hasChildren[parent] = true;
        for (std::size_t i = 0; i < 3; ++i)
            sums[parent][i] = sums[parent][i] + row.sets[i].amount;
    }
    // Totals: "S" sums the details since the previous subtotal, "T" every detail before it.
    QList<std::array<Money, 3>> sinceSubtotal(rows_.size() + 1);
    QList<std::array<Money, 3>> wholeLevel(rows_.size() + 1);
    for (Node node = 0; node < rows_.size(); ++node) {
        BreakdownRow& row = rows_[node];
        const qsizetype level = parents_[node] + 1; // the top level is entry 0
        for (std::size_t i = 0; i < 3; ++i) {
            if (isDetailAmount(row)) {
                sinceSubtotal[level][i] = sinceSubtotal[level][i] + row.sets[i].amount;
                wholeLevel[level][i] = wholeLevel[level][i] + row.sets[i].amount;
            } else if (row.recordAttribute == QLatin1String("S")) {
                row.sets[i].amount = sinceSubtotal[level][i];
                sinceSubtotal[level][i] = Money();
            } else if (row.recordAttribute == QLatin1String("T")) {
                row.sets[i].amount = wholeLevel[level][i];
            }
        }
    }
}

BreakdownWriter::BreakdownWriter(Connection& project) : project_(project) {
    // When the statement fails to prepare, insert_ stays empty and every write returns false.
    insert_ = project_.prepare(insertStatement());
}

bool BreakdownWriter::write(const BreakdownRow& row) {
    if (!insert_)
        return false;
    // The index restarts at 0 for each row because the placeholders are positional.
    int index = 0;
    forEachColumn(row, [&](const auto& field) { insert_->bindValue(index++, columnValue(field)); });
    return project_.run(*insert_);
}

QString BreakdownWriter::error() const {
    const QList<DbError>& errors = project_.errors();
    // Reports the connection's first error, or an empty text when there is none.
    return errors.isEmpty() ? QString() : errors.first().description;
}

bool writeBreakdown(Connection& project, const QList<BreakdownRow>& rows, QString* error) {
    BreakdownWriter writer(project);
    // When the transaction cannot start, the loop writes nothing. Otherwise it stops at the first
    // failing row. Commit is tried only when every row was written, and an empty list just
    // commits.
    bool ok = project.transaction();
    for (const BreakdownRow& row : rows) {
        if (!ok)
            break;
        ok = writer.write(row);
    }
    ok = ok && project.commit();
    if (!ok) {
        // The error text is read before the rollback.
        setError(error, writer.error());
        project.rollback();
    }
    return ok;
}

std::optional<QString> dataFolderFor(const QString& subfolder) {
    // The base folder depends on the host version. Forward slashes are treated as separators, and
    // empty parts are skipped, so "demo//A/" gives "ZTK3SVUN\UN\DATA\demo\A\".
    QString folder =
        (session().isVersion4() ? QStringLiteral("ZTK4SVUN") : QStringLiteral("ZTK3SVUN")) +
        QStringLiteral("\\UN\\DATA\\");
    QString relative = subfolder;
    relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& part : relative.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // One invalid part, or one with leading or trailing spaces, rejects the whole subfolder.
        if (!isValidDatabaseName(part) || part.trimmed() != part)
            return std::nullopt;
        folder += part + QLatin1Char('\\');
    }
    return folder;
}

bool createProjectDatabase(const QString& projectName, const QString& dataFolder, QString* error) {
    // The name is checked as given and as the full database name, and apostrophes are refused
    // outright.
    const QString database = session().projectDatabase(projectName);
    // Names of the host's projects hold no quotes of either kind.
    if (!isValidDatabaseName(projectName) || !isValidDatabaseName(database) ||
        projectName.contains(QLatin1Char('\''))) {
        setError(error, QStringLiteral("not a valid project name: ") + projectName);
        return false;
    }
    DbError serverError;
    const auto server = FolderServer::find(session().serverName, &serverError);
    if (!server) {
        setError(error, serverError.description);
        return false;
    }
    const auto data = server->localPath(dataFolder + database + QStringLiteral(".MDF"));
    const auto log = server->localPath(dataFolder + database + QStringLiteral(".LDF"));
    // localPath yields nothing when a file would fall outside the server root.
    if (!data || !log) {
        setError(error, QStringLiteral("outside the server root: ") + dataFolder);
        return false;
    }
    // The database is refused when it exists on the server or when either file is already on disk,
    // so existing files are never reused.
    if (server->databaseExists(database) || QFileInfo::exists(*data) || QFileInfo::exists(*log)) {
        setError(error, QStringLiteral("the project database exists already: ") + database);
        return false;
    }
    // The data folder is created before the database files are made, and the result of mkpath is
    // not checked.
    QDir().mkpath(QFileInfo(*data).absolutePath());
    if (!createDatabasePair(database, *data, *log, DatabaseKind::Project, error))
        return false;
    if (!server->attach(database, *data, *log, &serverError)) {
        setError(error, serverError.description);
        return false;
    }
    return true;
}

bool listProject(const QString& projectName, const QDateTime& updated, const QString& dataFolder,
                 QString* error) {
    // Opens its own connection to the host user database rather than using a caller's. The
    // timestamp is stored as text in the format shown.
    Connection users;
    if (!users.open(session().serverName, session().hostUserDatabase()) ||
        !users.execute(
            QStringLiteral("INSERT INTO DATATBL (物件名, 更新日付, 物件フォルダ) VALUES (?, ?, ?)"),
            {projectName, updated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), dataFolder})) {
        setError(error, users.errors().isEmpty() ? QString() : users.errors().first().description);
        return false;
    }
    return true;
}

} // namespace zelbor::data::samples
