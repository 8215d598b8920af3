/*
 * Takes, tests and releases the lock records for name masters, conversion editing and windows.
 * Name master and conversion locks are kept in the conversion master's database; window locks name
 * their own. A name master is busy when another user holds its nameMasterGroup status, or one of
 * the filling, deleting, classifying and linking statuses, at the level of its code. Conversion
 * editing locks one classification at the level "master,classification". Each function tells a
 * refusal or failure through the Prompter and returns the outcome for the caller to act on.
 */
#include "masters/MasterLocks.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "data/Users.h"
#include "masters/ConversionRecords.h"
#include "masters/MasterSupport.h"
#include "masters/NameMasters.h"

namespace zelbor::masters {

bool NameMasterIsFree(qint16 masterCode, Prompter& prompter) {
    // Only a result of exactly 1 means another user holds the group lock; any other result lets
    // the master pass as free.
    if (data::IsLockedByOthers(data::names::conversionMaster, data::lockstatus::nameMasterGroup,
                               QString::number(masterCode)) != 1)
        return true;
    prompter.inform(lockmessage::nameMasterInUse, MessageIcon::Information);
    return false;
}

bool NameMasterIsFreeForEditing(qint16 masterCode, Prompter& prompter) {
    using namespace data::lockstatus;
    // Tests the four statuses one by one and stops at the first one another user holds; the
    // message is the same whichever it is.
    for (const qint16 status :
         {fillingNameMaster, deletingNameMaster, classifyingNameMaster, linkingNameMaster}) {
        if (data::IsLockedByOthers(data::names::conversionMaster, static_cast<quint8>(status),
                                   QString::number(masterCode)) == 1) {
            prompter.inform(lockmessage::nameMasterInUse, MessageIcon::Information);
            return false;
        }
    }
    return true;
}

namespace {

// The lock level of one classification: master 3, classification 120 gives "3,120".
QString conversionLevel(qint16 masterCode, qint32 classification) {
    return QString::number(masterCode) + QLatin1Char(',') + QString::number(classification);
}

bool nameMasterExists(qint16 masterCode, Prompter& prompter) {
    const auto found = ReadNameMaster(masterCode);
    // An empty outer optional from ReadNameMaster means a database error, told with its text. An
    // empty inner one means the master is gone, told with nameMasterGone.
    if (!found) {
        prompter.inform(databaseErrorText(data::masterConnection(), QStringLiteral(" ")),
                        MessageIcon::Error);
        return false;
    }
    if (found->has_value())
        return true;
    prompter.inform(nameMasterGone, MessageIcon::Information);
    return false;
}

} // namespace

ConversionLock TakeConversionLock(qint16 masterCode, qint32 classification,
                                  const QString& classificationName, std::optional<qint32> held,
                                  Prompter& prompter) {
    using namespace data::lockstatus;
    const QString& database = data::names::conversionMaster;
    const QString level = conversionLevel(masterCode, classification);
    // Conflict 0 is another user editing the same classification; the rest are the four
    // whole-master statuses at the master's code. This order matters, because attempt.conflict ==
    // 0 selects the message that names the classification.
    QList<data::LockConflict> conflicts{
        data::LockConflict::heldByOthers(database, editingConversions, level)};
    for (const qint16 status :
         {fillingNameMaster, deletingNameMaster, classifyingNameMaster, linkingNameMaster})
        conflicts.append(data::LockConflict::heldByOthers(database, static_cast<quint8>(status),
                                                          QString::number(masterCode)));
    // All the conflicts are checked, and the editingConversions record is taken, in one call.
    const data::LockAttempt attempt =
        data::TakeLocksIfFree(conflicts, {{database, editingConversions, level}});
    if (attempt.outcome == data::LockOutcome::InUse) {
        prompter.inform(attempt.conflict == 0 ? QStringLiteral("「") + classificationName +
                                                    QStringLiteral("」 は他ﾕｰｻﾞｰが編集中です.")
                                              : lockmessage::nameMasterInUse,
                        MessageIcon::Information);
        return ConversionLock::Refused;
    }
    if (attempt.outcome == data::LockOutcome::Failed) {
        prompter.inform(lockmessage::nameMasterLockFailed, MessageIcon::Error);
        return ConversionLock::Failed;
    }
    // Tested once the record is held: a deletion that ended before the take leaves nothing to
    // edit, and one that comes later cannot start while the record is held.
    if (nameMasterExists(masterCode, prompter))
        return ConversionLock::Taken;
    // When the master is gone after the take, the editing lock goes back to the level of the
    // previously held classification (`held`). If none was held the lock is released instead, and
    // the call refuses either way.
    if (held)
        data::TakeLock(database, editingConversions, conversionLevel(masterCode, *held));
    else
        data::ReleaseLock(database, editingConversions);
    return ConversionLock::Refused;
}

bool ReleaseConversionLock(Prompter& prompter) {
    if (data::ReleaseLock(data::names::conversionMaster, data::lockstatus::editingConversions))
        return true;
    prompter.inform(lockmessage::conversionUnlockFailed, MessageIcon::Error);
    return false;
}

namespace {

// Tells a refusal or a failure.
data::LockOutcome told(data::LockOutcome outcome, const QString& inUseMessage,
                       const QString& failedMessage, Prompter& prompter) {
    // Taken passes through without a message; only InUse and Failed are told.
    if (outcome == data::LockOutcome::InUse)
        prompter.inform(inUseMessage, MessageIcon::Information);
    else if (outcome == data::LockOutcome::Failed)
        prompter.inform(failedMessage, MessageIcon::Error);
    return outcome;
}

} // namespace

data::LockOutcome TakeNameMasterLocksIfFree(qint16 status, const QList<qint16>& masterCodes,
                                            Prompter& prompter) {
    const QString& database = data::names::conversionMaster;
    QList<data::LockConflict> conflicts;
    QList<data::LockRequest> takes;
    // For each code, adds a conflict with another user's nameMasterGroup lock and a request for
    // `status`, both at the code's level. All of them go to one TakeLocksIfFree call.
    for (const qint16 code : masterCodes) {
        const QString level = QString::number(code);
        conflicts.append(
            data::LockConflict::heldByOthers(database, data::lockstatus::nameMasterGroup, level));
        takes.append({database, status, level});
    }
    return told(data::TakeLocksIfFree(conflicts, takes).outcome, lockmessage::nameMasterInUse,
                lockmessage::nameMasterLockFailed, prompter);
}

bool ReleaseNameMasterLock(qint16 status, Prompter& prompter) {
    // The release names only the status, with no level.
    if (data::ReleaseLock(data::names::conversionMaster, status))
        return true;
    prompter.inform(lockmessage::nameMasterUnlockFailed, MessageIcon::Error);
    return false;
}

bool TakeWindowLock(const QString& database, Prompter& prompter) {
    // Window locks use usingProgram with an empty level.
    if (data::TakeLock(database, data::lockstatus::usingProgram, QString()))
        return true;
    prompter.inform(lockmessage::databaseLockFailed, MessageIcon::Error);
    return false;
}

bool ReleaseWindowLock(const QString& database, Prompter& prompter) {
    if (data::ReleaseLock(database, data::lockstatus::usingProgram))
        return true;
    prompter.inform(lockmessage::databaseUnlockFailed, MessageIcon::Error);
    return false;
}

data::LockOutcome TakeWindowLockIfFree(const QString& database, const QString& inUseMessage,
                                       Prompter& prompter) {
    // Refuses when another user holds status 0 on the database; the in-use message is the
    // caller's.
    return told(data::TakeLockIfFree({database, data::lockstatus::usingProgram, QString()},
                                     data::LockConflict::heldByOthers(database, 0)),
                inUseMessage, lockmessage::databaseLockFailed, prompter);
}

} // namespace zelbor::masters
