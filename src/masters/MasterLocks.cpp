#include "masters/MasterLocks.h"

#include "data/Session.h"
#include "data/Users.h"

namespace zelbor::masters {

bool NameMasterIsFree(qint16 masterCode, Prompter& prompter) {
    if (data::IsLockedByOthers(data::names::conversionMaster, data::lockstatus::nameMasterGroup,
                               QString::number(masterCode)) != 1)
        return true;
    prompter.inform(lockmessage::nameMasterInUse, MessageIcon::Information);
    return false;
}

bool TakeNameMasterLock(qint16 status, qint16 masterCode, Prompter& prompter) {
    if (data::TakeLock(data::names::conversionMaster, status, QString::number(masterCode)))
        return true;
    prompter.inform(lockmessage::nameMasterLockFailed, MessageIcon::Error);
    return false;
}

bool ReleaseNameMasterLock(qint16 status, Prompter& prompter) {
    if (data::ReleaseLock(data::names::conversionMaster, status))
        return true;
    prompter.inform(lockmessage::nameMasterUnlockFailed, MessageIcon::Error);
    return false;
}

bool TakeWindowLock(const QString& database, Prompter& prompter) {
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

bool DatabaseIsFree(const QString& database, const QString& inUseMessage, Prompter& prompter) {
    if (data::IsLockedByOthers(database, 0, QString()) != 1)
        return true;
    prompter.inform(inUseMessage, MessageIcon::Information);
    return false;
}

} // namespace zelbor::masters
