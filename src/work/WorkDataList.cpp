/*
 * Lists the work databases in the server's work folder and carries out what the selection and
 * deletion windows' OK buttons do with one. Each name passes isWorkName before it is used in a
 * lock, a path or a database call. Both actions first take a lock record through takeIfFree.
 * Deletion keeps its record across the confirmation and the file removal, and releases it on every
 * path once it has been taken.
 */
#include "work/WorkDataList.h"

#include "data/Connections.h"
#include "data/FolderServer.h"
#include "data/Session.h"
#include "data/Users.h"
#include "platform/FileServices.h"
#include "text/TextUtil.h"

namespace zelbor::work {

namespace {

using data::lockstatus::deleting;
using data::lockstatus::importing;

const QString dataExtension = QStringLiteral(".MDF");
const QString logExtension = QStringLiteral(".LDF");

QString workFolder() {
    return data::session().serverRoot + data::names::workFolder;
}

// A name the import could have given: no blank, no character that changes a path or a name.
bool isWorkName(const QString& workName) {
    return !text::isBlank(workName) && !text::HasForbiddenNameChar(workName, 0) &&
           data::isValidDatabaseName(data::names::programPrefix + workName);
}

bool inUseByOthers(const QString& database, quint8 status) {
    return data::IsLockedByOthers(database, status, QString()) != 0;
}

// Taken gives Done. InUse and Failed show a message and give Refused; Failed shows it with the
// error icon.
WorkAction takeIfFree(const data::LockRequest& take, const data::LockConflict& conflict,
                      Prompter& prompter) {
    switch (data::TakeLockIfFree(take, conflict)) {
    case data::LockOutcome::Taken:
        return WorkAction::Done;
    case data::LockOutcome::InUse:
        prompter.inform(messages::workDataInUse);
        return WorkAction::Refused;
    case data::LockOutcome::Failed:
        break;
    }
    prompter.inform(messages::workDataLockFailed, MessageIcon::Error);
    return WorkAction::Refused;
}

} // namespace

QList<WorkDatabaseFile> listWorkDatabases() {
    const QString folder = workFolder();
    QList<WorkDatabaseFile> found;
    for (const QString& file :
         platform::files::list(folder + QStringLiteral("*") + dataExtension).names) {
        // The prefix is compared case-sensitively, so a file whose name differs from it only in
        // case is not listed.
        if (!file.startsWith(data::names::programPrefix, Qt::CaseSensitive))
            continue;
        // chopped drops as many characters as the extension has, whatever their case.
        const QString database = file.chopped(dataExtension.size());
        const QString workName = database.mid(data::names::programPrefix.size());
        if (!isWorkName(workName))
            continue;
        // A file whose time cannot be read gets an invalid QDateTime, and modifiedText turns that
        // into an empty text.
        found.append({workName, database,
                      platform::files::lastModified(folder + file).value_or(QDateTime())});
    }
    return found;
}

QString modifiedText(const QDateTime& modified) {
    // The fields are zero-padded and run from year down to second, so text order equals time
    // order.
    return modified.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

WorkAction takeWorkDatabase(const QString& databaseName, Prompter& prompter) {
    const QString database = text::TrimSpaces(databaseName);
    // A blank name and a name that fails the prefix or name check both give Nothing, with no
    // message.
    if (database.isEmpty())
        return WorkAction::Nothing;
    if (!database.startsWith(data::names::programPrefix) ||
        !isWorkName(database.mid(data::names::programPrefix.size())))
        return WorkAction::Nothing;
    // Two users may edit one work database, but not while one of them deletes it.
    return takeIfFree({database, importing, QString()},
                      data::LockConflict::heldByOthers(database, deleting), prompter);
}

WorkAction deleteWorkDatabase(const QString& workName, Prompter& prompter) {
    const QString name = text::TrimSpaces(workName);
    if (!isWorkName(name))
        return WorkAction::Nothing;
    const QString database = data::names::programPrefix + name;
    // When this fails, takeIfFree has already shown its message and no lock was taken, so there is
    // nothing to release.
    if (takeIfFree({database, deleting, QString()}, data::LockConflict::heldByOthers(database, 0),
                   prompter) != WorkAction::Done)
        return WorkAction::Refused;
    // Stays Refused when the person cancels or another user holds the database.
    WorkAction result = WorkAction::Refused;
    const QString dataFile = workFolder() + database + dataExtension;
    if (prompter.ask({messages::confirmDeletion(workName), MessageIcon::Information,
                      MessageButtons::OkCancel}) == MessageAnswer::Ok) {
        // Another user may have opened it while the question was shown.
        if (inUseByOthers(database, 0)) {
            prompter.inform(messages::workDataInUse);
        } else {
            // Files of a database that is still attached stay, as the server would keep them.
            if (data::DetachDatabase(database) || !data::DatabaseExists(database)) {
                platform::files::removeFile(dataFile);
                platform::files::removeFile(workFolder() + database + logExtension);
            }
            // Done depends only on whether the data file is gone. A failed detach or removal gives
            // Refused with no message of its own.
            result = platform::files::exists(dataFile) ? WorkAction::Refused : WorkAction::Done;
        }
    }
    // A failed release is reported but does not change the result.
    if (!data::ReleaseLock(database, deleting))
        prompter.inform(messages::workFileUnlockFailed, MessageIcon::Error);
    return result;
}

} // namespace zelbor::work
