#pragma once

#include "data/Connection.h"

#include <QStringList>
#include <QVariantList>
#include <map>

namespace zelbor::data {

// Rows for one table, sent many at a time: COPY on PostgreSQL, INSERTs of many rows on SQLite.
// A round trip per row would dominate on a server across the network. Rows wait until the batch
// is full or flush() is called; a send that fails leaves the error on the connection and nothing
// of its rows written (on PostgreSQL the transaction is then over, as after any failed
// statement). Texts that are NULL are sent as empty texts, as the connection binds them.
class RowBatch {
public:
    RowBatch(Connection& connection, const QString& table, const QStringList& columns);
    ~RowBatch();
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    // One row, its values in column order.
    bool add(const QVariantList& row);
    bool flush();
    // Rows waiting to be sent are dropped (after a failure the caller handles itself).
    void clear() { waiting_.clear(); }

private:
    bool insert(qsizetype rows);
    bool copy();

    Connection& connection_;
    QString table_;
    QStringList columns_;
    qsizetype rowsPerSend_;
    QVariantList waiting_;
    std::map<qsizetype, QSqlQuery> statements_; // by rows, SQLite's INSERTs
};

} // namespace zelbor::data
