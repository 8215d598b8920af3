#pragma once

#include "data/Connections.h"
#include "data/Users.h"

#include <QList>
#include <gtest/gtest.h>
#include <tuple>

// LOCKTBL as the window tests read and prepare it.
namespace zelbor::test {

// (user, database, status) of every record, by user and status.
using Locks = QList<std::tuple<qint32, QString, qint16>>;

inline Locks locks() {
    Locks result;
    for (const data::LockRecord& lock : data::ReadAllLocks().value_or(QList<data::LockRecord>()))
        result.append({lock.userNumber, lock.database, lock.status});
    return result;
}

// A record of any user, as another user's program leaves it.
inline void addLock(qint32 user, const QString& database, qint16 status,
                    const QString& level = QString()) {
    ASSERT_TRUE(data::hostUserConnection().execute(
        QStringLiteral(
            "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (?, ?, ?, ?)"),
        {user, database, status, level}));
}

} // namespace zelbor::test
