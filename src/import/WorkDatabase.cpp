/*
 * Creates, marks and removes work databases copied from a template on the server.
 * createWorkDatabase copies the template's data and log files, attaches them, and creates a marker
 * table. markWorkDatabaseComplete drops the marker, so isIncompleteWorkDatabase can tell a
 * database whose import never finished. Any failure during creation removes the copied files.
 */
#include "import/WorkDatabase.h"

#include "data/Connections.h"
#include "data/Session.h"
#include "platform/FileServices.h"

namespace zelbor::import {
namespace {

namespace files = platform::files;
using data::names::workFolder;

QString templateFile(const QString& extension) {
    return data::session().serverRoot + data::names::templateFolder + data::names::workTemplate +
           extension;
}

std::optional<QString> copyTemplate(const QString& extension, const QString& target) {
    const QString source = templateFile(extension);
    const platform::FileError error = files::copyFile(source, target, true);
    if (error == platform::FileError::None)
        return std::nullopt;
    // The failure text is the template's path, a carriage return, and the file error's
    // description.
    return source + QLatin1Char('\r') + platform::describe(error);
}

// Present from the work database's creation until the import that fills it has finished.
const QString incompleteMarker = QStringLiteral("取込未完了TBL");

// Why the mark could not be made; nothing when it was.
std::optional<QString> markIncomplete(const WorkDatabase& work) {
    // A separate connection on the new database, closed when this function returns.
    data::Connection connection;
    if (connection.open(data::session().serverName, work.name) &&
        connection.execute(QStringLiteral("CREATE TABLE ") + incompleteMarker +
                           QStringLiteral(" (作成日時 TEXT)")))
        return std::nullopt;
    // The first error's description, or an empty string when the connection recorded none.
    return connection.errors().value(0).description;
}

std::optional<QString> attachMarkedIncomplete(const WorkDatabase& work) {
    data::DbError error;
    if (!data::AttachDatabase(work.name, work.serverDataFile(), work.serverLogFile(), &error))
        return error.description;
    const std::optional<QString> failure = markIncomplete(work);
    // The database is detached again on failure so that the file removal in createWorkDatabase
    // acts on files the server no longer holds.
    if (failure)
        data::DetachDatabase(work.name);
    return failure;
}

void removeFiles(const WorkDatabase& work) {
    files::removeFile(work.dataFile());
    files::removeFile(work.logFile());
}

} // namespace

// The client's view of the files, under serverRoot. The serverDataFile and serverLogFile paths use
// the server's own drive for attaching.
QString WorkDatabase::dataFile() const {
    return data::session().serverRoot + workFolder + name + QStringLiteral(".MDF");
}

QString WorkDatabase::logFile() const {
    return data::session().serverRoot + workFolder + name + QStringLiteral(".LDF");
}

QString WorkDatabase::serverDataFile() const {
    return data::session().serverDrive + workFolder + name + QStringLiteral(".MDF");
}

QString WorkDatabase::serverLogFile() const {
    return data::session().serverDrive + workFolder + name + QStringLiteral(".LDF");
}

WorkDatabase workDatabaseFor(const QString& workName) {
    return {data::names::programPrefix + workName};
}

// Matches the three reserved names, ignoring case.
bool isReservedDatabaseName(const QString& database) {
    for (const QString* reserved : {&data::names::conversionMaster, &data::names::managementMaster,
                                    &data::names::workTemplate}) {
        if (database.compare(*reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void detachWorkDatabase(const QString& database, Prompter& prompter) {
    // Sleeping sessions on the database are killed before the detach.
    data::KillSleepingSessions(database);
    data::DbError error;
    const auto server = data::FolderServer::find(data::session().serverName, &error);
    if (server && server->detach(database, &error))
        return;
    // A commandError is passed over silently. Any other failure, including a server that cannot be
    // found, is shown with the title detach_Proc.
    if (error.number != data::dberror::commandError)
        prompter.inform(error.description, MessageIcon::Error, QStringLiteral("detach_Proc"));
}

void removeWorkDatabase(const WorkDatabase& work, Prompter& prompter) {
    detachWorkDatabase(work.name, prompter);
    removeFiles(work);
}

// The steps run in order and stop at the first failure. Either file may then be removed, whether
// or not it was copied.
std::optional<QString> createWorkDatabase(const WorkDatabase& work) {
    std::optional<QString> failure = copyTemplate(QStringLiteral(".MDF"), work.dataFile());
    if (!failure)
        failure = copyTemplate(QStringLiteral(".LDF"), work.logFile());
    if (!failure)
        failure = attachMarkedIncomplete(work);
    if (!failure)
        return std::nullopt;
    removeFiles(work);
    return failure;
}

// Dropping the marker is what makes isIncompleteWorkDatabase report false afterwards.
bool markWorkDatabaseComplete(data::Connection& work) {
    return work.execute(QStringLiteral("DROP TABLE ") + incompleteMarker);
}

std::optional<bool> isIncompleteWorkDatabase(const QString& database) {
    data::Connection work;
    if (!work.open(data::session().serverName, database))
        return std::nullopt;
    // A negative count means the lookup failed. Exactly one marker table means the import never
    // finished.
    const qint32 tables = data::CountUserTable(work, incompleteMarker);
    if (tables < 0)
        return std::nullopt;
    return tables == 1;
}

} // namespace zelbor::import
