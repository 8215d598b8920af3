/*
 * Collects rows for one table and sends them in batches: on PostgreSQL as one COPY FROM STDIN data
 * stream through the libpq connection under the Qt driver, elsewhere as one prepared multi-row
 * INSERT. add() appends a row's values to waiting_ and calls flush() once a batch is full. flush()
 * picks copy() or insert() from the connection's kind and empties waiting_ whatever the result.
 * insert() keeps one prepared statement per batch size in statements_, so a batch size only
 * prepares the first time it is used.
 */
#include "data/RowBatch.h"

#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace zelbor::data {
namespace {

// Bound values in one SQLite statement stay well below its limit.
constexpr qsizetype valuesPerInsert = 8000;
// COPY binds no values, so its batch is only a row count and does not depend on the number of
// columns.
constexpr qsizetype rowsPerCopy = 2000;

// Returns the libpq connection under a Qt PostgreSQL connection, or nullptr when the driver handle
// is missing or has another type.
PGconn* libpqConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct (pg_conn*) or by its typedef (PGconn*).
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The QVariant stores the pointer itself, so constData() points to a PGconn* and is read once
    // to get it.
    return *static_cast<PGconn* const*>(handle.constData());
}

// COPY's text form of a value: \N for NULL, backslash, tab and line ends escaped.
void appendCopyValue(QByteArray& out, const QVariant& value) {
    // A null QString is not written as \N but goes on to be written as an empty text. Null values
    // of any other type become \N.
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        out += "\\N";
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    // The escaping works byte by byte on the UTF-8 form. The bytes of a multi-byte character are
    // never backslash, tab, CR or LF, so they pass through unchanged.
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// The SQLSTATE comes only from a result. The message comes from the result when there is one, else
// from the connection, so a PQexec that returned nothing is still described.
QSqlError copyError(PGconn* connection, PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString text =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    return QSqlError(QStringLiteral("COPY"), text, QSqlError::StatementError,
                     state ? QString::fromLatin1(state) : QString());
}

QString insertHead(const QString& table, const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(quoteIdentifier(column));
    return QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" (") +
           quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
}

} // namespace

// On SQLite a batch holds as many whole rows as fit in valuesPerInsert bound values. With 3
// columns that is 8000 / 3 = 2666 rows (7998 values), and always at least one row however wide the
// table.
RowBatch::RowBatch(Connection& connection, const QString& table, const QStringList& columns)
    : connection_(connection), table_(table), columns_(columns),
      rowsPerSend_(connection.isPostgres()
                       ? rowsPerCopy
                       : std::max<qsizetype>(1, valuesPerInsert / columns.size())) {}

RowBatch::~RowBatch() = default;

bool RowBatch::add(const QVariantList& row) {
    waiting_ += row;
    // Returns true without sending while the batch is short. When it fills, the result is that of
    // the flush.
    return waiting_.size() < rowsPerSend_ * columns_.size() || flush();
}

bool RowBatch::flush() {
    // Integer division: only whole rows are counted, and an empty batch sends nothing and
    // succeeds.
    const qsizetype rows = waiting_.size() / columns_.size();
    if (rows == 0)
        return true;
    const bool sent = connection_.isPostgres() ? copy() : insert(rows);
    // The rows are dropped even when the send failed, so the next add() starts a new batch.
    waiting_.clear();
    return sent;
}

bool RowBatch::insert(qsizetype rows) {
    // Callers send batches of the same few sizes: each is prepared once.
    auto found = statements_.find(rows);
    if (found == statements_.end()) {
        // One name per value, then grouped per row. With 2 rows of 3 columns the six names become
        // two groups of three, "(…), (…)", after the VALUES of insertHead.
        const QStringList names =
            Connection::namedPlaceholders(rows * columns_.size()).split(QStringLiteral(", "));
        QStringList groups;
        for (qsizetype row = 0; row < rows; ++row)
            groups.append(
                QLatin1Char('(') +
                names.mid(row * columns_.size(), columns_.size()).join(QStringLiteral(", ")) +
                QLatin1Char(')'));
        auto statement =
            connection_.prepare(insertHead(table_, columns_) + groups.join(QStringLiteral(", ")));
        if (!statement)
            return false;
        // Cached only after a successful prepare. A failed prepare is tried again on the next
        // batch of that size.
        found = statements_.emplace(rows, std::move(*statement)).first;
    }
    return connection_.runNamed(found->second, waiting_);
}

bool RowBatch::copy() {
    if (!connection_.isOpen())
        return connection_.execute(QString()); // reports the broken connection
    // The COPY statement runs on the libpq connection directly, so the Qt query layer does not
    // handle this send and the errors are put on the connection by hand.
    PGconn* pg = libpqConnection(connection_.handle());
    QStringList quoted;
    for (const QString& column : columns_)
        quoted.append(quoteIdentifier(column));
    const QByteArray statement =
        (QStringLiteral("COPY ") + quoteIdentifier(table_) + QStringLiteral(" (") +
         quoted.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN"))
            .toUtf8();
    connection_.clearErrors();
    PGresult* result = pg ? PQexec(pg, statement.constData()) : nullptr;
    // Only PGRES_COPY_IN means the server is waiting for data. Any other status, or no result,
    // ends the send before any row leaves.
    if (!result || PQresultStatus(result) != PGRES_COPY_IN) {
        connection_.addError(dberror::fromSql(copyError(pg, result)));
        PQclear(result);
        return false;
    }
    PQclear(result);
    QByteArray data;
    // A tab follows each value and a newline follows the last value of each row. With 2 columns,
    // values a, b, c, d give "a\tb\nc\td\n".
    for (qsizetype i = 0; i < waiting_.size(); ++i) {
        appendCopyValue(data, waiting_[i]);
        data += (i + 1) % columns_.size() == 0 ? '\n' : '\t';
    }
    const bool sent = PQputCopyData(pg, data.constData(), int(data.size())) == 1;
    // Ending with an error message makes the server abort the COPY, so a stream that was only
    // partly sent writes no rows.
    PQputCopyEnd(pg, sent ? nullptr : "the rows could not be sent");
    bool ok = true;
    // libpq needs every result drained until nullptr before the connection takes another command.
    // Each result that is not COMMAND_OK adds an error.
    while ((result = PQgetResult(pg)) != nullptr) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            ok = false;
            connection_.addError(dberror::fromSql(copyError(pg, result)));
        }
        PQclear(result);
    }
    return ok && sent;
}

} // namespace zelbor::data
