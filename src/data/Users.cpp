#include "data/Users.h"

#include "data/Connections.h"
#include "data/Session.h"

namespace zelbor::data {
namespace {

Connection& users() {
    return hostUserConnection();
}

qint32 countResult(const QString& sql, const QVariantList& values) {
    const auto count = users().scalar(sql, values);
    if (!count)
        return -1;
    return count->toLongLong() != 0 ? 1 : 0;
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

qint32 UserHasLocks(qint32 userNumber) {
    return countResult(QStringLiteral("SELECT COUNT(*) FROM LOCKTBL WHERE 使用者NO = ?"),
                       {userNumber});
}

qint32 OtherUserInSystem() {
    return countResult(
        QStringLiteral("SELECT COUNT(*) FROM LOCKTBL WHERE 使用者NO <> ? AND 使用状況 = ?"),
        {session().userNumber, lockstatus::usingProgram});
}

qint32 IsLockedByOthers(const QString& database, quint8 status, const QString& level) {
    QVariantList values{database};
    QString sql = QStringLiteral("SELECT COUNT(*) FROM LOCKTBL WHERE 使用DB = ? AND ");
    sql += statusClause(status, values);
    if (!level.isEmpty() && status == lockstatus::nameMasterGroup) {
        // The conversion editor's record names the master and a classification ("3,5"): it is
        // in use too, or it could be deleted, linked or imported into under the editor.
        sql += QStringLiteral("(編集階層 = ? OR (使用状況 = ? AND 編集階層 LIKE ?)) AND ");
        values << level << lockstatus::editingConversions << level + QStringLiteral(",%");
    } else if (!level.isEmpty()) {
        sql += QStringLiteral("編集階層 = ? AND ");
        values.append(level);
    }
    sql += QStringLiteral("使用者NO <> ?");
    values.append(session().userNumber);
    return countResult(sql, values);
}

bool TakeLock(const QString& database, qint16 status, const QString& level) {
    users().execute(
        QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ? AND 使用DB = ? AND 使用状況 = ?"),
        {session().userNumber, database, status});
    return users().execute(
        QStringLiteral(
            "INSERT INTO LOCKTBL (使用者NO, 使用DB, 使用状況, 編集階層) VALUES (?, ?, ?, ?)"),
        {session().userNumber, database, status, level});
}

bool ReleaseLock(const QString& database, qint16 status) {
    return users().execute(
        QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ? AND 使用DB = ? AND 使用状況 = ?"),
        {session().userNumber, database, status});
}

bool ClearLocks(qint32 userNumber) {
    if (userNumber == 0)
        return users().execute(QStringLiteral("DELETE FROM LOCKTBL"));
    return users().execute(QStringLiteral("DELETE FROM LOCKTBL WHERE 使用者NO = ?"), {userNumber});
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
