#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The host's user directory and the exclusive-use records every window asks before it works.
// All statements run on hostUserConnection; "another user" is anyone but session().userNumber.
namespace zelbor::data {

namespace lockstatus {
constexpr qint16 loggedOn = 0;
constexpr qint16 deleting = 14;
constexpr qint16 savingToDisk = 15;
constexpr qint16 loadingFromDisk = 16;
constexpr qint16 saveOrLoadGroup = 56; // 15 or 16; never stored
constexpr qint16 usingProgram = 64;
constexpr qint16 importing = 65;
constexpr qint16 nameMasterGroup = 66; // 67, 68, 69, 71 or 72; never stored
constexpr qint16 fillingNameMaster = 67;
constexpr qint16 deletingNameMaster = 68;
constexpr qint16 classifyingNameMaster = 69;
constexpr qint16 editingConversions = 71;
constexpr qint16 linkingNameMaster = 72;
} // namespace lockstatus

struct LoginResult {
    bool ok = false;
    qint32 userNumber = 0;
    QString authority;
};
LoginResult CheckLogin(const QString& userName, const QString& password);

struct UserRecord {
    QString name;
    QString password;
    qint32 number = 0;
    QString authority;
};
// In order of NO; nullopt when the query fails.
std::optional<QList<UserRecord>> ReadAllUsers();

bool UserExists(qint32 userNumber);
QString ReadServerDrive(qint32 key);

// Records that keep the caller from going on: a condition on LOCKTBL with its values.
struct LockConflict {
    // Another user's record on the database; status 0 is any status (56 and 66 stand for their
    // groups), an empty level any level.
    static LockConflict heldByOthers(const QString& database, quint8 status,
                                     const QString& level = QString());
    // Another user's program record (status 64): somebody else is logged in.
    static LockConflict otherUserInSystem();
    // Any record of the user, the caller's own included.
    static LockConflict anyRecordOf(qint32 userNumber);

    QString condition;
    QVariantList values;
};

// 1 found, 0 none, -1 the query failed.
qint32 LockConflictFound(const LockConflict& conflict);
qint32 UserHasLocks(qint32 userNumber);
qint32 OtherUserInSystem();
qint32 IsLockedByOthers(const QString& database, quint8 status, const QString& level);

// A record of the session's user. Taking it replaces the user's record of the same database and
// status that was held before the take, whatever its level.
struct LockRequest {
    QString database;
    qint16 status = 0;
    QString level;
};

enum class LockOutcome {
    Taken,  // every record is written
    InUse,  // a conflict was found: nothing changed
    Failed, // a statement failed: nothing changed, the errors are on hostUserConnection
};
struct LockAttempt {
    LockOutcome outcome = LockOutcome::Failed;
    qsizetype conflict = -1; // with InUse: the index of the first conflict found
};

// The test and the take as one step that no other session's step can come between: when none of
// the conflicts is found, every record is taken; otherwise nothing is.
LockAttempt TakeLocksIfFree(const QList<LockConflict>& conflicts, const QList<LockRequest>& takes);
LockOutcome TakeLockIfFree(const LockRequest& take, const LockConflict& conflict);

// The replace of the user's own record as one step: on failure the record held before stays.
bool TakeLock(const QString& database, qint16 status, const QString& level);
bool ReleaseLock(const QString& database, qint16 status);
bool ClearLocks(qint32 userNumber); // 0 = every user

struct LockRecord {
    qint32 userNumber = 0;
    QString database;
    qint16 status = 0;
    QString level;
};
std::optional<QList<LockRecord>> ReadAllLocks();

} // namespace zelbor::data
