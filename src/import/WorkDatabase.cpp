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
    return source + QLatin1Char('\r') + platform::describe(error);
}

void removeFiles(const WorkDatabase& work) {
    files::removeFile(work.dataFile());
    files::removeFile(work.logFile());
}

} // namespace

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

bool isReservedDatabaseName(const QString& database) {
    for (const QString* reserved : {&data::names::conversionMaster, &data::names::managementMaster,
                                    &data::names::workTemplate}) {
        if (database.compare(*reserved, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void detachWorkDatabase(const QString& database, Prompter& prompter) {
    data::KillSleepingSessions(database);
    data::DbError error;
    const auto server = data::FolderServer::find(data::session().serverName, &error);
    if (server && server->detach(database, &error))
        return;
    if (error.number != data::dberror::commandError)
        prompter.inform(error.description, MessageIcon::Error, QStringLiteral("detach_Proc"));
}

void removeWorkDatabase(const WorkDatabase& work, Prompter& prompter) {
    detachWorkDatabase(work.name, prompter);
    removeFiles(work);
}

std::optional<QString> createWorkDatabase(const WorkDatabase& work) {
    std::optional<QString> failure = copyTemplate(QStringLiteral(".MDF"), work.dataFile());
    if (!failure)
        failure = copyTemplate(QStringLiteral(".LDF"), work.logFile());
    if (!failure) {
        data::DbError error;
        if (data::AttachDatabase(work.name, work.serverDataFile(), work.serverLogFile(), &error))
            return std::nullopt;
        failure = error.description;
    }
    removeFiles(work);
    return failure;
}

} // namespace zelbor::import
