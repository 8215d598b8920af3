#include "data/Users.h"

#include "data/Connections.h"
#include "data/Session.h"

namespace zelbor::data {
namespace {

// The records must be given back even when the server ended the connection (a restart): it is
// opened again first.
Connection& users() {
    Connection& connection = hostUserConnection();
    connection.reopenIfLost();
    return connection;
}

QString statusClause(quint8 status, QVariantList& values) {
    switch (status) {
    case 0:
        return QString();
    case lockstatus::saveOrLoadGroup:
        return QStringLiteral("使用状況 IN (15, 16) AND ");
    case lockstatus::nameMasterGroup:
        return QStringLiteral("使用状況 IN (67, 68, 69, 71, 72) AND ");
    default:
        values.append(status);
        return QStringLiteral("使用状況 = ? AND ");
    }
}

} // namespace

LoginResult CheckLogin(const QString& userName, const QString& password) {
    // A name or password with an apostrophe made the host's own statement fail, which refused the
    // login; bound values cannot fail that way, so refuse those logins the same way here.
    if (userName.contains(QLatin1Char('\'')) || password.contains(QLatin1Char('\'')))
        return {};
    auto query = users().select(
        QStringLiteral("SELECT NO, AUTHORITY FROM USERTBL WHERE USERNAME = ? AND PASSWORD = ?"),
        {userName, password});
    if (!query || !query->next())
        return {};
    return {true, query->value(0).toInt(), query->value(1).toString()};
}

std::optional<QList<UserRecord>> ReadAllUsers() {
    auto query = users().select(
        QStringLiteral("SELECT USERNAME, PASSWORD, NO, AUTHORITY FROM USERTBL ORDER BY NO"));
    if (!query)
        return std::nullopt;
    QList<UserRecord> records;
    while (query->next())
        records.append({query->value(0).toString().trimmed(), query->value(1).toString().trimmed(),
                        query->value(2).toInt(), query->value(3).toString()});
    return records;
}

bool UserExists(qint32 userNumber) {
    return users()
        .scalar(QStringLiteral("SELECT 1 FROM USERTBL WHERE NO = ?"), {userNumber})
        .has_value();
}

QString ReadServerDrive(qint32 key) {
    const auto drive =
        users().scalar(QStringLiteral("SELECT ServerDrive FROM BASETBL WHERE キー = ?"), {key});
    return drive ? drive->toString() : QString();
}

LockConflict LockConflict::heldByOthers(const QString& database, quint8 status,
                                        const QString& level) {
    LockConflict conflict{QStringLiteral("使用DB = ? AND "), {database}};
    conflict.condition += statusClause(status, conflict.values);
    if (!level.isEmpty() && status == lockstatus::nameMasterGroup) {
        // The conversion editor's record names the master and a classification ("3,5"): it is
        // in use too, or it could be deleted, linked or imported into under the editor.
        conflict.condition +=
            QStringLiteral("(編集階層 = ? OR (使用状況 = ? AND 編集階層 LIKE ?)) AND ");
        conflict.values << level << lockstatus::editingConversions << level + QStringLiteral(",%");
    } else if (!level.isEmpty()) {
        conflict.condition += QStringLiteral("編集階層 = ? AND ");
        conflict.values.append(level);
    }
    conflict.condition += QStringLiteral("使用者NO <> ?");
    conflict.values.append(session().userNumber);
    return conflict;
}

LockConflict LockConflict::otherUserInSystem() {
    return {QStringLiteral("使用者NO <> ? AND 使用状況 = ?"),
            {session().userNumber, lockstatus::usingProgram}};
}

LockConflict LockConflict::anyRecordOf(qint32 userNumber) {
    return {QStringLiteral("使用者NO = ?"), {userNumber}};
}

qint32 LockConflictFound(const LockConflict& conflict) {
    const auto count =
        users().scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKTBL WHERE ") + conflict.condition,
                       conflict.values);
    if (!count)
        return -1;
    return count->toLongLong() != 0 ? 1 : 0;
}

qint32 UserHasLocks(qint32 userNumber) {
    return LockConflictFound(LockConflict::anyRecordOf(userNumber));
}

qint32 OtherUserInSystem() {
    return LockConflictFound(LockConflict::otherUserInSystem());
}

qint32 IsLockedByOthers(const QString& database, quint8 status, const QString& level) {
    return LockConflictFound(LockConflict::heldByOthers(database, status, level));
}

namespace {

LockAttempt testAndTake(const QList<LockConflict>& conflicts, const QList<LockRequest>& takes) {
    for (qsizetype i = 0; i < conflicts.size(); ++i) {
        const qint32 found = LockConflictFound(conflicts[i]);
        if (found != 0)
            return {found == 1 ? LockOutcome::InUse : LockOutcome::Failed, found == 1 ? i : -1};
    }
    // Every record held before goes first, so that two records of one status taken together
    // (the linkage's source and target) both stay.
    for (const LockRequest& take : takes) {
        if (!users().execute(QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ? AND 使用DB = ? "
                                            "AND 使用状況 = ?"),
                             {session().userNumber, take.database, take.status}))
            return {};
    }
    for (const LockRequest& take : takes) {
        if (!users().execute(QStringLiteral("INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, "
                                            "編集階層) VALUES (?, ?, ?, ?)"),
                             {session().userNumber, take.database, take.status, take.level}))
            return {};
    }
    return {LockOutcome::Taken};
}

} // namespace

LockAttempt TakeLocksIfFree(const QList<LockConflict>& conflicts, const QList<LockRequest>& takes) {
    Connection& connection = users();
    if (!connection.beginExclusive(QStringLiteral("LOCKTBL")))
        return {};
    const LockAttempt attempt = testAndTake(conflicts, takes);
    if (attempt.outcome == LockOutcome::Taken && connection.commit())
        return attempt;
    // The report tells the statement that failed, not the rollback.
    const QList<DbError> errors = connection.errors();
    connection.rollback();
    connection.clearErrors();
    for (const DbError& error : errors)
        connection.addError(error);
    return attempt.outcome == LockOutcome::InUse ? attempt : LockAttempt{};
}

LockOutcome TakeLockIfFree(const LockRequest& take, const LockConflict& conflict) {
    return TakeLocksIfFree({conflict}, {take}).outcome;
}

bool TakeLock(const QString& database, qint16 status, const QString& level) {
    return TakeLocksIfFree({}, {{database, status, level}}).outcome == LockOutcome::Taken;
}

// A deletion of records, once more on a connection opened again when the server had ended it
// (the records would otherwise stay after a server restart); deleting twice does no harm.
bool deleteRecords(const QString& sql, const QVariantList& values) {
    if (users().execute(sql, values))
        return true;
    return hostUserConnection().wasLost() && users().execute(sql, values);
}

bool ReleaseLock(const QString& database, qint16 status) {
    return deleteRecords(
        QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ? AND 使用DB = ? AND 使用状況 = ?"),
        {session().userNumber, database, status});
}

bool ClearLocks(qint32 userNumber) {
    if (userNumber == 0)
        return deleteRecords(QStringLiteral("DELETE FROM LOCKTBL"), {});
    return deleteRecords(QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ?"), {userNumber});
}

std::optional<QList<LockRecord>> ReadAllLocks() {
    auto query = users().select(QStringLiteral(
        "SELECT 使用者NO, 使用DB, 使用状況, 編集階層 FROM LOCKTBL ORDER BY 使用者NO, 使用状況"));
    if (!query)
        return std::nullopt;
    QList<LockRecord> records;
    while (query->next())
        records.append({query->value(0).toInt(), query->value(1).toString(),
                        static_cast<qint16>(query->value(2).toInt()), query->value(3).toString()});
    return records;
}

} // namespace zelbor::data
