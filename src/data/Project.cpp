/*
 * Reads the project's breakdown table one level at a time into a buffer of lastSlot + 1 rows,
 * where slot 0 holds the current parent and slots 1 and up hold its children at their 出力順
 * positions. Calling descend moves the current buffer onto a stack of kept levels and takes a
 * spare or fresh buffer for the children; ascend swaps the kept buffer back and returns the spent
 * one to the spares. Two prepared statements, one for a level's children and one for a single row
 * by its own key, are prepared on first use and share one map from breakdown columns to result
 * columns. openProject must succeed and goToTop must run before the walk calls.
 */
#include "data/Project.h"

#include "data/Connections.h"
#include "data/Schema.h"
#include "data/Session.h"

#include <QSqlError>
#include <QSqlRecord>
#include <limits>

namespace zelbor::data {
namespace {

const QString breakdownTable = QStringLiteral("内訳明細");
// Emptied by every successful connect in openProject and otherwise left alone.
const QString scratchTable = QStringLiteral("内訳明細TEMP");

// Each of these is selected in full on the project connection at open; the first one that cannot
// be read closes the handle again.
const QStringList& siblingTables() {
    static const QStringList tables{QStringLiteral("鑑１"),       QStringLiteral("鑑２"),
                                    QStringLiteral("鑑３"),       QStringLiteral("要項書"),
                                    QStringLiteral("オプション"), QStringLiteral("単位"),
                                    QStringLiteral("条件")};
    return tables;
}

// Selected on the host management connection once it has been opened, in this order.
const QStringList& hostTables() {
    static const QStringList tables{QStringLiteral("Ｓ番号"), QStringLiteral("Ｓシステム")};
    return tables;
}

// Positions of the key columns in breakdownColumns().
constexpr int ownKeyFirst = 0;
// The own key spans columns 0 to 8 (a level and eight numbers) and the parent key spans columns 9
// to 16 (a level and seven numbers), so the key lengths passed to selectByColumns and keyValues
// are 9/8 and 8/7.
constexpr int parentKeyFirst = 9;
constexpr int positionColumn = 17;

// "SELECT <selected> FROM 内訳明細 WHERE <count columns from `first`> = ? AND … [ORDER BY 出力順]"
QString selectByColumns(const QString& selected, int first, int count, bool ordered) {
    const QList<ColumnDef>& columns = breakdownColumns();
    QStringList conditions;
    // For example first = 9 and count = 8 give conditions on columns 9 to 16, whose placeholders
    // are then bound in that same order.
    for (int i = first; i < first + count; ++i)
        conditions.append(quoteIdentifier(columns[i].name) + QStringLiteral(" = ?"));
    QString sql = QStringLiteral("SELECT ") + selected + QStringLiteral(" FROM ") +
                  quoteIdentifier(breakdownTable) + QStringLiteral(" WHERE ") +
                  conditions.join(QStringLiteral(" AND "));
    // Ordering by position lets loadLevel clear the empty slots between consecutive rows in a
    // single pass.
    if (ordered)
        sql += QStringLiteral(" ORDER BY ") + quoteIdentifier(columns[positionColumn].name);
    return sql;
}

// The level comes first, then the first `numbers` path entries, matching the placeholders of
// selectByColumns: numbers = 7 gives the eight values of a parent key.
QVariantList keyValues(const HierarchyKey& key, int numbers) {
    QVariantList values{key.level};
    for (int i = 0; i < numbers; ++i)
        values.append(key.path[i]);
    return values;
}

// A whole number held by a column; NULL reads as 0. Fractions and other texts are no numbers:
// money columns hold whole ten-thousandths, so no binary floating point is ever accepted.
std::optional<qint64> wholeNumber(const QVariant& value) {
    // An empty column therefore reads as zero in every integer and Money field.
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        // Every integer type listed goes through toLongLong; floating-point values fall to the
        // default case and are refused.
        return value.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        // Only a base-10 whole number with optional surrounding blanks parses, so " 42 " gives 42
        // while "12.5" or "" gives nullopt.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Narrows with a range check: 300 into a quint8 fails, and so does -1, while NULL reads as 0 and
// always fits.
template <typename Integer> bool readInteger(const QVariant& value, Integer& target) {
    const auto number = wholeNumber(value);
    if (!number || *number < std::numeric_limits<Integer>::min() ||
        *number > std::numeric_limits<Integer>::max())
        return false;
    target = static_cast<Integer>(*number);
    return true;
}

// These overloads are chosen by field type inside the forEachColumn lambda of readBreakdownRow.
bool readValue(const QVariant& value, quint8& target) {
    return readInteger(value, target);
}
bool readValue(const QVariant& value, qint16& target) {
    return readInteger(value, target);
}
// Any whole number is passed to Money::fromUnits; this overload does no range check of its own.
bool readValue(const QVariant& value, Money& target) {
    const auto units = wholeNumber(value);
    if (!units)
        return false;
    target = Money::fromUnits(*units);
    return true;
}
// Text never fails to read: NULL becomes a null QString and any other value becomes its toString.
bool readValue(const QVariant& value, QString& target) {
    target = value.isNull() ? QString() : value.toString();
    return true;
}

// readBreakdownRow replaces any attribute other than these four with "M".
bool isKnownAttribute(const QString& attribute) {
    return attribute == QLatin1String("M") || attribute == QLatin1String("C") ||
           attribute == QLatin1String("S") || attribute == QLatin1String("T");
}

// row() returns this for positions outside the slots or when no buffer exists; it is static so the
// reference stays valid.
const BreakdownRow& emptyRow() {
    static const BreakdownRow row;
    return row;
}

} // namespace

ProjectHandle::ProjectHandle() = default;

ProjectHandle::~ProjectHandle() {
    closeProject();
}

// Returns false so callers can write `return fail(...)`; failure_ keeps only the latest text.
bool ProjectHandle::fail(const QString& why) {
    failure_ = why;
    return false;
}

// The result of the select is discarded: the table counts as open when ReportDatabaseErrors finds
// nothing to report.
bool ProjectHandle::openTable(Connection& connection, const QString& table) {
    connection.select(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table));
    return ReportDatabaseErrors(connection) == 0;
}

// The steps run in a fixed order: close, connect, empty the scratch table, open the sibling
// tables, reset the walk state, connect to the host, open the host tables. Every failure after the
// connect goes through abandon, so open_ stays false and all state is cleared.
bool ProjectHandle::openProject(const QString& database) {
    closeProject();
    failure_.clear();
    // A failed connect is not passed to ReportDatabaseErrors; its first error description becomes
    // failure().
    if (!connection_.open(session().serverName, database)) {
        const QList<DbError>& errors = connection_.errors();
        return fail(errors.isEmpty() ? QStringLiteral("cannot connect to ") + database
                                     : errors.first().description);
    }
    auto abandon = [this](const QString& why) {
        closeProject();
        return fail(why);
    };
    if (!DeleteAllRows(connection_, scratchTable))
        return abandon(QStringLiteral("cannot empty ") + scratchTable);
    for (const QString& table : siblingTables()) {
        if (!openTable(connection_, table))
            return abandon(QStringLiteral("cannot open the table ") + table);
        openTables_.append(table);
    }
    // With lastSlot + 1 slots, every position from 1 to lastSlot indexes a slot directly and slot
    // 0 stays free for the parent.
    slots_.assign(lastSlot + 1, BreakdownRow());
    columnIndex_.clear();
    depth_ = -1;
    lastPosition_ = 0;
    levelHasRows_ = false;
    if (!OpenHostManagementTableConnection()) {
        ReportDatabaseErrors(hostManagementTableConnection());
        return abandon(QStringLiteral("cannot open the host management database"));
    }
    for (const QString& table : hostTables()) {
        if (!openTable(hostManagementTableConnection(), table))
            return abandon(QStringLiteral("cannot open the host table ") + table);
        openHostTables_.append(table);
    }
    // Set only at the very end, so every walk call sees an open handle only after every table
    // opened.
    open_ = true;
    return true;
}

// The statements are reset before the connection closes, so no prepared query outlives its
// connection. readColumns_ is kept, so the column choice carries over to the next open.
void ProjectHandle::closeProject() {
    levelQuery_.reset();
    rowQuery_.reset();
    levelsAbove_.clear();
    spareBuffers_.clear();
    openTables_.clear();
    connection_.close();
    slots_.clear();
    // Releases the memory of the 1001 rows instead of keeping it until the next open.
    slots_.shrink_to_fit();
    columnIndex_.clear();
    openHostTables_.clear();
    depth_ = -1;
    lastPosition_ = 0;
    levelHasRows_ = false;
    open_ = false;
}

// The top level's parent is not read from the table; childLevel 1 and childKind "S" make rowKind
// treat the top as a summary level.
void ProjectHandle::makeTopRow() {
    BreakdownRow& top = slots_[0];
    top = BreakdownRow();
    top.filled = true;
    top.childLevel = 1;
    top.childKind = QStringLiteral("S");
}

// Every kept level's buffer goes to the spares for reuse, then the top level's children are loaded
// from parent key level 1 with an all-zero path, with positions allowed from 1 to 99. depth_ is
// set back to -1 whether or not the load succeeded.
bool ProjectHandle::goToTop() {
    failure_.clear();
    if (!open_)
        return fail(QStringLiteral("no project is open"));
    for (KeptLevel& kept : levelsAbove_)
        spareBuffers_.push_back(std::move(kept.buffer));
    levelsAbove_.clear();
    makeTopRow();
    const bool loaded = loadLevel(HierarchyKey{1, {}}, summaryLimit);
    depth_ = -1;
    return loaded;
}

std::optional<qint16> ProjectHandle::firstRow() const {
    return nextRow(0);
}

// Scans upward from position + 1, treating a negative position as 0, and skips empty slots: with
// rows at 2 and 5 and lastPosition_ 5, nextRow(2) returns 5 and nextRow(5) returns nullopt.
std::optional<qint16> ProjectHandle::nextRow(qint16 position) const {
    for (qint16 p = std::max<qint16>(position, 0) + 1; p <= lastPosition_; ++p) {
        if (slots_[p].filled)
            return p;
    }
    return std::nullopt;
}

// The checks run in order. At depth deepest (6) or below, every position from 1 up is Refused,
// even one past the end. Under a "B" parent every child is Refused. At the top, position 0 is
// Summary. Out of range gives End, and an unfilled slot gives EmptySlot. Otherwise childKind
// decides, and any other text, blank included, gives NoChildren.
RowKind ProjectHandle::rowKind(qint16 position) const {
    if (position >= 1 && depth_ >= deepest)
        return RowKind::Refused;
    if (position >= 1 && row(0).childKind == QLatin1String("B"))
        return RowKind::Refused;
    if (position == 0 && depth_ == -1)
        return RowKind::Summary;
    if (position > lastPosition_ || position < 0)
        return RowKind::End;
    if (!slots_[position].filled)
        return RowKind::EmptySlot;
    const QString& kind = slots_[position].childKind;
    if (kind == QLatin1String("S"))
        return RowKind::Summary;
    if (kind == QLatin1String("M"))
        return RowKind::Detail;
    if (kind == QLatin1String("B"))
        return RowKind::SeparateSheet;
    return RowKind::NoChildren;
}

// A blank childKind is rejected here, but an unknown non-blank one is entered as a level with no
// rows. The walker must still ascend from such a level.
bool ProjectHandle::descend(qint16 position) {
    failure_.clear();
    if (!open_ || depth_ >= deepest || position < 1 || position > lastPosition_ ||
        !slots_[position].filled || slots_[position].childKind.trimmed().isEmpty())
        return fail(QStringLiteral("the row at %1 cannot be entered").arg(position));
    ++depth_;
    // Copied before slots_ is moved onto the stack, because the move empties slots_.
    const BreakdownRow entered = slots_[position];
    levelsAbove_.push_back({std::move(slots_), lastPosition_, levelHasRows_});
    // A reused buffer still holds rows from an earlier level; loadLevel clears only the gaps up to
    // the last loaded position.
    if (spareBuffers_.empty()) {
        slots_.assign(lastSlot + 1, BreakdownRow());
    } else {
        slots_ = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    slots_[0] = entered;
    // The entered row now sits in slot 0, so rowKind(0) reads its childKind. Position 0 skips the
    // refusal checks and is never above the old lastPosition_.
    const RowKind kind = rowKind(0);
    if (kind == RowKind::NoChildren) {
        lastPosition_ = 0;
        levelHasRows_ = false;
        return true;
    }
    const BreakdownRow& parent = slots_[0];
    // Summary children may use positions up to 99; detail and separate-sheet children may use
    // positions up to 999.
    return loadLevel(parent.ownKey.childrenParentKey(parent.childLevel),
                     kind == RowKind::Summary ? summaryLimit : detailLimit);
}

std::optional<qint16> ProjectHandle::ascend() {
    failure_.clear();
    if (!open_ || depth_ == -1) {
        fail(QStringLiteral("already at the top level"));
        return std::nullopt;
    }
    const BreakdownRow left = slots_[0];
    const qint16 leftPosition = left.position();
    // When the level left had no rows, zero and an empty kind are written back into its row above,
    // so rowKind then calls that row NoChildren and the walk no longer enters it.
    const quint8 childLevel = levelHasRows_ ? left.childLevel : 0;
    const QString childKind = levelHasRows_ ? left.childKind : QString();
    KeptLevel& above = levelsAbove_.back();
    bool readAgain = false;
    if (depth_ >= 1) {
        // The row above is the one its key names (the key is the table's primary key), as a
        // check that the tree holds together. The level kept since the descent holds it unless
        // the tree's keys disagree; only then is it read again, into slot 0.
        HierarchyKey grandparent = left.parentKey;
        // Derived from the left row's parent key: the level drops by one (3 becomes 2) and the
        // last path entry is set to zero.
        grandparent.level = static_cast<quint8>(left.parentKey.level - 1);
        grandparent.path[HierarchyKey::depth - 1] = 0;
        readAgain = above.buffer[0].ownKey != grandparent;
        // readRowByKey writes into slot 0 of the buffer being left. On failure nothing has been
        // popped and depth_ is unchanged.
        if (readAgain && !readRowByKey(grandparent))
            return std::nullopt;
    }
    --depth_;
    // Taken out before this buffer is moved to the spares and the kept buffer takes its place.
    BreakdownRow grandparentRow = readAgain ? std::move(slots_[0]) : BreakdownRow();
    spareBuffers_.push_back(std::move(slots_));
    slots_ = std::move(above.buffer);
    lastPosition_ = above.lastPosition;
    levelHasRows_ = above.hasRows;
    levelsAbove_.pop_back();
    // At the top, slot 0 is rebuilt as the synthetic parent instead of being read back.
    if (depth_ == -1)
        makeTopRow();
    else if (readAgain)
        slots_[0] = std::move(grandparentRow);
    // The position comes from the row's own data, so it is written back only when it names a real
    // slot.
    if (leftPosition >= 1 && leftPosition <= lastSlot) {
        slots_[leftPosition].childLevel = childLevel;
        slots_[leftPosition].childKind = childKind;
    }
    // The walker resumes with nextRow from this position.
    return leftPosition;
}

const BreakdownRow& ProjectHandle::row(qint16 position) const {
    if (position < 0 || position > lastSlot || slots_.empty())
        return emptyRow();
    return slots_[position];
}

// Counts the whole table regardless of the walk. failure() is set only when no project is open; a
// failed count is reported only through ReportDatabaseErrors.
std::optional<qint64> ProjectHandle::countRows() {
    if (!open_) {
        fail(QStringLiteral("no project is open"));
        return std::nullopt;
    }
    const auto count = connection_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") +
                                          quoteIdentifier(breakdownTable));
    if (!count) {
        ReportDatabaseErrors(connection_);
        return std::nullopt;
    }
    return count->toLongLong();
}

// Adds an error built here to the connection, so ReportDatabaseErrors shows it the same way as one
// from the database, and failure() gets the same text.
bool ProjectHandle::reportRowError(const QString& description, const QString& sqlState,
                                   qint32 native) {
    connection_.addError(dberror::make(dberror::commandError, native, sqlState, description));
    ReportDatabaseErrors(connection_);
    return fail(description);
}

// `column` is a breakdownColumns index, the same order in which readBreakdownRow counts fields.
bool ProjectHandle::reportUnreadable(qsizetype column) {
    return reportRowError(breakdownTable + QStringLiteral("の列「") +
                              breakdownColumns()[column].name +
                              QStringLiteral("」の値を読めません。"),
                          QStringLiteral("22018"), 245);
}

// Columns 0 to 17 (both keys and the position) are read in every case; any later column is read
// only if its name is in readColumns_ exactly.
bool ProjectHandle::isRead(qsizetype column) const {
    return readColumns_.isEmpty() || column <= positionColumn ||
           readColumns_.contains(breakdownColumns()[column].name);
}

// Names are listed in breakdownColumns order. resolveColumns maps by name, so their order in the
// result does not matter.
QString ProjectHandle::selectList() const {
    if (readColumns_.isEmpty())
        return QStringLiteral("*");
    QStringList names;
    const QList<ColumnDef>& columns = breakdownColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (isRead(i))
            names.append(quoteIdentifier(columns[i].name));
    }
    return names.join(QStringLiteral(", "));
}

// The prepared statements embed the select list and columnIndex_ depends on it, so all three are
// dropped; the next selectRows prepares again. This works while a project is open.
void ProjectHandle::readOnlyColumns(const QStringList& columns) {
    readColumns_ = columns;
    levelQuery_.reset();
    rowQuery_.reset();
    columnIndex_.clear();
}

// Built once from the first executed statement and shared by both statements, which use the same
// selectList. Unread columns get unreadColumn (-2), apart from indexOf's -1 for a missing column.
// After a failure columnIndex_ stays empty, so the next call tries again.
bool ProjectHandle::resolveColumns(const QSqlQuery& query) {
    if (!columnIndex_.empty())
        return true;
    const QSqlRecord record = query.record();
    std::vector<int> indexes;
    const QList<ColumnDef>& columns = breakdownColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int index = isRead(i) ? record.indexOf(columns[i].name) : unreadColumn;
        if (index < 0 && index != unreadColumn)
            return reportRowError(breakdownTable + QStringLiteral("に列「") + columns[i].name +
                                      QStringLiteral("」がありません。"),
                                  QStringLiteral("42S22"), 207);
        indexes.push_back(index);
    }
    columnIndex_ = std::move(indexes);
    return true;
}

// A statement that names a column the table lacks cannot be prepared; the columns are looked
// for first, so that the report names the missing one.
bool ProjectHandle::columnsExist() {
    if (readColumns_.isEmpty())
        return true;
    // LIMIT 0 returns only the record of column names, with no rows.
    auto query = connection_.select(QStringLiteral("SELECT * FROM ") +
                                    quoteIdentifier(breakdownTable) + QStringLiteral(" LIMIT 0"));
    if (!query) {
        ReportDatabaseErrors(connection_);
        return fail(QStringLiteral("cannot read ") + breakdownTable);
    }
    const QSqlRecord record = query->record();
    const QList<ColumnDef>& columns = breakdownColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (isRead(i) && record.indexOf(columns[i].name) < 0)
            return reportRowError(breakdownTable + QStringLiteral("に列「") + columns[i].name +
                                      QStringLiteral("」がありません。"),
                                  QStringLiteral("42S22"), 207);
    }
    return true;
}

// forEachColumn must visit the fields in breakdownColumns order, because the running `column`
// counter indexes columnIndex_. After the first unreadable value the later fields are no longer
// read, and target stays unfilled; fields read before it keep their new values.
bool ProjectHandle::readBreakdownRow(const QSqlQuery& query, BreakdownRow& target) {
    target.filled = false;
    std::size_t column = 0;
    std::optional<std::size_t> unreadable;
    forEachColumn(target, [&](auto& field) {
        const int index = columnIndex_[column];
        if (!unreadable && index != unreadColumn && !readValue(query.value(index), field))
            unreadable = column;
        ++column;
    });
    if (unreadable)
        return reportUnreadable(static_cast<qsizetype>(*unreadable));
    // An unknown attribute is treated as "M", which the walker also enters.
    if (!isKnownAttribute(target.recordAttribute))
        target.recordAttribute = QStringLiteral("M");
    target.filled = true;
    return true;
}

// The statement is prepared on the first call only, after columnsExist. A failed prepare leaves it
// empty, so the next call prepares again. Later calls ignore `sql`. Key values are bound by
// placeholder index in order, and the returned pointer is valid until the statement is reset.
QSqlQuery* ProjectHandle::selectRows(std::optional<QSqlQuery>& statement, const QString& sql,
                                     const QVariantList& key) {
    if (!statement) {
        if (!columnsExist())
            return nullptr;
        statement = connection_.prepare(sql);
    }
    bool ran = statement.has_value();
    for (qsizetype i = 0; ran && i < key.size(); ++i)
        statement->bindValue(int(i), key[i]);
    ran = ran && connection_.run(*statement);
    if (!ran) {
        ReportDatabaseErrors(connection_);
        fail(QStringLiteral("cannot read ") + breakdownTable);
        return nullptr;
    }
    if (!resolveColumns(*statement))
        return nullptr;
    return &*statement;
}

// lastPosition_ and levelHasRows_ are cleared first, so a failed load leaves the level looking
// empty up to position 0.
bool ProjectHandle::loadLevel(const HierarchyKey& parentKey, qint16 limit) {
    lastPosition_ = 0;
    levelHasRows_ = false;
    QSqlQuery* query =
        selectRows(levelQuery_, selectByColumns(selectList(), parentKeyFirst, 8, true),
                   keyValues(parentKey, 7));
    if (!query)
        return false;
    qint16 running = 0;
    bool any = false;
    while (query->next()) {
        qint16 position = 0;
        if (!readValue(query->value(columnIndex_[positionColumn]), position))
            return reportUnreadable(positionColumn);
        // Example: a summary level allows positions 1 to 99, so position 0 or 100 stops the load
        // with this failure.
        if (position < 1 || position > limit)
            return fail(QStringLiteral("position %1 is outside 1 to %2 on level %3")
                            .arg(position)
                            .arg(limit)
                            .arg(parentKey.level));
        // With rows at 2 and 5, slot 1 is cleared before row 2 and slots 3 and 4 before row 5. A
        // repeated position overwrites its slot with the later row.
        for (qint16 slot = running + 1; slot < position; ++slot)
            slots_[slot].filled = false;
        if (!readBreakdownRow(*query, slots_[position]))
            return false;
        running = position;
        any = true;
    }
    // next() also returns false on an error, so lastError tells the end of the rows apart from a
    // failure.
    if (query->lastError().isValid()) {
        connection_.addError(dberror::fromSql(query->lastError()));
        ReportDatabaseErrors(connection_);
        return fail(query->lastError().text());
    }
    query->finish();
    lastPosition_ = running;
    levelHasRows_ = any;
    return true;
}

// The row goes into slot 0 of the current buffer; only the first match is read.
bool ProjectHandle::readRowByKey(const HierarchyKey& ownKey) {
    QSqlQuery* query = selectRows(rowQuery_, selectByColumns(selectList(), ownKeyFirst, 9, false),
                                  keyValues(ownKey, 8));
    if (!query)
        return false;
    if (!query->next()) {
        // The host always has the parent; a key that points nowhere cannot be followed up.
        return fail(QStringLiteral("no row has the own key of level %1").arg(ownKey.level));
    }
    const bool read = readBreakdownRow(*query, slots_[0]);
    query->finish();
    return read;
}

} // namespace zelbor::data
